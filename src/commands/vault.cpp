#include "commands/vault.hpp"

#include "base/clock.hpp"
#include "commands/backup_codes_text.hpp"
#include "commands/commands.hpp"
#include "commands/password_rules.hpp"
#include "commands/secret_text.hpp"
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/kdf.hpp"
#include "crypto/password_gen.hpp"
#include "crypto/random.hpp"
#include "crypto/totp.hpp"
#include "database/operations.hpp"

namespace brindlex::commands {
namespace {

constexpr std::size_t backup_code_count = 10;

} // namespace

std::expected<CreatedVault, VaultError> create_vault(database::Database& db,
                                                     std::string_view master_password) {
    auto salt = crypto::os_random_array<crypto::vault_salt_size>();
    if (!salt) {
        return std::unexpected(VaultError::internal(crypto::random_source_error_text(salt.error())));
    }
    std::string salt_text = crypto::base32_encode(*salt);

    // Both derivations work in one mapping: the second would otherwise fault in and zero 64 MiB afresh.
    crypto::KdfWorkspace workspace;
    auto verifier = crypto::hash_master_password(master_password, workspace);
    if (!verifier) {
        return std::unexpected(VaultError::crypto(std::move(verifier.error())));
    }

    auto vault_key = crypto::derive_key(master_password, *salt, workspace);
    if (!vault_key) {
        return std::unexpected(VaultError::crypto(std::move(vault_key.error())));
    }

    const WipedText secret(crypto::generate_totp_secret());
    auto sealed_secret = crypto::encrypt_field(secret.get(), *vault_key);
    if (!sealed_secret) {
        return std::unexpected(VaultError::crypto(crypto::crypto_error_text(sealed_secret.error())));
    }

    std::vector<std::string> codes = crypto::generate_backup_codes(backup_code_count);
    auto codes_text = backup_codes_text(codes);
    for (std::string& code : codes) {
        wipe_text(code);
    }
    if (!codes_text) {
        return std::unexpected(VaultError::internal(std::move(codes_text.error())));
    }
    const WipedText plain_codes(std::move(*codes_text));
    auto sealed_codes = crypto::encrypt_field(plain_codes.get(), *vault_key);
    if (!sealed_codes) {
        return std::unexpected(VaultError::crypto(crypto::crypto_error_text(sealed_codes.error())));
    }

    const std::int64_t now = base::now_unix_seconds();
    const database::MasterConfig config{
        .id = 1,
        .salt = std::move(salt_text),
        .iv = "",
        .master_password_hash = std::move(*verifier),
        .otp_secret_encrypted = std::move(*sealed_secret),
        .otp_backup_codes = std::move(*sealed_codes),
        .created_at = now,
        .updated_at = now,
    };
    // Another program on the same vault may have created it since the caller looked.
    auto saved = database::save_new_master_config(db, config);
    if (!saved) {
        return std::unexpected(VaultError::database(saved.error()));
    }
    if (*saved == database::NewVaultRow::already_there) {
        return std::unexpected(VaultError::already_exists());
    }
    return CreatedVault{crypto::totp_key_uri(secret.get()), std::move(*vault_key)};
}

std::expected<bool, VaultError> confirm_otp_setup(database::Database& db, std::string_view code,
                                                  const crypto::VaultKey& vault_key) {
    auto config = database::load_master_config(db);
    if (!config) {
        return std::unexpected(VaultError::database(config.error()));
    }
    auto secret = crypto::decrypt_field(config->otp_secret_encrypted, vault_key);
    if (!secret) {
        return std::unexpected(VaultError::crypto(crypto::crypto_error_text(secret.error())));
    }
    const WipedText plain_secret(std::move(*secret));
    if (!crypto::verify_totp(plain_secret.get(), code)) {
        return std::unexpected(VaultError::internal("Código OTP inválido"));
    }
    return true;
}

CommandResult<std::string> cmd_initialize_vault(std::string master_password_argument, AppState& state) {
    const WipedText master_password(std::move(master_password_argument));
    // The rules come first, before any lock, and their texts go out as they are.
    if (const auto failure = master_password_rule_failure(master_password.get())) {
        return std::unexpected(std::string(*failure));
    }

    auto db = state.db->lock();
    // Looked at before the costly derivations; create_vault looks again as it writes.
    auto exists = database::master_config_exists(*db);
    if (!exists) {
        return std::unexpected(VaultError::database(exists.error()).text());
    }
    if (*exists) {
        return std::unexpected(VaultError::already_exists().text());
    }

    auto created = create_vault(*db, master_password.get());
    if (!created) {
        return std::unexpected(created.error().text());
    }
    {
        auto session = state.session->lock();
        hold_vault_key(*session, std::move(created->vault_key));
    }
    return std::move(created->key_uri);
}

CommandResult<bool> cmd_verify_otp_setup(std::string code, AppState& state) {
    auto db = state.db->lock();
    const crypto::VaultKey key = copy_held_key(state);
    auto confirmed = confirm_otp_setup(*db, code, key);
    if (!confirmed) {
        return std::unexpected(confirmed.error().text());
    }
    return *confirmed;
}

} // namespace brindlex::commands
