#pragma once

// Acceptance of one page message: the checks the shell makes before a command runs. A plain function
// of text in, outcome out; it has no GUI dependency and writes no log line itself: the shell logs
// what the outcome tells it. Page scripts (replies, console entries) go through the Responder.
//
// Order of the checks:
//   1. read the text as a request (object with `cmd` string, `callback` and `error` non-negative
//      integers, the token a string when present); failure: a console error entry
//      "JSON error: {}" in the page and no reply            -> AcceptStatus::json_error
//   2. token missing or not this run's token: dropped, no reply -> AcceptStatus::dropped
//   3. `cmd` "__initialized": the page-load notice, no reply  -> AcceptStatus::initialized
//   4. page not served from the own origin: error reply       -> AcceptStatus::answered
//   5. message carrying the shell's module key (module_key, channel/request_reader.hpp): this
//      shell has no script-API modules, so it answers with the error reply
//      "shell module {} not found"
//                                                             -> AcceptStatus::answered
//   6. `cmd` starting with "plugin:": error reply "plugin {} not found" (the name up to the first
//      "|")                                                   -> AcceptStatus::answered
//   7. everything else goes to the invoke handler            -> AcceptStatus::dispatched
// No message text can end the process or make the function throw.

#include "channel/request.hpp"
#include "channel/responder.hpp"
#include "channel/state_container.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace brindlex::channel {

// The dispatcher, registered by start-up. It must send exactly one reply through request.reply.
using InvokeHandler = std::function<void(CommandRequest)>;

struct AcceptContext {
    std::string ipc_token;                       // this run's token
    InvokeHandler invoke;                        // the dispatcher
    std::shared_ptr<const StateContainer> state; // handed on with every request
};

enum class AcceptStatus {
    dispatched,  // handed to the invoke handler, which replied
    answered,    // the channel sent an error reply itself (checks 4-6); text holds the reply's text
    initialized, // page-load notice; text holds the page address it reported under `url` (or empty)
    json_error,  // unreadable message; the console entry is written; text holds "JSON error: ...",
                 // which can quote the message, and `reason` why it was refused, which cannot
    dropped,     // token missing or wrong; text is the warning the shell should log
};

struct AcceptOutcome {
    AcceptStatus status;
    std::string text;
    std::string_view reason = {}; // json_error: fixed words naming the check that failed, for the log
};

// `page_url` is the address of the page that posted the message (e.g. "brindlex://localhost/").
AcceptOutcome accept_message(std::string_view text, std::string_view page_url, const AcceptContext& context,
                             Responder& responder);

} // namespace brindlex::channel
