/*
 * Builds and inspects vaults for the command tests. open_state wraps a new connection in an
 * AppState, seed_vault writes the master record at test_now through that state's locked
 * connection, and shared_real_vault runs the real creation once per process so tests can copy its
 * file. The readers lock the state's db or session mutex only for the call and return copies, so a
 * test can compare before and after a command. CommandTest builds its state and seeds it in member
 * order, open_session holds the key and signs in with the current one-time code, and
 * expect_list_matches_fresh_load compares the session's list with a fresh decryption of the stored
 * rows.
 */
#include "commands/command_fixture.hpp"

#include "commands/decryption.hpp"
#include "commands/vault.hpp"
#include "database/operations.hpp"
#include "support/opened_list.hpp"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

namespace brindlex::testing {
namespace {

// Turns a failed std::expected into a runtime_error carrying only `what`, dropping the error
// value, so it serves any error type.
template <class T, class E> T value_or_throw(std::expected<T, E> result, const char* what) {
    if (!result) {
        throw std::runtime_error(what);
    }
    return std::move(*result);
}

} // namespace

commands::AppState open_state(const std::filesystem::path& file) {
    // The opened connection is handed to new_app_state; a failed open throws "open vault".
    return commands::new_app_state(value_or_throw(database::open_database(file.string()), "open vault"));
}

VaultSecrets seed_vault(commands::AppState& state, std::optional<std::string> salt_text,
                        std::string verifier) {
    StoredMaster stored{.verifier = std::move(verifier), .written_at = test_now};
    // The salt is set only when given, so otherwise the record keeps StoredMaster's own default.
    if (salt_text) {
        stored.salt_text = std::move(*salt_text);
    }
    // The db lock is held while seeding, so the write goes through the state's own connection.
    auto db = state.db->lock();
    return testing::seed_vault(*db, std::move(stored));
}

// Both statics are built once per process, on the first call; folder is built first and so
// outlives vault. If creation throws, the static stays unbuilt and the next call tries again.
const RealVault& shared_real_vault() {
    static const TempDir folder;
    static const RealVault vault = [] {
        RealVault made;
        made.file = folder.file("vault.db");
        // The connection closes at the end of this block, folding the write-ahead log into the file.
        auto state = open_state(made.file);
        auto db = state.db->lock();
        auto created = commands::create_vault(*db, test_master_password);
        if (!created) {
            throw std::runtime_error(created.error().text());
        }
        made.key_uri = created->key_uri;
        // The one-time secret is taken from the key URI that the creation returned.
        made.secrets = VaultSecrets{std::move(created->vault_key), secret_of_uri(created->key_uri)};
        return made;
    }();
    return vault;
}

void copy_real_vault(const std::filesystem::path& to) {
    // overwrite_existing lets a test copy over a vault.db that its folder already holds.
    std::filesystem::copy_file(shared_real_vault().file, to,
                               std::filesystem::copy_options::overwrite_existing);
}

std::vector<database::CredentialEncrypted> stored_rows(commands::AppState& state) {
    auto db = state.db->lock();
    // Each of these readers locks the connection only for the query and throws with the database's
    // error text on failure.
    auto rows = database::list_credentials(*db);
    if (!rows) {
        throw std::runtime_error(database::db_error_text(rows.error()));
    }
    return std::move(*rows);
}

std::vector<database::Collection> stored_collections(commands::AppState& state) {
    auto db = state.db->lock();
    auto rows = database::list_collections(*db);
    if (!rows) {
        throw std::runtime_error(database::db_error_text(rows.error()));
    }
    return std::move(*rows);
}

std::vector<commands::CredentialPlaintext> fresh_load(commands::AppState& state,
                                                      const crypto::VaultKey& key) {
    // The stored rows decrypted under `key` by decrypt_all_credentials, for comparison with the
    // session's list.
    return commands::decrypt_all_credentials(stored_rows(state), key);
}

SessionSnapshot snapshot_session(commands::AppState& state) {
    // The session lock is held only while the fields are copied; the key comes from copy(), so the
    // snapshot holds its own key value.
    auto session = state.session->lock();
    return SessionSnapshot{session->credential_cache, session->vault_key.copy(), session->login_time,
                           session->last_activity, session->unlocked};
}

long long total_changes(commands::AppState& state) {
    auto db = state.db->lock();
    // sqlite3_total_changes64 counts the rows inserted, updated or deleted on this connection
    // since it opened.
    return sqlite3_total_changes64(db->handle());
}

void exec_sql(commands::AppState& state, const std::string& sql) {
    auto db = state.db->lock();
    exec_sql(*db, sql);
}

StatementCounter::StatementCounter(commands::AppState& state) : state_(state) {
    auto db = state_.db->lock();
    // SQLITE_TRACE_STMT calls on_trace as each statement starts, with this counter as context. The
    // counter must stay at one address, which is why copying is deleted, and the state must
    // outlive it.
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, &StatementCounter::on_trace, this);
}

StatementCounter::~StatementCounter() {
    auto db = state_.db->lock();
    // Clearing the trace mask removes the callback before the counter is gone, so the engine never
    // calls into a destroyed object.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
}

int StatementCounter::on_trace(unsigned /*type*/, void* context, void* /*statement*/, void* /*extra*/) {
    // context is the counter that the constructor registered.
    ++static_cast<StatementCounter*>(context)->count_;
    return 0;
}

// Members are built in declaration order: clock_ first so the fixed time holds while seeding, dir_
// before state_ so the file path exists, and state_ before secrets_, which seeds through it.
CommandTest::CommandTest() : state_(open_state(dir_.file("vault.db"))), secrets_(seed_vault(state_)) {}

void CommandTest::hold_key(const crypto::VaultKey& key) {
    auto session = state_.session->lock();
    // The session receives a copy, so the fixture's secrets_ keep their own key.
    commands::hold_vault_key(*session, key.copy());
}

std::vector<commands::CredentialPlaintext> CommandTest::open_session() {
    hold_key();
    // The code is computed for the current fixed time; a failed sign-in throws with its text.
    auto opened = verify_login_otp_copy(current_code(secrets_.otp_secret), state_);
    if (!opened) {
        throw std::runtime_error(opened.error());
    }
    return std::move(*opened);
}

commands::CredentialPlaintext CommandTest::add(const std::string& service,
                                               std::optional<std::string> collection) {
    // The request carries the default username and password; collection is passed as given, so
    // nullopt means none.
    auto req = request(service);
    req.collection = std::move(collection);
    auto added = commands::cmd_add_credential(std::move(req), state_);
    if (!added) {
        throw std::runtime_error(added.error());
    }
    return std::move(*added);
}

void CommandTest::expect_list_matches_fresh_load(bool with_updated_at) {
    auto by_id = [](std::vector<commands::CredentialPlaintext> list) {
        // Sorting both sides by id makes the comparison independent of order: the session appends
        // new entries, while a fresh load returns them in service order.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return list;
    };
    auto listed = by_id(snapshot_session(state_).credential_cache);
    auto loaded = by_id(fresh_load(state_, secrets_.key));
    // Zeroing updated_at on both sides drops the one field that a toggle or assign stamps in
    // storage but not in the list.
    if (!with_updated_at) {
        for (auto* list : {&listed, &loaded}) {
            for (auto& record : *list) {
                record.updated_at = 0;
            }
        }
    }
    EXPECT_EQ(listed, loaded);
}

commands::CreateCredentialRequest request(std::string service, std::string username, std::string password) {
    // url, notes and collection start absent.
    return commands::CreateCredentialRequest{std::move(service), std::move(username), std::move(password),
                                             std::nullopt,       std::nullopt,        std::nullopt};
}

} // namespace brindlex::testing

namespace brindlex::commands {

// Declared in the commands namespace so that GoogleTest finds it by argument-dependent lookup when
// printing a CredentialPlaintext.
void PrintTo(const CredentialPlaintext& record, std::ostream* out) {
    using ::testing::PrintToString;
    *out << "{id " << record.id << ", service " << PrintToString(record.service) << ", username "
         << PrintToString(record.username) << ", password " << PrintToString(record.password) << ", url "
         << PrintToString(record.url) << ", notes " << PrintToString(record.notes) << ", favorite "
         << record.favorite << ", collection " << PrintToString(record.collection) << ", created_at "
         << record.created_at << ", updated_at " << record.updated_at << "}";
}

} // namespace brindlex::commands
