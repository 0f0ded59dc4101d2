#include "channel/record_forms.hpp"

namespace brindlex::channel {
namespace {

Json optional_text(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

Json serialize_credential_plaintext(const commands::CredentialPlaintext& record) {
    Json out = Json::object();
    out["id"] = record.id;
    out["service"] = record.service;
    out["username"] = record.username;
    out["password"] = record.password;
    out["url"] = optional_text(record.url);
    out["notes"] = optional_text(record.notes);
    out["favorite"] = record.favorite;
    out["collection"] = optional_text(record.collection);
    out["created_at"] = record.created_at;
    out["updated_at"] = record.updated_at;
    return out;
}

Json serialize_collection(const commands::Collection& record) {
    Json out = Json::object();
    out["id"] = record.id;
    out["name"] = record.name;
    out["color"] = record.color;
    out["created_at"] = record.created_at;
    return out;
}

Json serialize_collection_count(const commands::CollectionCount& record) {
    return Json::array({Json(record.name), Json(record.count)});
}

} // namespace brindlex::channel
