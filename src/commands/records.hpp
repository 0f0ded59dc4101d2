#pragma once

#include "database/rows.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace brindlex::commands {

// One decrypted credential as the page sees it. The field order is the key order of its JSON form,
// which the channel writes.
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

// One collection name with the number of listed credentials that carry it. The channel writes it as
// [name, count].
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

} // namespace brindlex::commands
