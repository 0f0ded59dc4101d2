#include "dispatch/dispatcher.hpp"

#include "channel/replies.hpp"
#include "dispatch/routing.hpp"

#include <exception>
#include <fmt/format.h>
#include <utility>

namespace brindlex::dispatch {

void dispatch_command(channel::CommandRequest request) {
    const Route* route = find_route(request.cmd);
    if (route == nullptr) {
        channel::reject(std::move(request.reply), fmt::format("command {} not found", request.cmd));
        return;
    }
    try {
        route->handle(request);
    } catch (const std::exception&) {
        // The bodies report their failures as texts; only exhaustion of a system resource can land
        // here. The page still gets its one answer, and the process goes on.
        channel::reject(std::move(request.reply), fmt::format("command {} ended abnormally", request.cmd));
    }
}

void dispatch_command_once(channel::CommandRequest&& request) {
    channel::CommandRequest owned = std::move(request);
    dispatch_command(std::move(owned));
}

} // namespace brindlex::dispatch
