#pragma once

// The reading of a CreateCredentialRequest from the JSON value the page sent, in its object or its
// array form.

#include "channel/json.hpp"
#include "commands/records.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brindlex::channel {

// The fields of the object form, by exact, case-sensitive key.
enum class CreateCredentialRequestField { service, username, password, url, notes, collection };
std::optional<CreateCredentialRequestField> create_credential_request_field(std::string_view key);

// Names the expected input in refusals: "struct CreateCredentialRequest".
std::string_view create_credential_request_expecting();

// Reads the object form. The first problem met is the whole answer, worded as the JSON reader
// words it ("missing field `service`", "duplicate field `url`", "invalid type: …, expected a string").
// Any other JSON value is refused as `read_create_credential_request` refuses it.
[[nodiscard]] std::expected<commands::CreateCredentialRequest, std::string>
visit_create_credential_request_map(const Json& object);

// Reads the array form: six values by position. Any other JSON value is refused as above.
[[nodiscard]] std::expected<commands::CreateCredentialRequest, std::string>
visit_create_credential_request_seq(const Json& array);

// Reads either form; any other JSON value gives "invalid type: {}, expected struct CreateCredentialRequest".
[[nodiscard]] std::expected<commands::CreateCredentialRequest, std::string>
read_create_credential_request(const Json& value);

} // namespace brindlex::channel
