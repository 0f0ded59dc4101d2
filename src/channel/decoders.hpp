#pragma once

// Argument decoders: each takes the command name, the argument's key and the request, and returns the
// value or the argument error "invalid args `{key}` for command `{command}`: {message}", which is
// already the value of an error reply. Keys are looked up exactly and case-sensitively.

#include "channel/error_value.hpp"
#include "channel/request.hpp"
#include "commands/records.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brindlex::channel {

// The required text under `key`, or the decoder's message (not yet wrapped).
[[nodiscard]] std::expected<std::string, std::string>
lookup_string_arg(std::string_view command, std::string_view key, const CommandRequest& request);

// Required text: any JSON string, the empty text included. Null is a wrong kind, not a missing key.
[[nodiscard]] std::expected<std::string, ErrorValue>
string_arg(std::string_view command, std::string_view key, const CommandRequest& request);

// Optional text: a missing key and null are absent; a string is present (the empty text too).
[[nodiscard]] std::expected<std::optional<std::string>, ErrorValue>
optional_string_arg(std::string_view command, std::string_view key, const CommandRequest& request);

// Signed 64-bit id: an integer from -9223372036854775808 to 9223372036854775807.
[[nodiscard]] std::expected<std::int64_t, ErrorValue> i64_arg(std::string_view command, std::string_view key,
                                                              const CommandRequest& request);

// The credential fields, in their object or array form.
[[nodiscard]] std::expected<commands::CreateCredentialRequest, ErrorValue>
create_credential_request_arg(std::string_view command, std::string_view key, const CommandRequest& request);

// "invalid args `{}` for command `{}`: {}".
ErrorValue argument_error(std::string_view command, std::string_view key, std::string_view message);

} // namespace brindlex::channel
