#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlex::crypto {

// The account label of every key URI (one fixed text in e-mail form, 19 characters).
inline constexpr std::string_view totp_account_label = "usuario@brindlex.es";

// 20 bytes from the thread's generator as 32 Base32 characters.
std::string generate_totp_secret();

// "otpauth://totp/Brindlex:{label}?secret={secret}&issuer=Brindlex&digits=6&period=30", nothing
// percent-encoded.
std::string totp_key_uri(std::string_view secret);

// RFC 6238 with HMAC-SHA1, 30-second steps, six digits: the code of the step holding `unix_seconds`.
// nullopt for a time before 1970 or a secret that is not Base32. Useful to tests and tools.
std::optional<std::string> totp_code_at(std::string_view secret, std::int64_t unix_seconds);

// True when `code` (exactly as received) is the code of the previous, current or next step now
// (read from base::now_unix_seconds()). False for a clock before 1970 or an unreadable secret.
bool verify_totp(std::string_view secret, std::string_view code);

} // namespace brindlex::crypto
