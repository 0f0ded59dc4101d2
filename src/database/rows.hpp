#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brindlex::database {

// The single master_config row (id is always 1).
struct MasterConfig {
    std::int64_t id = 1;
    std::string salt;
    std::string iv;
    std::string master_password_hash;
    std::string otp_secret_encrypted;
    std::string otp_backup_codes;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const MasterConfig&) const = default;
};

// One credentials row as stored, sealed fields still sealed. When writing, id, created_at and
// updated_at are ignored: the engine gives the id and the operation stamps the times.
struct CredentialEncrypted {
    std::int64_t id = 0;
    std::string service;
    std::string username_encrypted;
    std::string password_encrypted;
    std::optional<std::string> url_encrypted;
    std::optional<std::string> notes_encrypted;
    bool favorite = false;
    std::optional<std::string> collection;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const CredentialEncrypted&) const = default;
};

// One collections row. Credentials refer to a collection by its name.
struct Collection {
    std::int64_t id = 0;
    std::string name;
    std::string color;
    std::int64_t created_at = 0;
    bool operator==(const Collection&) const = default;
};

} // namespace brindlex::database
