#include "wire_host/wire_session.hpp"

#include "commands/app_state.hpp"
#include "database/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "wire_host/recording_responder.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

namespace brindlex::wire {
namespace {

// Output lines stay single lines whatever the page sent.
std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

channel::AcceptContext context_with(std::string ipc_token, std::shared_ptr<channel::StateContainer> state) {
    channel::AcceptContext context;
    context.ipc_token = std::move(ipc_token);
    context.invoke = [](channel::CommandRequest request) {
        dispatch::dispatch_command(std::move(request));
    };
    context.state = std::move(state);
    return context;
}

} // namespace

std::expected<WireSession, std::string> WireSession::open(const std::filesystem::path& vault_folder,
                                                          std::string ipc_token) {
    std::error_code error;
    std::filesystem::create_directories(vault_folder, error);
    if (error) {
        return std::unexpected(fmt::format("cannot create {}: {}", vault_folder.string(), error.message()));
    }
    auto database = database::open_database((vault_folder / "vault.db").string());
    if (!database) {
        return std::unexpected(fmt::format("cannot open the vault in {}", vault_folder.string()));
    }
    auto state = std::make_shared<channel::StateContainer>();
    state->manage(std::make_shared<commands::AppState>(commands::new_app_state(std::move(*database))));
    return WireSession(context_with(std::move(ipc_token), std::move(state)));
}

WireSession WireSession::without_state(std::string ipc_token) {
    return WireSession(context_with(std::move(ipc_token), std::make_shared<channel::StateContainer>()));
}

channel::AcceptOutcome WireSession::post(std::string_view message, std::vector<std::string>& scripts) {
    RecordingResponder responder;
    channel::AcceptOutcome outcome = channel::accept_message(message, page_url_, context_, responder);
    std::move(responder.scripts.begin(), responder.scripts.end(), std::back_inserter(scripts));
    return outcome;
}

std::vector<std::string> WireSession::handle_line(std::string_view line) {
    static constexpr std::string_view page_directive = "@page ";
    if (line.starts_with(page_directive)) {
        page_url_ = std::string(line.substr(page_directive.size()));
        return {"page " + one_line(page_url_)};
    }

    std::vector<std::string> scripts;
    const channel::AcceptOutcome outcome = post(line, scripts);
    std::vector<std::string> lines;
    switch (outcome.status) {
    case channel::AcceptStatus::json_error:
        // The console entry's script is in `scripts`; the driver gets its text.
        lines.push_back("console " + one_line(outcome.text));
        if (!scripts.empty()) {
            scripts.erase(scripts.begin());
        }
        break;
    case channel::AcceptStatus::dropped:
        lines.push_back("dropped " + one_line(outcome.text));
        break;
    case channel::AcceptStatus::initialized:
        lines.push_back("initialized " + one_line(outcome.text));
        break;
    case channel::AcceptStatus::dispatched:
    case channel::AcceptStatus::answered:
        break;
    }
    // Replies, and anything the page would have been handed beyond the one entry above.
    for (const std::string& script : scripts) {
        lines.push_back("reply " + one_line(script));
    }
    return lines;
}

} // namespace brindlex::wire
