// Sign-in: the master password (salt first, then the verifier, then the key), then the one-time code.

#include "commands/command_fixture.hpp"
#include "commands/errors.hpp"
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/totp.hpp"
#include "support/opened_list.hpp"
#include "support/refused_mappings.hpp"
#include "support/vault_key_bytes.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::commands {
namespace {

using testing::CommandTest;
using testing::snapshot_session;
using testing::test_now;

std::unexpected<std::string> refused(std::string text) {
    return std::unexpected(std::move(text));
}

TEST(SignIn, WithNoVaultReportsTheMissingRowLabelledOnce) {
    testing::FixedClock clock(test_now);
    testing::TempDir dir;
    auto state = testing::open_state(dir.file("vault.db"));
    const auto result = cmd_login(testing::test_master_password, state);
    EXPECT_EQ(result, refused("Error de base de datos: Query returned no rows"));
    EXPECT_TRUE(testing::is_all_zero(snapshot_session(state).vault_key));
}

struct SaltCase {
    const char* name;
    std::string salt_text;
    std::string failure;
};

class DamagedSalt : public ::testing::TestWithParam<SaltCase> {};

TEST_P(DamagedSalt, IsReportedBeforeThePasswordIsLookedAt) {
    testing::FixedClock clock(test_now);
    testing::TempDir dir;
    auto state = testing::open_state(dir.file("vault.db"));
    // The verifier cannot be used either; the salt still decides the text.
    const auto secrets = testing::seed_vault(state, GetParam().salt_text, "no es un verificador");
    {
        auto session = state.session->lock();
        hold_vault_key(*session, secrets.key.copy());
    }
    const auto before = snapshot_session(state);
    EXPECT_EQ(cmd_login("lo que sea", state), refused(GetParam().failure));
    EXPECT_EQ(snapshot_session(state), before);
}

std::string base32_of(std::size_t bytes) {
    return crypto::base32_encode(std::vector<std::uint8_t>(bytes, 0x5a));
}

INSTANTIATE_TEST_SUITE_P(
    Salts, DamagedSalt,
    ::testing::Values(
        SaltCase{"not_base32", "ESTO-NO-ES-BASE32!", "Error inesperado: Salt inválido"},
        SaltCase{"non_ascii", "ÑAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                 "Error inesperado: Salt inválido"},
        SaltCase{"thirty_one_bytes", base32_of(31), "Error inesperado: Salt de tamaño inválido"},
        SaltCase{"thirty_three_bytes", base32_of(33), "Error inesperado: Salt de tamaño inválido"},
        SaltCase{"empty", "", "Error inesperado: Salt de tamaño inválido"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class UnreadableVerifier : public ::testing::TestWithParam<std::string> {};

TEST_P(UnreadableVerifier, CountsAsAWrongPassword) {
    testing::FixedClock clock(test_now);
    testing::TempDir dir;
    auto state = testing::open_state(dir.file("vault.db"));
    testing::seed_vault(state, std::nullopt, GetParam());
    EXPECT_EQ(cmd_login(testing::test_master_password, state), refused("Contraseña incorrecta"));
    EXPECT_TRUE(testing::is_all_zero(snapshot_session(state).vault_key));
}

INSTANTIATE_TEST_SUITE_P(
    Verifiers, UnreadableVerifier,
    ::testing::Values("", "texto", "$argon2id$v=19$m=65536,t=3,p=4$", "$scrypt$ln=1$c2FsdA$aGFzaA",
                      "$argon2id$v=20$m=65536,t=3,p=4$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNo"));

class RealSignIn : public ::testing::Test {
protected:
    RealSignIn() {
        testing::copy_real_vault(dir_.file("vault.db"));
        state_ = testing::open_state(dir_.file("vault.db"));
    }
    const testing::RealVault& real_ = testing::shared_real_vault();
    testing::FixedClock clock_{test_now};
    testing::TempDir dir_;
    AppState state_;
};

// Argon2's working memory that cannot be had says nothing about the password: the right one is not
// told it is wrong, and nothing is held. Once memory is there again, the same password signs in.
TEST_F(RealSignIn, WithoutWorkingMemoryThePasswordIsNeitherAcceptedNorCalledWrong) {
    const auto before = snapshot_session(state_);
    {
        const testing::RefusedMappings no_memory;
        for (const std::string password : {testing::test_master_password, "otra clave"}) {
            EXPECT_EQ(cmd_login(password, state_), refused("Error inesperado: Memoria insuficiente"))
                << password;
        }
        EXPECT_GT(no_memory.refused(), 0);
    }
    EXPECT_EQ(snapshot_session(state_), before);
    EXPECT_EQ(cmd_login(testing::test_master_password, state_), true);
    EXPECT_EQ(snapshot_session(state_).vault_key, real_.secrets.key);
}

TEST(SignInWithoutWorkingMemory, AVerifierThatCannotBeUsedIsStillAWrongPassword) {
    testing::FixedClock clock(test_now);
    testing::TempDir dir;
    auto state = testing::open_state(dir.file("vault.db"));
    testing::seed_vault(state); // a valid salt and a verifier that matches nothing
    const testing::RefusedMappings no_memory;
    EXPECT_EQ(cmd_login(testing::test_master_password, state), refused("Contraseña incorrecta"));
}

TEST_F(RealSignIn, TheRightPasswordHoldsTheKeyAndOnlyTheCodeOpens) {
    // A key held before is replaced by the derived one.
    crypto::VaultKey stale;
    stale.mutable_bytes()[3] = 3;
    {
        auto session = state_.session->lock();
        hold_vault_key(*session, std::move(stale));
    }
    EXPECT_EQ(cmd_login(testing::test_master_password, state_), true);
    auto session = snapshot_session(state_);
    EXPECT_EQ(session.vault_key, real_.secrets.key);
    EXPECT_FALSE(session.unlocked);
    EXPECT_EQ(cmd_get_session_status(state_), false);

    const auto opened =
        testing::verify_login_otp_copy(testing::current_code(real_.secrets.otp_secret), state_);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    ASSERT_TRUE(cmd_add_credential(testing::request("Correo"), state_).has_value());
    const auto listed = snapshot_session(state_);

    // Signing in again while open changes nothing observable.
    clock_.advance(7);
    EXPECT_EQ(cmd_login(testing::test_master_password, state_), true);
    EXPECT_EQ(snapshot_session(state_), listed);
}

TEST_F(RealSignIn, AWrongPasswordKeepsWhateverWasHeld) {
    const std::string wrong = std::string(testing::test_master_password) + "x";
    EXPECT_EQ(cmd_login(wrong, state_), refused("Contraseña incorrecta"));
    EXPECT_TRUE(testing::is_all_zero(snapshot_session(state_).vault_key));

    // An open session stays open.
    {
        auto session = state_.session->lock();
        hold_vault_key(*session, real_.secrets.key.copy());
    }
    ASSERT_TRUE(
        testing::verify_login_otp_copy(testing::current_code(real_.secrets.otp_secret), state_).has_value());
    const auto before = snapshot_session(state_);
    EXPECT_EQ(cmd_login("contraseña-segura-2024", state_), refused("Contraseña incorrecta"));
    EXPECT_EQ(snapshot_session(state_), before);
}

TEST_F(CommandTest, CodesAreComparedExactlyAsTyped) {
    hold_key();
    const std::string right = testing::current_code(secrets_.otp_secret);
    for (const std::string& typed : {right.substr(0, 3) + " " + right.substr(3), right.substr(1), right + "0",
                                     " " + right, right + "\n", std::string("abcdef")}) {
        EXPECT_EQ(testing::verify_login_otp_copy(typed, state_), refused("Código OTP inválido")) << typed;
    }
    EXPECT_EQ(cmd_get_session_status(state_), false);
}

TEST_F(CommandTest, TheNeighbouringStepsOpenTwoStepsAwayDoNot) {
    hold_key();
    for (const std::int64_t offset : {-60, 60}) {
        const auto code = crypto::totp_code_at(secrets_.otp_secret, test_now + offset).value();
        bool neighbour_has_same_code = false;
        for (const std::int64_t near : {-30, 0, 30}) {
            neighbour_has_same_code |=
                crypto::totp_code_at(secrets_.otp_secret, test_now + near).value() == code;
        }
        if (!neighbour_has_same_code) {
            EXPECT_EQ(testing::verify_login_otp_copy(code, state_), refused("Código OTP inválido"));
        }
    }
    EXPECT_EQ(cmd_get_session_status(state_), false);
    for (const std::int64_t offset : {-30, 30}) {
        EXPECT_TRUE(testing::verify_login_otp_copy(
                        crypto::totp_code_at(secrets_.otp_secret, test_now + offset).value(), state_)
                        .has_value());
    }
}

TEST_F(CommandTest, AClockBefore1970RejectsEveryCode) {
    hold_key();
    clock_.set(-31);
    EXPECT_EQ(testing::verify_login_otp_copy(crypto::totp_code_at(secrets_.otp_secret, 0).value(), state_),
              refused("Código OTP inválido"));
}

TEST_F(CommandTest, AnEmptyVaultOpensWithAnEmptyList) {
    EXPECT_TRUE(open_session().empty());
    EXPECT_EQ(cmd_get_session_status(state_), true);
}

TEST_F(CommandTest, OpeningLeavesOutRowsThatDoNotOpenAndKeepsServiceOrder) {
    open_session();
    add("Banco");
    add("Correo");
    add("Azul");
    // Re-seal one password under another key.
    crypto::VaultKey other;
    other.mutable_bytes()[31] = 7;
    testing::exec_sql(state_, "UPDATE credentials SET password_encrypted = '" +
                                  crypto::encrypt_field("x", other).value() + "' WHERE service = 'Banco'");
    clock_.advance(30);
    const auto opened = open_session();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].service, "Azul");
    EXPECT_EQ(opened[1].service, "Correo");
    EXPECT_EQ(testing::get_credentials_copy(state_), opened);
}

TEST_F(CommandTest, TheOpenedListIsSizedOnceForTheStoredRows) {
    open_session();
    for (int i = 0; i < 20; ++i) {
        add("Servicio " + std::to_string(i));
    }
    const auto opened = open_session();
    ASSERT_EQ(opened.size(), 20u);
    auto session = state_.session->lock();
    // A list that grew row by row would have room beyond its last record.
    EXPECT_EQ(session->credential_cache.capacity(), 20u);
}

TEST_F(CommandTest, AMissingRowWhileTheCodeIsCheckedIsAStorageError) {
    hold_key();
    testing::exec_sql(state_, "DELETE FROM master_config");
    EXPECT_EQ(testing::verify_login_otp_copy("123456", state_),
              refused("Error de base de datos: Query returned no rows"));
    EXPECT_EQ(cmd_get_session_status(state_), false);
}

TEST_F(CommandTest, AStoredSecretThatIsNotSealedTextGivesTheCipherText) {
    hold_key();
    testing::exec_sql(state_, "UPDATE master_config SET otp_secret_encrypted = 'no-es-base32'");
    EXPECT_EQ(testing::verify_login_otp_copy("123456", state_),
              refused("Error de criptografía: Base64 inválido"));
    testing::exec_sql(state_, "UPDATE master_config SET otp_secret_encrypted = ''");
    EXPECT_EQ(testing::verify_login_otp_copy("123456", state_),
              refused("Error de criptografía: Nonce inválido"));
}

} // namespace
} // namespace brindlex::commands
