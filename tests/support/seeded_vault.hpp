#pragma once

// A vault's master record written straight into the vault file, for tests, fuzz targets and
// benchmarks. Creating a vault derives its key with Argon2id over 64 MiB (a good part of a second),
// so a seeded vault takes its key from the random source instead: every secret in it is real and
// sealed as creation seals it (the one-time-password secret and the empty list of backup codes),
// while the salt and the verifier are stored as given. The default verifier matches no password
// and is refused before any derivation runs, so no sign-in can start one. Header-only, so that a
// benchmark built against an older tree can carry it along.

#include "base/clock.hpp"
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/random.hpp"
#include "crypto/totp.hpp"
#include "crypto/vault_key.hpp"
#include "database/database.hpp"
#include "database/operations.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindlex::testing {

inline constexpr std::string_view unusable_verifier = "$argon2id$not-a-verifier";

// What opens a vault: the key that opens its secrets and the one-time-password secret.
struct VaultSecrets {
    crypto::VaultKey key;
    std::string otp_secret;
};

// A fresh key and one-time-password secret; throws std::runtime_error when the random source fails.
inline VaultSecrets random_vault_secrets() {
    const auto bytes = crypto::os_random_array<crypto::VaultKey::size>();
    if (!bytes) {
        throw std::runtime_error("random source: vault key");
    }
    return VaultSecrets{crypto::VaultKey(*bytes), crypto::generate_totp_secret()};
}

// A vault's salt as stored: the Base32 text of 32 random bytes.
inline std::string random_salt_text() {
    const auto bytes = crypto::os_random_array<32>();
    if (!bytes) {
        throw std::runtime_error("random source: salt");
    }
    return crypto::base32_encode(*bytes);
}

// The parts of the master record that are stored as given.
struct StoredMaster {
    std::string salt_text = random_salt_text();
    std::string verifier{unusable_verifier};
    std::int64_t written_at = base::now_unix_seconds();
};

// Writes the master record of a vault opened by `key` and `otp_secret`; throws std::runtime_error
// when sealing or writing fails.
inline void write_master_record(database::Database& db, const crypto::VaultKey& key,
                                std::string_view otp_secret, StoredMaster stored = {}) {
    auto sealed_secret = crypto::encrypt_field(otp_secret, key);
    auto sealed_codes = crypto::encrypt_field("[]", key);
    if (!sealed_secret || !sealed_codes) {
        throw std::runtime_error("seal the master record");
    }
    const database::MasterConfig config{
        .id = 1,
        .salt = std::move(stored.salt_text),
        .iv = "",
        .master_password_hash = std::move(stored.verifier),
        .otp_secret_encrypted = std::move(*sealed_secret),
        .otp_backup_codes = std::move(*sealed_codes),
        .created_at = stored.written_at,
        .updated_at = stored.written_at,
    };
    if (!database::save_master_config(db, config)) {
        throw std::runtime_error("write the master record");
    }
}

// A vault under fresh random secrets in `db`; returns the secrets.
inline VaultSecrets seed_vault(database::Database& db, StoredMaster stored = {}) {
    VaultSecrets secrets = random_vault_secrets();
    write_master_record(db, secrets.key, secrets.otp_secret, std::move(stored));
    return secrets;
}

} // namespace brindlex::testing
