#include "commands/command_fixture.hpp"
#include "commands/errors.hpp"
#include "crypto/field_cipher.hpp"
#include "support/opened_list.hpp"
#include "support/vault_key_bytes.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace brindlex::commands {
namespace {

using testing::CommandTest;
using testing::snapshot_session;
using testing::test_now;

const std::string closed(session_closed_text);
const std::string no_key_text =
    "Error de criptografía: Error de desencriptación: " + std::string(crypto::cipher_failure_text);

TEST(Session, AtStartNothingIsOpenAndNoVaultExists) {
    testing::TempDir dir;
    auto state = testing::open_state(dir.file("vault.db"));
    EXPECT_EQ(cmd_has_vault(state), false);
    EXPECT_EQ(cmd_get_session_status(state), false);
    EXPECT_EQ(cmd_get_credentials(state), std::unexpected(closed));
    const auto session = snapshot_session(state);
    EXPECT_TRUE(testing::is_all_zero(session.vault_key));
    EXPECT_TRUE(session.credential_cache.empty());
    EXPECT_EQ(session.login_time, 0);
    EXPECT_EQ(session.last_activity, 0);
    EXPECT_FALSE(session.unlocked);
}

TEST_F(CommandTest, HasVaultOnceTheRowIsThereAndFalseWhenItCannotBeRead) {
    EXPECT_EQ(cmd_has_vault(state_), true);
    // Text in an integer column: the row reader refuses it, which counts as no vault, not an error.
    testing::exec_sql(state_, "UPDATE master_config SET created_at = 'ayer'");
    EXPECT_EQ(cmd_has_vault(state_), false);
}

TEST_F(CommandTest, HoldingAKeyChangesOnlyTheKey) {
    hold_key();
    const auto session = snapshot_session(state_);
    EXPECT_EQ(session.vault_key, secrets_.key);
    EXPECT_FALSE(session.unlocked);
    EXPECT_EQ(session.login_time, 0);
    EXPECT_EQ(cmd_get_session_status(state_), false);
    EXPECT_EQ(cmd_get_credentials(state_), std::unexpected(closed));
}

TEST_F(CommandTest, OpenSessionSetsBothTimesFromOneReading) {
    hold_key();
    clock_.set(test_now + 42);
    {
        auto session = state_.session->lock();
        commands::open_session(*session);
    }
    const auto session = snapshot_session(state_);
    EXPECT_TRUE(session.unlocked);
    EXPECT_EQ(session.login_time, test_now + 42);
    EXPECT_EQ(session.last_activity, test_now + 42);
    EXPECT_EQ(session.vault_key, secrets_.key);
    EXPECT_TRUE(session.credential_cache.empty());
}

TEST_F(CommandTest, TheCodeOpensTheSessionAndTheListIsReturnedAsGetCredentialsGivesIt) {
    open_session();
    add("Zeta");
    add("Alfa");
    // A new sign-in loads in service order; the reply and the list are the same.
    clock_.advance(5);
    const auto opened = open_session();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].service, "Alfa");
    EXPECT_EQ(opened[1].service, "Zeta");
    EXPECT_EQ(cmd_get_session_status(state_), true);
    EXPECT_EQ(testing::get_credentials_copy(state_), opened);
    EXPECT_EQ(snapshot_session(state_).login_time, test_now + 5);
}

TEST_F(CommandTest, TheListIsLentAsTheSessionHoldsItWithTheSessionMutexAlone) {
    open_session();
    const auto first = add("Correo");
    const std::vector<CredentialPlaintext>* own = nullptr;
    {
        auto session = state_.session->lock();
        own = &session->credential_cache;
    }
    {
        std::optional lent = cmd_get_credentials(state_);
        ASSERT_TRUE(lent->has_value());
        EXPECT_EQ(&(*lent)->list(), own) << "a copy rather than the session's own list";
        EXPECT_EQ((*lent)->list(), std::vector<CredentialPlaintext>{first});
        // The database stays free while the list is lent: another thread takes its mutex at once (and,
        // were it held, once the list is given back below).
        auto database_taken = std::async(std::launch::async, [this] { auto db = state_.db->lock(); });
        EXPECT_EQ(database_taken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        lent.reset();
    }
    // Given back: the session's next command runs, and the next lending shows its change.
    ASSERT_TRUE(cmd_toggle_favorite(first.id, state_).has_value());
    EXPECT_TRUE(testing::get_credentials_copy(state_).value()[0].favorite);
}

TEST_F(CommandTest, LogoutEmptiesTheSessionFromEveryState) {
    // empty
    EXPECT_EQ(cmd_logout(state_), nullptr);
    EXPECT_EQ(cmd_logout(state_), nullptr);
    // key held
    hold_key();
    EXPECT_EQ(cmd_logout(state_), nullptr);
    EXPECT_TRUE(testing::is_all_zero(snapshot_session(state_).vault_key));
    // open, with a list
    open_session();
    add("Correo");
    EXPECT_EQ(cmd_logout(state_), nullptr);
    const auto session = snapshot_session(state_);
    EXPECT_TRUE(testing::is_all_zero(session.vault_key));
    EXPECT_TRUE(session.credential_cache.empty());
    EXPECT_FALSE(session.unlocked);
    EXPECT_EQ(session.login_time, 0);
    EXPECT_EQ(session.last_activity, 0);
    // The database is not touched by signing out.
    EXPECT_EQ(testing::stored_rows(state_).size(), 1u);
}

TEST_F(CommandTest, AfterLogoutTheCodeNoLongerOpensAnything) {
    hold_key();
    ASSERT_TRUE(cmd_logout(state_).has_value());
    const auto before = snapshot_session(state_);
    EXPECT_EQ(testing::verify_login_otp_copy(testing::current_code(secrets_.otp_secret), state_),
              std::unexpected(no_key_text));
    EXPECT_EQ(snapshot_session(state_), before);
}

TEST_F(CommandTest, KeepAliveOnlyMovesLastActivity) {
    clock_.set(test_now + 10);
    EXPECT_EQ(cmd_keep_alive(state_), nullptr);
    EXPECT_EQ(snapshot_session(state_).last_activity, test_now + 10);
    EXPECT_EQ(cmd_get_session_status(state_), false);

    hold_key();
    clock_.set(test_now + 20);
    ASSERT_TRUE(cmd_keep_alive(state_).has_value());
    EXPECT_EQ(snapshot_session(state_).last_activity, test_now + 20);
    EXPECT_EQ(cmd_get_session_status(state_), false);

    open_session();
    clock_.set(test_now + 30);
    ASSERT_TRUE(cmd_keep_alive(state_).has_value());
    const auto session = snapshot_session(state_);
    EXPECT_EQ(session.last_activity, test_now + 30);
    EXPECT_EQ(session.login_time, test_now + 20);
    EXPECT_TRUE(session.unlocked);
}

TEST_F(CommandTest, KeepAliveBefore1970DoesNotFail) {
    clock_.set(-100);
    EXPECT_EQ(cmd_keep_alive(state_), nullptr);
    EXPECT_EQ(snapshot_session(state_).last_activity, -100);
}

TEST_F(CommandTest, AWrongCodeLeavesTheKeyHeldAndTheNextRightCodeOpens) {
    hold_key();
    const auto before = snapshot_session(state_);
    const std::string right = testing::current_code(secrets_.otp_secret);
    const std::string wrong = right == "000000" ? "000001" : "000000";
    EXPECT_EQ(testing::verify_login_otp_copy(wrong, state_),
              std::unexpected(std::string("Código OTP inválido")));
    EXPECT_EQ(snapshot_session(state_), before);
    EXPECT_TRUE(testing::verify_login_otp_copy(right, state_).has_value());
    EXPECT_EQ(cmd_get_session_status(state_), true);
}

TEST_F(CommandTest, WhenLoadingFailsAfterOpeningTheSessionStaysOpenWithItsList) {
    // A favourite mark stored as a word makes the whole credential list unreadable.
    testing::exec_sql(state_,
                      "INSERT INTO credentials (service, username_encrypted, password_encrypted, favorite, "
                      "created_at, updated_at) VALUES ('Roto', 'x', 'y', 'sí', 1, 1)");
    hold_key();
    const std::string failure =
        "Error de base de datos: Invalid column type Text at index: 6, name: favorite";
    clock_.advance(3);
    EXPECT_EQ(testing::verify_login_otp_copy(testing::current_code(secrets_.otp_secret), state_),
              std::unexpected(failure));
    auto session = snapshot_session(state_);
    EXPECT_TRUE(session.unlocked);
    EXPECT_TRUE(session.credential_cache.empty());
    EXPECT_EQ(session.login_time, test_now + 3);

    // Already open with a list: a failed reload keeps that list.
    testing::exec_sql(state_, "DELETE FROM credentials");
    open_session();
    add("Correo");
    const auto listed = snapshot_session(state_).credential_cache;
    testing::exec_sql(state_, "UPDATE credentials SET favorite = 'sí'");
    EXPECT_EQ(testing::verify_login_otp_copy(testing::current_code(secrets_.otp_secret), state_),
              std::unexpected(failure));
    session = snapshot_session(state_);
    EXPECT_TRUE(session.unlocked);
    EXPECT_EQ(session.credential_cache, listed);
}

TEST_F(CommandTest, AKeyOfAnotherVaultDoesNotOpenTheSecret) {
    crypto::VaultKey other;
    other.mutable_bytes()[0] = 1;
    hold_key(other);
    EXPECT_EQ(testing::verify_login_otp_copy(testing::current_code(secrets_.otp_secret), state_),
              std::unexpected(no_key_text));
    EXPECT_EQ(cmd_get_session_status(state_), false);
}

// Every command on credentials or collections, with arguments that would otherwise succeed or
// change something.
struct GuardedCommand {
    const char* name;
    std::function<std::optional<std::string>(AppState&, std::int64_t id)> run; // the error text, if any
};

template <class T> std::optional<std::string> error_of(const CommandResult<T>& result) {
    return result ? std::nullopt : std::optional(result.error());
}

const std::vector<GuardedCommand>& guarded_commands() {
    static const std::vector<GuardedCommand> commands = {
        {"cmd_get_credentials",
         [](AppState& s, std::int64_t) {
             return error_of(cmd_get_credentials(s));
         }},
        {"cmd_search_credentials",
         [](AppState& s, std::int64_t) {
             return error_of(cmd_search_credentials("", s));
         }},
        {"cmd_add_credential",
         [](AppState& s, std::int64_t) {
             return error_of(cmd_add_credential(testing::request("Nuevo"), s));
         }},
        {"cmd_update_credential",
         [](AppState& s, std::int64_t id) {
             return error_of(cmd_update_credential(id, testing::request("Otro"), s));
         }},
        {"cmd_delete_credential",
         [](AppState& s, std::int64_t id) {
             return error_of(cmd_delete_credential(id, s));
         }},
        {"cmd_toggle_favorite",
         [](AppState& s, std::int64_t id) {
             return error_of(cmd_toggle_favorite(id, s));
         }},
        {"cmd_assign_collection",
         [](AppState& s, std::int64_t id) {
             return error_of(cmd_assign_collection(id, "Casa", s));
         }},
        {"cmd_get_collections",
         [](AppState& s, std::int64_t) {
             return error_of(cmd_get_collections(s));
         }},
        {"cmd_get_all_collections",
         [](AppState& s, std::int64_t) {
             return error_of(cmd_get_all_collections(s));
         }},
        {"cmd_create_collection",
         [](AppState& s, std::int64_t) {
             return error_of(cmd_create_collection("Nueva", "red", s));
         }},
        {"cmd_rename_collection",
         [](AppState& s, std::int64_t id) {
             return error_of(cmd_rename_collection(id, "Otra", s));
         }},
        {"cmd_delete_collection",
         [](AppState& s, std::int64_t id) {
             return error_of(cmd_delete_collection(id, s));
         }},
    };
    return commands;
}

class SessionClosedRefusal : public CommandTest, public ::testing::WithParamInterface<GuardedCommand> {
protected:
    void SetUp() override {
        // A vault with one credential and one collection, then signed out.
        open_session();
        credential_id_ = add("Correo", "Casa").id;
        collection_id_ = cmd_create_collection("Casa", "blue", state_).value();
        ASSERT_TRUE(cmd_logout(state_).has_value());
    }

    void expect_refused_untouched() {
        const auto session_before = snapshot_session(state_);
        const auto rows_before = testing::stored_rows(state_);
        const auto collections_before = testing::stored_collections(state_);
        for (const std::int64_t id : {credential_id_, collection_id_}) {
            testing::StatementCounter statements(state_);
            EXPECT_EQ(GetParam().run(state_, id), closed);
            EXPECT_EQ(statements.count(), 0) << "the database was read or written";
        }
        EXPECT_EQ(snapshot_session(state_), session_before);
        EXPECT_EQ(testing::stored_rows(state_), rows_before);
        EXPECT_EQ(testing::stored_collections(state_), collections_before);
    }

    std::int64_t credential_id_ = 0;
    std::int64_t collection_id_ = 0;
};

TEST_P(SessionClosedRefusal, WithNothingHeld) {
    expect_refused_untouched();
}

TEST_P(SessionClosedRefusal, WithAKeyHeldButNoCodeYet) {
    hold_key();
    expect_refused_untouched();
}

TEST_P(SessionClosedRefusal, RunsOnceTheSessionIsOpen) {
    open_session();
    EXPECT_NE(GetParam().run(state_, credential_id_), closed);
}

INSTANTIATE_TEST_SUITE_P(TwelveCommands, SessionClosedRefusal, ::testing::ValuesIn(guarded_commands()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CommandTest, TheOtherCommandsRunInEveryState) {
    // Nothing held: none of these gives the session-closed refusal.
    EXPECT_TRUE(cmd_has_vault(state_).has_value());
    EXPECT_TRUE(cmd_get_session_status(state_).has_value());
    EXPECT_TRUE(cmd_keep_alive(state_).has_value());
    EXPECT_TRUE(cmd_logout(state_).has_value());
    EXPECT_EQ(cmd_login("Abcdefghij1!", state_), std::unexpected(std::string("Contraseña incorrecta")));
    EXPECT_NE(cmd_verify_otp_setup("123456", state_), std::unexpected(closed));
    EXPECT_NE(testing::verify_login_otp_copy("123456", state_), std::unexpected(closed));
    EXPECT_NE(cmd_initialize_vault("Abcdefghij1!", state_), std::unexpected(closed));
}

} // namespace
} // namespace brindlex::commands
