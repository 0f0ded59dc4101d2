#pragma once

#include "commands/errors.hpp"
#include "crypto/vault_key.hpp"
#include "database/database.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace brindlex::commands {

// What a new vault hands back: the key URI for the authenticator, and the vault key.
struct CreatedVault {
    std::string key_uri;
    crypto::VaultKey vault_key;
};

// Makes every secret of a new vault (salt, verifier, key, one-time-password secret, backup codes)
// and writes the one master_config row; nothing else is written, so any failure leaves the
// database as it was. The caller holds the database mutex. The row is written only when no vault
// exists as the write begins (another process may share the file): else the vault-exists refusal.
[[nodiscard]] std::expected<CreatedVault, VaultError> create_vault(database::Database& db,
                                                                   std::string_view master_password);

// Checks a set-up code against the stored secret opened with `vault_key`. Records nothing; true or
// an error, never false.
[[nodiscard]] std::expected<bool, VaultError> confirm_otp_setup(database::Database& db, std::string_view code,
                                                                const crypto::VaultKey& vault_key);

} // namespace brindlex::commands
