#pragma once

// The authenticator's side of sign-in: the secret shown in a key URI and the code for it now.

#include "base/clock.hpp"
#include "crypto/totp.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace brindlex::testing {

// The secret of an "otpauth://…?secret=…&…" key URI; throws std::runtime_error when it has none.
inline std::string secret_of_uri(std::string_view uri) {
    constexpr std::string_view marker = "secret=";
    const auto at = uri.find(marker);
    if (at == std::string_view::npos) {
        throw std::runtime_error("no secret in the key URI: " + std::string(uri));
    }
    const auto start = at + marker.size();
    return std::string(uri.substr(start, uri.find('&', start) - start));
}

// The code the authenticator shows for `otp_secret` at the clock's current time.
inline std::string current_code(std::string_view otp_secret) {
    auto code = crypto::totp_code_at(otp_secret, base::now_unix_seconds());
    if (!code) {
        throw std::runtime_error("not a one-time-password secret");
    }
    return std::move(*code);
}

} // namespace brindlex::testing
