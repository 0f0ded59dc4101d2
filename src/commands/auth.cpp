// Sign-in: the master password first (the session then holds the key), then the one-time code,
// which alone opens the session and loads the decrypted credentials.

#include "commands/commands.hpp"
#include "commands/credential_list.hpp"
#include "commands/decryption.hpp"
#include "commands/errors.hpp"
#include "commands/secret_text.hpp"
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/kdf.hpp"
#include "crypto/totp.hpp"
#include "database/operations.hpp"

namespace brindlex::commands {

CommandResult<bool> cmd_login(std::string master_password_argument, AppState& state) {
    const WipedText master_password(std::move(master_password_argument));
    auto db = state.db->lock();

    auto config = database::load_master_config(*db);
    if (!config) {
        return std::unexpected(AuthError::database(config.error()).text());
    }
    // The salt is checked before the verifier, so a damaged salt is reported whatever the password.
    auto salt = crypto::base32_decode(config->salt);
    if (!salt) {
        return std::unexpected(AuthError::internal("Salt inválido").text());
    }
    if (salt->size() != crypto::vault_salt_size) {
        return std::unexpected(AuthError::internal("Salt de tamaño inválido").text());
    }
    // Both derivations work in one mapping: the second would otherwise fault in and zero 64 MiB afresh.
    crypto::KdfWorkspace workspace;
    const auto match =
        crypto::verify_master_password(master_password.get(), config->master_password_hash, workspace);
    if (!match) {
        // Argon2 could not run: nothing is known about the password, so it is not called wrong.
        return refuse(AuthError::internal(crypto::hasher_failure_text(match.error())));
    }
    if (*match != crypto::PasswordMatch::Match) {
        return refuse(AuthError::invalid_password());
    }
    auto key = crypto::derive_key(
        master_password.get(),
        std::span<const std::uint8_t, crypto::vault_salt_size>(salt->data(), salt->size()), workspace);
    if (!key) {
        return std::unexpected(AuthError::internal(std::move(key.error())).text());
    }
    {
        auto session = state.session->lock();
        hold_vault_key(*session, std::move(*key));
    }
    return true;
}

CommandResult<LentCredentials> cmd_verify_login_otp(std::string code, AppState& state) {
    auto db = state.db->lock();
    const crypto::VaultKey key = copy_held_key(state);

    auto config = database::load_master_config(*db);
    if (!config) {
        return std::unexpected(AuthError::database(config.error()).text());
    }
    auto secret = crypto::decrypt_field(config->otp_secret_encrypted, key);
    if (!secret) {
        return std::unexpected(AuthError::crypto(crypto::crypto_error_text(secret.error())).text());
    }
    const WipedText plain_secret(std::move(*secret));
    if (!crypto::verify_totp(plain_secret.get(), code)) {
        // The key stays held, so the code step can simply be repeated.
        return std::unexpected(AuthError::invalid_otp().text());
    }

    auto session = state.session->lock();
    open_session(*session);
    auto loaded = load_credentials(*db, session->vault_key);
    if (!loaded) {
        // The session stays open with the list it had.
        return std::unexpected(CommandError::database(loaded.error()).text());
    }
    release_credentials(session->credential_cache);
    session->credential_cache = std::move(*loaded);
    return LentCredentials({std::move(db), std::move(session)});
}

} // namespace brindlex::commands
