/*
 * Checks the Spanish texts that AuthError, CommandError and VaultError give for each kind of
 * failure. Database errors are built from engine results or DbError::not_found and are shown after
 * one fixed label. Crypto and internal errors put their detail, unchanged, after their own label.
 * The last test makes sure the session-closed and vault-exists refusals cannot be mistaken for any
 * other fixed text or labelled message.
 */
#include "commands/errors.hpp"
#include "crypto/field_cipher.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace brindlex::commands {
namespace {

using database::DbError;
using database::EngineError;

// These are two database failures shared by the tests: a query that found no row, and an engine
// failure whose message becomes the visible detail.
const DbError no_row = DbError::sqlite(EngineError{database::NoRow{}});
const DbError unique = DbError::sqlite(
    EngineError{database::EngineFailure{2067, std::string("UNIQUE constraint failed: credentials.service")}});

TEST(ErrorTexts, AuthErrors) {
    // The engine's own no-row message passes through in English after the Spanish label.
    EXPECT_EQ(AuthError::database(no_row).text(), "Error de base de datos: Query returned no rows");
    EXPECT_EQ(AuthError::crypto("Nonce inválido").text(), "Error de criptografía: Nonce inválido");
    EXPECT_EQ(AuthError::invalid_password().text(), "Contraseña incorrecta");
    EXPECT_EQ(AuthError::invalid_otp().text(), "Código OTP inválido");
    EXPECT_EQ(AuthError::internal("Salt inválido").text(), "Error inesperado: Salt inválido");
    EXPECT_EQ(AuthError::internal("Salt de tamaño inválido").text(),
              "Error inesperado: Salt de tamaño inválido");
}

TEST(ErrorTexts, CommandErrors) {
    EXPECT_EQ(CommandError::database(unique).text(),
              "Error de base de datos: UNIQUE constraint failed: credentials.service");
    // A not-found DbError gives its own Spanish detail, which differs from the engine's no-row
    // text.
    EXPECT_EQ(CommandError::database(DbError::not_found()).text(), "Error de base de datos: No encontrado");
    EXPECT_EQ(CommandError::crypto("Error de encriptación: x").text(),
              "Error de criptografía: Error de encriptación: x");
    EXPECT_EQ(CommandError::credential_not_found().text(), "Credencial no encontrada");
    EXPECT_EQ(CommandError::internal("x").text(), "Error inesperado: x");
    EXPECT_EQ(CommandError::session_closed().text(), session_closed_text);
}

TEST(ErrorTexts, VaultErrors) {
    EXPECT_EQ(VaultError::database(no_row).text(), "Error de base de datos: Query returned no rows");
    EXPECT_EQ(VaultError::crypto("Error generando hash: x").text(),
              "Error de criptografía: Error generando hash: x");
    EXPECT_EQ(VaultError::internal("Código OTP inválido").text(), "Error inesperado: Código OTP inválido");
    EXPECT_EQ(VaultError::already_exists().text(), vault_exists_text);
}

// If a database error's detail already held the label, wrapping it would repeat it. Each of the
// three wrappers must show the label exactly once, at the start.
TEST(ErrorTexts, StorageLabelAppearsOnce) {
    for (const DbError& error : {no_row, unique, DbError::not_found()}) {
        for (const std::string& text :
             {AuthError::database(error).text(), CommandError::database(error).text(),
              VaultError::database(error).text()}) {
            const std::string label = "Error de base de datos: ";
            EXPECT_EQ(text.find(label), 0u) << text;
            EXPECT_EQ(text.find(label, 1), std::string::npos) << text;
        }
    }
}

TEST(ErrorTexts, CipherDetailIsCarriedWhole) {
    // The cipher failure text reaches the visible message under two labels, the one from
    // crypto_error_text and the wrapper's own, with nothing cut from it.
    const auto failure = crypto::CryptoError::decryption(std::string(crypto::cipher_failure_text));
    EXPECT_EQ(AuthError::crypto(crypto::crypto_error_text(failure)).text(),
              "Error de criptografía: Error de desencriptación: " + std::string(crypto::cipher_failure_text));
}

TEST(ErrorTexts, TheTwoRefusalsAreSpanishAndDistinctFromEveryOtherText) {
    const std::vector<std::string> fixed = {
        AuthError::invalid_password().text(),
        AuthError::invalid_otp().text(),
        CommandError::credential_not_found().text(),
        "No encontrado",
        "La contraseña debe tener al menos 12 caracteres",
        "La contraseña debe contener al menos una mayúscula",
        "La contraseña debe contener al menos una minúscula",
        "La contraseña debe contener al menos un número",
        "La contraseña debe contener al menos un símbolo",
    };
    const std::vector<std::string> prefixes = {
        "Error de base de datos: ", "Error de criptografía: ", "Error inesperado: "};
    // Neither refusal may equal a fixed message, the password-rule texts included, nor begin with
    // a label that marks a wrapped error.
    for (const std::string_view refusal : {session_closed_text, vault_exists_text}) {
        for (const auto& text : fixed) {
            EXPECT_NE(refusal, text);
        }
        for (const auto& prefix : prefixes) {
            EXPECT_FALSE(refusal.starts_with(prefix)) << refusal;
        }
    }
    EXPECT_NE(session_closed_text, vault_exists_text);
}

} // namespace
} // namespace brindlex::commands
