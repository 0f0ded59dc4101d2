#pragma once

// What the benchmark programs share: a vault filled with sealed credential rows, written directly in
// one transaction so that filling it costs no key derivation per row and no commit per row. Their
// vaults live in the tests' temporary folders.

#include "crypto/field_cipher.hpp"
#include "database/database.hpp"
#include "database/operations.hpp"
#include "support/temp_dir.hpp"

#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace brindlex::bench_support {

inline void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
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
