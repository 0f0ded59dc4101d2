#pragma once

// The records' JSON forms as the JSON library builds them: every key always written, in declaration
// order, an absent value as null. The replies write these forms directly (channel/json_writer.hpp);
// tests hold the writer's bytes against the library's `dump()` of these values. Taught to the library,
// so that records and lists of records convert directly: `channel::Json j = credentials;`.

#include "channel/json.hpp"
#include "commands/records.hpp"

#include <optional>
#include <string>

namespace brindlex::testing {

inline channel::Json optional_json_text(const std::optional<std::string>& value) {
    return value ? channel::Json(*value) : channel::Json(nullptr);
}

} // namespace brindlex::testing

template <> struct nlohmann::adl_serializer<brindlex::commands::CredentialPlaintext> {
    static void to_json(brindlex::channel::Json& out, const brindlex::commands::CredentialPlaintext& record) {
        using brindlex::testing::optional_json_text;
        out = brindlex::channel::Json::object();
        out["id"] = record.id;
        out["service"] = record.service;
        out["username"] = record.username;
        out["password"] = record.password;
        out["url"] = optional_json_text(record.url);
        out["notes"] = optional_json_text(record.notes);
        out["favorite"] = record.favorite;
        out["collection"] = optional_json_text(record.collection);
        out["created_at"] = record.created_at;
        out["updated_at"] = record.updated_at;
    }
};

template <> struct nlohmann::adl_serializer<brindlex::commands::Collection> {
    static void to_json(brindlex::channel::Json& out, const brindlex::commands::Collection& record) {
        out = brindlex::channel::Json::object();
        out["id"] = record.id;
        out["name"] = record.name;
        out["color"] = record.color;
        out["created_at"] = record.created_at;
    }
};

template <> struct nlohmann::adl_serializer<brindlex::commands::CollectionCount> {
    static void to_json(brindlex::channel::Json& out, const brindlex::commands::CollectionCount& record) {
        out = brindlex::channel::Json::array(
            {brindlex::channel::Json(record.name), brindlex::channel::Json(record.count)});
    }
};
