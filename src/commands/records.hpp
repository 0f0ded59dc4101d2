#pragma once

#include "database/rows.hpp"

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::commands {

// One decrypted credential as the page sees it. The field order is the key order of its JSON form.
struct CredentialPlaintext {
    std::int64_t id = 0;
    std::string service;
    std::string username;
    std::string password;
    std::optional<std::string> url;
    std::optional<std::string> notes;
    bool favorite = false;
    std::optional<std::string> collection;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const CredentialPlaintext&) const = default;
};

// One collection, as the storage layer reads it.
using Collection = database::Collection;

// One collection name with the number of listed credentials that carry it. Written as [name, count].
struct CollectionCount {
    std::string name;
    std::int64_t count = 0;
    bool operator==(const CollectionCount&) const = default;
};

// The credential fields the page sends to add or update a credential. Texts are kept exactly as
// sent; an empty text stays empty (what it means is decided by the commands).
struct CreateCredentialRequest {
    std::string service;
    std::string username;
    std::string password;
    std::optional<std::string> url;
    std::optional<std::string> notes;
    std::optional<std::string> collection;
    bool operator==(const CreateCredentialRequest&) const = default;
};

// JSON forms: every key always written, in declaration order, an absent value as null.
nlohmann::ordered_json serialize_credential_plaintext(const CredentialPlaintext& record);
nlohmann::ordered_json serialize_collection(const Collection& record);
nlohmann::ordered_json serialize_collection_count(const CollectionCount& record);

// Found by the JSON library, so that records and lists of records convert directly:
// `nlohmann::ordered_json j = credentials;`
void to_json(nlohmann::ordered_json& out, const CredentialPlaintext& record);
void to_json(nlohmann::ordered_json& out, const CollectionCount& record);

// The fields of the object form, by exact, case-sensitive key.
enum class CreateCredentialRequestField { service, username, password, url, notes, collection };
std::optional<CreateCredentialRequestField> create_credential_request_field(std::string_view key);

// Names the expected input in refusals: "struct CreateCredentialRequest".
std::string_view create_credential_request_expecting();

// Reads the object form. The first problem met is the whole answer, worded as the JSON reader
// words it ("missing field `service`", "duplicate field `url`", "invalid type: …, expected a string").
// Any other JSON value is refused as `read_create_credential_request` refuses it.
std::expected<CreateCredentialRequest, std::string>
visit_create_credential_request_map(const nlohmann::ordered_json& object);

// Reads the array form: six values by position. Any other JSON value is refused as above.
std::expected<CreateCredentialRequest, std::string>
visit_create_credential_request_seq(const nlohmann::ordered_json& array);

// Reads either form; any other JSON value gives "invalid type: {}, expected struct CreateCredentialRequest".
std::expected<CreateCredentialRequest, std::string>
read_create_credential_request(const nlohmann::ordered_json& value);

} // namespace brindlex::commands

// Collections live in the storage layer's namespace; teach the JSON library their form here, next to
// the other record forms.
template <> struct nlohmann::adl_serializer<brindlex::database::Collection> {
    static void to_json(nlohmann::ordered_json& out, const brindlex::database::Collection& record) {
        out = brindlex::commands::serialize_collection(record);
    }
};
