#pragma once

// The channel as the page drives it, without a window: real acceptance, dispatcher and commands over
// a vault folder. Used by the wire host program, the dispatcher tests, the fuzzer and the benchmark.

#include "channel/accept.hpp"
#include "commands/app_state.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::wire {

class WireSession {
public:
    // Opens (creating when missing) `<vault_folder>/vault.db` and registers its AppState.
    [[nodiscard]] static std::expected<WireSession, std::string>
    open(const std::filesystem::path& vault_folder, std::string ipc_token);

    // A session whose state container holds no AppState (for the dispatcher's state check).
    static WireSession without_state(std::string ipc_token);

    // Handles one input line and returns its output lines (see wire_host.cpp for the format).
    std::vector<std::string> handle_line(std::string_view line);

    // Passes one page message through acceptance; every script the page would run is appended to
    // `scripts`.
    channel::AcceptOutcome post(std::string_view message, std::vector<std::string>& scripts);

    // The registered AppState (null for a session without state), for tests that look behind the wire.
    std::shared_ptr<commands::AppState> state() const {
        return context_.state ? context_.state->try_get<commands::AppState>() : nullptr;
    }

    const std::string& page_url() const { return page_url_; }
    void set_page_url(std::string url) { page_url_ = std::move(url); }

private:
    explicit WireSession(channel::AcceptContext context) : context_(std::move(context)) {}

    channel::AcceptContext context_;
    std::string page_url_ = "brindlex://localhost/";
};

} // namespace brindlex::wire
