#pragma once

// A vault in a temporary folder behind the real channel, driven with page messages.

#include "channel/json.hpp"
#include "support/seeded_vault.hpp"
#include "support/temp_dir.hpp"
#include "wire_host/wire_session.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::testing {

inline constexpr const char* wire_token = "vQ8!xT0=Lr^b3.Kp*w/Z";
inline constexpr std::uint64_t callback_id = 3'141'592'653;
inline constexpr std::uint64_t error_id = 2'718'281'828;

// One reply as the page receives it.
struct PageReply {
    bool success = false;       // the callback was called (else the error function)
    channel::Json value;        // what the page function receives
    std::string json_text;      // the JSON text of that value
    bool through_parse = false; // passed through JSON.parse('…')
    std::string script;         // the whole reply script
};

// {"cmd":…,"callback":…,"error":…,"__APP_IPC_TOKEN__":…, then the members of `args` as written}.
std::string page_message(std::string_view cmd, std::string_view args = "{}",
                         std::string_view token = wire_token);

// Every script the page is handed for one message.
struct Posted {
    channel::AcceptOutcome outcome;
    std::vector<std::string> scripts;
};

class WireTest : public ::testing::Test {
protected:
    WireTest();

    Posted post(std::string_view text);
    // Sends one command; fails the test unless exactly one reply comes back.
    PageReply call(std::string_view cmd, std::string_view args = "{}");
    // The error text of a call that must fail.
    std::string error_of(std::string_view cmd, std::string_view args = "{}");

    // Seeds the vault (support/seeded_vault.hpp); `open_session` also holds the key and opens the
    // session through cmd_verify_login_otp with the current code.
    void seed_vault();
    void open_session();

    // How many rows the engine has changed through the vault's connection.
    long long total_changes();

    TempDir dir_;
    std::optional<wire::WireSession> session_;
    std::optional<VaultSecrets> secrets_;
};

} // namespace brindlex::testing
