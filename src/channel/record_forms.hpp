#pragma once

// The records' JSON forms as values: every key always written, in declaration order, an absent value
// as null. The replies write the same forms directly (json_writer.hpp); these are the forms as the
// JSON library builds them.

#include "channel/json.hpp"
#include "commands/records.hpp"

namespace brindlex::channel {

Json serialize_credential_plaintext(const commands::CredentialPlaintext& record);
Json serialize_collection(const commands::Collection& record);
Json serialize_collection_count(const commands::CollectionCount& record);

} // namespace brindlex::channel

// Taught to the JSON library, so that records and lists of records convert directly:
// `channel::Json j = credentials;`. The records live in the commands' and the storage layer's
// namespaces, which the channel does not write into.
template <> struct nlohmann::adl_serializer<brindlex::commands::CredentialPlaintext> {
    static void to_json(brindlex::channel::Json& out, const brindlex::commands::CredentialPlaintext& record) {
        out = brindlex::channel::serialize_credential_plaintext(record);
    }
};

template <> struct nlohmann::adl_serializer<brindlex::commands::Collection> {
    static void to_json(brindlex::channel::Json& out, const brindlex::commands::Collection& record) {
        out = brindlex::channel::serialize_collection(record);
    }
};

template <> struct nlohmann::adl_serializer<brindlex::commands::CollectionCount> {
    static void to_json(brindlex::channel::Json& out, const brindlex::commands::CollectionCount& record) {
        out = brindlex::channel::serialize_collection_count(record);
    }
};
