#pragma once

// What the benchmark programs share: a vault filled with sealed credential rows, written directly in
// one transaction so that filling it costs no key derivation per row and no commit per row, beside a
// master record written as the tests write theirs (support/seeded_vault.hpp). Their vaults live in the
// tests' temporary folders.

#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/kdf.hpp"
#include "database/database.hpp"
#include "database/operations.hpp"
#include "support/seeded_vault.hpp"
#include "support/temp_dir.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindlex::bench_support {

inline void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// Writes the master record of a vault that `master_password` opens: its salt, a real verifier, and the
// one-time-password secret and empty backup codes sealed under `key` (derived from the two).
inline void write_real_master_record(database::Database& db, std::string_view master_password,
                                     std::span<const std::uint8_t, 32> salt, const crypto::VaultKey& key,
                                     const std::string& otp_secret, crypto::KdfWorkspace& workspace) {
    testing::write_master_record(
        db, key, otp_secret,
        {.salt_text = crypto::base32_encode(salt),
         .verifier = crypto::hash_master_password(master_password, workspace).value(),
         .written_at = 0});
}

// `count` rows with every field filled; every tenth service starts with "Webmail" when
// `webmail_every_tenth`, for the searches.
inline void fill_credentials(database::Database& db, int count, const crypto::VaultKey& key,
                             bool webmail_every_tenth) {
    check(sqlite3_exec(db.handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const database::CredentialEncrypted row{
            .id = 0,
            .service = (webmail_every_tenth && i % 10 == 0 ? "Webmail " : "Servicio ") + n,
            .username_encrypted = crypto::encrypt_field("usuario" + n + "@correo.es", key).value(),
            .password_encrypted = crypto::encrypt_field("Cl4ve-Segura-" + n + "!xyzXYZ", key).value(),
            .url_encrypted =
                crypto::encrypt_field("https://servicio" + n + ".example.com/login", key).value(),
            .notes_encrypted = crypto::encrypt_field("Notas de la cuenta número " + n, key).value(),
            .favorite = i % 7 == 0,
            .collection = i % 3 == 0 ? std::optional<std::string>("Trabajo") : std::nullopt,
            .created_at = 0,
            .updated_at = 0,
        };
        check(database::insert_credential(db, row).has_value(), "insert");
    }
    check(sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
}

} // namespace brindlex::bench_support
