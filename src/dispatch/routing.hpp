#pragma once

// The routing table: one row for each of the 21 commands, matched by its exact whole name.

#include "channel/request.hpp"

#include <string>
#include <string_view>

namespace brindlex::dispatch {

struct Route {
    std::string_view name;
    // Decodes the row's arguments in order, runs the body and sends the one reply.
    void (*handle)(channel::CommandRequest& request);
};

// The row whose name equals `name` byte for byte, or null. Names of a length no row has are not
// compared at all.
const Route* find_route(std::string_view name);

// "state not managed for field `state` on command `{}`. You must call `.manage()` before using this
// command".
std::string state_not_managed_text(std::string_view command);

} // namespace brindlex::dispatch
