#pragma once

// The command dispatcher: the invoke handler start-up registers with the shell. It matches the
// command name exactly against the routing table, decodes the arguments in row order, fetches the
// AppState from the request's state container, runs the body and sends exactly one reply.

#include "channel/request.hpp"

namespace brindlex::dispatch {

// Handles one request to the end: before it returns, exactly one reply has been sent.
void dispatch_command(channel::CommandRequest request);

// The consuming entry: moves the request into storage of its own, then behaves as dispatch_command.
void dispatch_command_once(channel::CommandRequest&& request);

} // namespace brindlex::dispatch
