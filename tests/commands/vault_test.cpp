// Vault creation and the set-up code check. The creation tests run the real key derivation.

#include "commands/command_fixture.hpp"
#include "commands/errors.hpp"
#include "commands/vault.hpp"
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/totp.hpp"
#include "database/operations.hpp"
#include "support/opened_list.hpp"
#include "support/refused_mappings.hpp"
#include "support/vault_key_bytes.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace brindlex::commands {
namespace {

using testing::snapshot_session;
using testing::test_now;

database::MasterConfig stored_config(AppState& state) {
    auto db = state.db->lock();
    return database::load_master_config(*db).value();
}

const std::string no_key_text =
    "Error de criptografía: Error de desencriptación: " + std::string(crypto::cipher_failure_text);

class VaultCreation : public ::testing::Test {
protected:
    testing::FixedClock clock_{test_now};
    testing::TempDir dir_;
    AppState state_ = testing::open_state(dir_.file("vault.db"));
};

TEST_F(VaultCreation, CreatesTheRowHoldsTheKeyAndSignInThenOpensIt) {
    const auto uri = cmd_initialize_vault(testing::test_master_password, state_);
    ASSERT_TRUE(uri.has_value()) << uri.error();

    // The session holds the new key but is not open.
    auto session = snapshot_session(state_);
    EXPECT_FALSE(testing::is_all_zero(session.vault_key));
    EXPECT_FALSE(session.unlocked);
    EXPECT_TRUE(session.credential_cache.empty());
    EXPECT_EQ(session.login_time, 0);
    EXPECT_EQ(cmd_has_vault(state_), true);
    EXPECT_EQ(cmd_get_session_status(state_), false);
    EXPECT_EQ(cmd_get_credentials(state_), std::unexpected(std::string(session_closed_text)));

    const auto config = stored_config(state_);
    EXPECT_EQ(config.id, 1);
    EXPECT_EQ(config.iv, "");
    EXPECT_EQ(config.created_at, test_now);
    EXPECT_EQ(config.updated_at, test_now);
    EXPECT_EQ(config.salt.size(), 52u);
    EXPECT_EQ(crypto::base32_decode(config.salt).value().size(), 32u);
    EXPECT_EQ(config.master_password_hash.size(), 118u);
    EXPECT_TRUE(config.master_password_hash.starts_with("$argon2id$v=19$m=65536,t=3,p=4$"));

    // The key URI carries the secret that the stored sealed text opens to under the held key.
    const std::string secret = testing::secret_of_uri(*uri);
    EXPECT_EQ(*uri, "otpauth://totp/Brindlex:" + std::string(crypto::totp_account_label) +
                        "?secret=" + secret + "&issuer=Brindlex&digits=6&period=30");
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_EQ(crypto::decrypt_field(config.otp_secret_encrypted, session.vault_key), secret);

    // The backup codes are sealed too: ten codes of eight digits in a compact JSON array.
    const std::string codes = crypto::decrypt_field(config.otp_backup_codes, session.vault_key).value();
    EXPECT_TRUE(std::regex_match(codes, std::regex(R"(\[("[0-9]{8}",){9}"[0-9]{8}"\])")));

    // Signing in works without the set-up check ever having run, and derives the same key.
    const crypto::VaultKey created_key = session.vault_key.copy();
    ASSERT_TRUE(cmd_logout(state_).has_value());
    EXPECT_EQ(cmd_login(testing::test_master_password, state_), true);
    EXPECT_EQ(snapshot_session(state_).vault_key, created_key);
    const auto opened =
        testing::verify_login_otp_copy(crypto::totp_code_at(secret, test_now).value(), state_);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_TRUE(opened->empty());
    EXPECT_EQ(cmd_get_session_status(state_), true);
}

TEST_F(VaultCreation, AFailedRowWriteLeavesNothingHeldAndNothingWritten) {
    testing::exec_sql(state_, "CREATE TRIGGER refuse_vault BEFORE INSERT ON master_config "
                              "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    EXPECT_EQ(cmd_initialize_vault(testing::test_master_password, state_),
              std::unexpected(std::string("Error de base de datos: disco lleno")));
    EXPECT_TRUE(testing::is_all_zero(snapshot_session(state_).vault_key));
    EXPECT_EQ(cmd_has_vault(state_), false);
}

TEST(VaultCreationRefusal, ASecondVaultIsRefusedAndTheFirstKeptAsItWas) {
    testing::TempDir dir;
    testing::copy_real_vault(dir.file("vault.db"));
    auto state = testing::open_state(dir.file("vault.db"));
    const auto& real = testing::shared_real_vault();
    {
        auto session = state.session->lock();
        hold_vault_key(*session, real.secrets.key.copy());
    }
    const auto row_before = stored_config(state);
    const auto session_before = snapshot_session(state);
    const auto changes_before = testing::total_changes(state);

    EXPECT_EQ(cmd_initialize_vault("Otra-Clave-Valida-99", state),
              std::unexpected(std::string(vault_exists_text)));
    // The rules come before the vault is even looked at: a broken one gives its own text.
    {
        testing::StatementCounter statements(state);
        EXPECT_EQ(cmd_initialize_vault("Corta-1!", state),
                  std::unexpected(std::string("La contraseña debe tener al menos 12 caracteres")));
        EXPECT_EQ(statements.count(), 0);
    }
    EXPECT_EQ(stored_config(state), row_before);
    EXPECT_EQ(snapshot_session(state), session_before);
    EXPECT_EQ(testing::total_changes(state), changes_before);
}

// Creation keeps its own text when the verifier's working memory cannot be had; nothing is written or
// held, and a later attempt with memory creates the vault.
TEST_F(VaultCreation, WithoutWorkingMemoryNothingIsWrittenOrHeld) {
    {
        const testing::RefusedMappings refused;
        EXPECT_EQ(cmd_initialize_vault(testing::test_master_password, state_),
                  std::unexpected(
                      std::string("Error de criptografía: Error generando hash: Memory allocation error")));
    }
    EXPECT_EQ(cmd_has_vault(state_), false);
    EXPECT_EQ(testing::total_changes(state_), 0);
    EXPECT_TRUE(testing::is_all_zero(snapshot_session(state_).vault_key));
    EXPECT_TRUE(cmd_initialize_vault(testing::test_master_password, state_).has_value());
}

TEST_F(VaultCreation, ARowThatCannotBeReadIsNotWrittenOver) {
    testing::seed_vault(state_);
    testing::exec_sql(state_, "UPDATE master_config SET created_at = 'hoy'");
    const auto changes_before = testing::total_changes(state_);
    EXPECT_EQ(cmd_initialize_vault(testing::test_master_password, state_),
              std::unexpected(std::string(
                  "Error de base de datos: Invalid column type Text at index: 6, name: created_at")));
    EXPECT_EQ(testing::total_changes(state_), changes_before);
    EXPECT_TRUE(testing::is_all_zero(snapshot_session(state_).vault_key));
}

class SetUpCheck : public testing::CommandTest {};

TEST_F(SetUpCheck, TheCurrentCodeIsAcceptedAnyNumberOfTimesAndNothingIsRecorded) {
    hold_key();
    const auto session_before = snapshot_session(state_);
    const auto row_before = stored_config(state_);
    const auto changes_before = testing::total_changes(state_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cmd_verify_otp_setup(testing::current_code(secrets_.otp_secret), state_), true);
    }
    EXPECT_EQ(snapshot_session(state_), session_before);
    EXPECT_EQ(stored_config(state_), row_before);
    EXPECT_EQ(testing::total_changes(state_), changes_before);
    EXPECT_EQ(cmd_get_session_status(state_), false);
}

TEST_F(SetUpCheck, NeighbouringStepsAreAcceptedTwoAwayAreNot) {
    hold_key();
    for (const std::int64_t offset : {-30, 30}) {
        EXPECT_EQ(cmd_verify_otp_setup(crypto::totp_code_at(secrets_.otp_secret, test_now + offset).value(),
                                       state_),
                  true);
    }
    for (const std::int64_t offset : {-60, 60}) {
        const std::string code = crypto::totp_code_at(secrets_.otp_secret, test_now + offset).value();
        if (code != testing::current_code(secrets_.otp_secret)) {
            EXPECT_EQ(cmd_verify_otp_setup(code, state_),
                      std::unexpected(std::string("Error inesperado: Código OTP inválido")));
        }
    }
}

TEST_F(SetUpCheck, AWrongCodeIsAnErrorNeverFalse) {
    hold_key();
    const std::string right = testing::current_code(secrets_.otp_secret);
    for (const std::string& wrong : {std::string(right == "000000" ? "000001" : "000000"), right + " ",
                                     " " + right, right.substr(0, 5), std::string()}) {
        EXPECT_EQ(cmd_verify_otp_setup(wrong, state_),
                  std::unexpected(std::string("Error inesperado: Código OTP inválido")))
            << wrong;
    }
}

TEST_F(SetUpCheck, WithNoKeyHeldTheSecretDoesNotOpen) {
    EXPECT_EQ(cmd_verify_otp_setup(testing::current_code(secrets_.otp_secret), state_),
              std::unexpected(no_key_text));
    hold_key();
    ASSERT_TRUE(cmd_logout(state_).has_value());
    EXPECT_EQ(cmd_verify_otp_setup(testing::current_code(secrets_.otp_secret), state_),
              std::unexpected(no_key_text));
}

TEST(SetUpCheckWithoutVault, ReportsTheMissingRow) {
    testing::TempDir dir;
    auto state = testing::open_state(dir.file("vault.db"));
    EXPECT_EQ(cmd_verify_otp_setup("123456", state),
              std::unexpected(std::string("Error de base de datos: Query returned no rows")));
}

TEST_F(SetUpCheck, ConfirmReturnsTrueOrAnError) {
    auto db = state_.db->lock();
    EXPECT_EQ(confirm_otp_setup(*db, testing::current_code(secrets_.otp_secret), secrets_.key), true);
    const auto refused = confirm_otp_setup(*db, "12345", secrets_.key);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), VaultError::Kind::Internal);
    EXPECT_EQ(refused.error().detail(), "Código OTP inválido");
}

} // namespace
} // namespace brindlex::commands
