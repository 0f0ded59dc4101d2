#pragma once

#include "commands/commands.hpp"

#include <string>
#include <utility>
#include <vector>

namespace brindlex::testing {

// cmd_verify_login_otp with the opened list copied out and the session's mutexes released at once,
// so that a test can keep the list and go on calling commands.
inline commands::CommandResult<std::vector<commands::CredentialPlaintext>>
verify_login_otp_copy(std::string code, commands::AppState& state) {
    auto lent = commands::cmd_verify_login_otp(std::move(code), state);
    if (!lent) {
        return std::unexpected(std::move(lent.error()));
    }
    return lent->list();
}

// cmd_get_credentials with the lent list copied out and the session's mutex released at once.
inline commands::CommandResult<std::vector<commands::CredentialPlaintext>>
get_credentials_copy(commands::AppState& state) {
    auto lent = commands::cmd_get_credentials(state);
    if (!lent) {
        return std::unexpected(std::move(lent.error()));
    }
    return lent->list();
}

} // namespace brindlex::testing
