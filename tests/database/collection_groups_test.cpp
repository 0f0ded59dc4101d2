// Deleting and renaming a collection each change two tables; whatever fails on the way, both tables
// are left as they were and the connection goes on working.

#include "database/operations.hpp"
#include "database_fixture.hpp"
#include "support/fixed_clock.hpp"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace brindlex::database {
namespace {

using testing::exec_sql;
using testing::query_rows;
using testing::query_value;

// The time at which the fixture inserts its rows; SetUp moves the clock on by 50 s afterwards.
constexpr std::int64_t t0 = 1'700'000'000;

enum class Change { remove, rename };

// Denies one kind of action on one table (and column, when given) at prepare time.
struct Denial {
    int action;
    const char* table;
    const char* column;
};

// SQLite authorizer callback. For SQLITE_DELETE the first argument is the table name; for
// SQLITE_UPDATE the arguments are the table and the column. Returning SQLITE_DENY makes the
// statement fail to prepare with SQLITE_AUTH and "not authorized". A null column in the Denial
// matches any column.
int deny(void* context, int action, const char* first, const char* second, const char*, const char*) {
    const auto* denial = static_cast<const Denial*>(context);
    const bool table = first != nullptr && std::strcmp(first, denial->table) == 0;
    const bool column =
        denial->column == nullptr || (second != nullptr && std::strcmp(second, denial->column) == 0);
    return action == denial->action && table && column ? SQLITE_DENY : SQLITE_OK;
}

// Interrupts the first ROLLBACK the connection runs, once.
struct RollbackBreaker {
    bool rolling_back = false;
    bool broken = false;
};

// Trace callback for SQLITE_TRACE_STMT, whose last argument is the statement's SQL text. Every
// statement that starts resets the mark, so it is true only while a statement that is exactly
// "ROLLBACK" runs.
int spot_rollback(unsigned, void* context, void*, void* sql) {
    auto* breaker = static_cast<RollbackBreaker*>(context);
    breaker->rolling_back = std::strcmp(static_cast<const char*>(sql), "ROLLBACK") == 0;
    return 0;
}

// Progress handler; a nonzero return interrupts the running statement. It fires once, during the
// first ROLLBACK seen. broken then lets later rollbacks run, and the checks still require the
// connection to end outside any transaction with both tables unchanged.
int break_rollback(void* context) {
    auto* breaker = static_cast<RollbackBreaker*>(context);
    if (breaker->rolling_back && !breaker->broken) {
        breaker->broken = true;
        return 1;
    }
    return 0;
}

// Commit hook; a nonzero return turns the COMMIT into a rollback, reported as
// SQLITE_CONSTRAINT_COMMITHOOK.
int refuse_commit(void*) {
    return 1;
}

// A table whose rows must name a row of another: a row left without one fails only at COMMIT.
constexpr const char* deferred_orphan_tables = "CREATE TABLE IF NOT EXISTS parent (id INTEGER PRIMARY KEY); "
                                               "CREATE TABLE IF NOT EXISTS child (parent_id INTEGER "
                                               "REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);";

// One way to make a change fail. arrange installs the fault, and code with message is the engine
// error the change must report.
struct FailureCase {
    const char* name;
    Change change;
    std::function<void(Database&, RollbackBreaker&)> arrange;
    int code;
    const char* message;
};

constexpr Denial delete_row_denied{SQLITE_DELETE, "collections", nullptr};
constexpr Denial repoint_denied{SQLITE_UPDATE, "credentials", "collection"};

void deny_on(Database& db, const Denial& denial) {
    // The authorizer takes a void pointer and deny only reads through it. The Denial objects live
    // at namespace scope, so the pointer stays valid while the authorizer is installed.
    sqlite3_set_authorizer(db.handle(), deny, const_cast<Denial*>(&denial));
}

// The cases run in order on one connection and share one RollbackBreaker, with clear_faults
// between them. Only the fifth case installs the trace and progress handlers.
const FailureCase failure_cases[] = {
    {"the row delete raises", Change::remove,
     [](Database& db, RollbackBreaker&) {
         // RAISE(ABORT) in a trigger fails the delete with SQLITE_CONSTRAINT_TRIGGER and the given
         // text.
         exec_sql(db,
                  "CREATE TRIGGER fault BEFORE DELETE ON collections BEGIN SELECT RAISE(ABORT, 'kept'); END");
     },
     SQLITE_CONSTRAINT_TRIGGER, "kept"},
    {"the row delete is not authorised", Change::remove,
     [](Database& db, RollbackBreaker&) { deny_on(db, delete_row_denied); }, SQLITE_AUTH, "not authorized"},
    {"the delete's commit fails", Change::remove,
     [](Database& db, RollbackBreaker&) {
         // The trigger's orphan child row passes the deferred foreign key until COMMIT, so the
         // delete itself succeeds and only the commit fails. The extra tables are created outside
         // the change and stay afterwards, hence IF NOT EXISTS when the rename case runs the same
         // statement.
         exec_sql(
             db,
             std::string(deferred_orphan_tables) +
                 "CREATE TRIGGER fault AFTER DELETE ON collections BEGIN INSERT INTO child VALUES (7); END");
     },
     SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed"},
    {"the delete's commit is refused", Change::remove,
     [](Database& db, RollbackBreaker&) { sqlite3_commit_hook(db.handle(), refuse_commit, nullptr); },
     SQLITE_CONSTRAINT_COMMITHOOK, "constraint failed"},
    {"the delete fails and so does the first rollback", Change::remove,
     [](Database& db, RollbackBreaker& breaker) {
         exec_sql(db,
                  "CREATE TRIGGER fault BEFORE DELETE ON collections BEGIN SELECT RAISE(ABORT, 'kept'); END");
         // The statement trace, together with a progress handler called after every VM step (N =
         // 1), interrupts the first ROLLBACK that this failing delete causes.
         sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, spot_rollback, &breaker);
         sqlite3_progress_handler(db.handle(), 1, break_rollback, &breaker);
     },
     SQLITE_CONSTRAINT_TRIGGER, "kept"},
    {"the re-pointing raises", Change::rename,
     [](Database& db, RollbackBreaker&) {
         // Fails the statement that re-points credentials. Whatever happened to the collections
         // row must then be undone too.
         exec_sql(db, "CREATE TRIGGER fault BEFORE UPDATE OF collection ON credentials BEGIN "
                      "SELECT RAISE(ABORT, 'kept'); END");
     },
     SQLITE_CONSTRAINT_TRIGGER, "kept"},
    {"the re-pointing is not authorised", Change::rename,
     [](Database& db, RollbackBreaker&) { deny_on(db, repoint_denied); }, SQLITE_AUTH, "not authorized"},
    {"the rename's commit fails", Change::rename,
     [](Database& db, RollbackBreaker&) {
         exec_sql(db, std::string(deferred_orphan_tables) +
                          "CREATE TRIGGER fault AFTER UPDATE OF collection ON credentials BEGIN "
                          "INSERT INTO child VALUES (7); END");
     },
     SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed"},
    {"the rename's commit is refused", Change::rename,
     [](Database& db, RollbackBreaker&) { sqlite3_commit_hook(db.handle(), refuse_commit, nullptr); },
     SQLITE_CONSTRAINT_COMMITHOOK, "constraint failed"},
};

// Removes every kind of fault a case may install: the trigger named fault, the authorizer, the
// commit hook, the trace and the progress handler. The snapshot comparison and the next case then
// run without them.
void clear_faults(Database& db) {
    exec_sql(db, "DROP TRIGGER IF EXISTS fault");
    sqlite3_set_authorizer(db.handle(), nullptr, nullptr);
    sqlite3_commit_hook(db.handle(), nullptr, nullptr);
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
}

class CollectionGroups : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the directory and the clock exist before
    // open_vault uses them.
    testing::TempDir dir;
    testing::FixedClock clock{t0};
    Database db = testing::open_vault(dir);
    std::int64_t finanzas = 0;

    void SetUp() override {
        // .value() on each insert makes a failed setup throw rather than go on with rows missing.
        finanzas = insert_collection(db, "Finanzas", "red").value();
        insert_collection(db, "Otra", "blue").value();
        // B's collection differs from "Finanzas" only in case, and D has none. The tests expect
        // both left alone, so the name match is case-sensitive.
        for (const auto& [service, collection] : {std::pair<const char*, const char*>{"A", "Finanzas"},
                                                  {"B", "finanzas"},
                                                  {"C", "Otra"},
                                                  {"D", nullptr}}) {
            auto c = testing::credential(service);
            if (collection != nullptr) {
                c.collection = collection;
            }
            insert_credential(db, c).value();
        }
        clock.set(t0 + 50);
    }

    std::expected<void, DbError> apply(Change change) {
        // rename_collection gets the new name "Dinero" and, as its fourth argument, the
        // collection's current name.
        return change == Change::remove ? delete_collection(db, finanzas)
                                        : rename_collection(db, finanzas, "Dinero", "Finanzas");
    }

    // Every row of both tables, each ordered by id: the snapshot the failure tests compare before
    // and after a change.
    std::vector<std::string> tables() {
        auto rows = query_rows(db, "SELECT * FROM credentials ORDER BY id");
        for (auto& row : query_rows(db, "SELECT * FROM collections ORDER BY id")) {
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::vector<std::string> collections_of_credentials() {
        // quote() writes text in quotes and NULL bare, so a credential with no collection can't be
        // confused with one named NULL.
        return query_rows(db, "SELECT service || ':' || quote(collection) FROM credentials ORDER BY id");
    }
};

TEST_F(CollectionGroups, BothChangesLandTogether) {
    ASSERT_TRUE(rename_collection(db, finanzas, "Dinero", "Finanzas"));
    EXPECT_EQ(collections_of_credentials(),
              (std::vector<std::string>{"A:'Dinero'", "B:'finanzas'", "C:'Otra'", "D:NULL"}));
    // Deleting the collection keeps its credentials but sets their collection to NULL.
    ASSERT_TRUE(delete_collection(db, finanzas));
    EXPECT_EQ(collections_of_credentials(),
              (std::vector<std::string>{"A:NULL", "B:'finanzas'", "C:'Otra'", "D:NULL"}));
    EXPECT_EQ(query_rows(db, "SELECT name FROM collections"), (std::vector<std::string>{"Otra"}));
    // Nothing is left open or prepared.
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
}

TEST_F(CollectionGroups, AnyFailureLeavesBothTablesAsTheyWere) {
    const auto before = tables();
    RollbackBreaker breaker;
    for (const auto& c : failure_cases) {
        SCOPED_TRACE(c.name);
        c.arrange(db, breaker);
        auto result = apply(c.change);
        ASSERT_FALSE(result);
        // A null engine_error would mean the change reported not-found instead of the engine
        // failure.
        const EngineError* engine = result.error().engine_error();
        ASSERT_NE(engine, nullptr) << "NotFound";
        EXPECT_EQ(*engine, (EngineError{EngineFailure{c.code, c.message}}));
        clear_faults(db);
        EXPECT_EQ(tables(), before);
        // The connection is back outside any transaction, with nothing prepared.
        EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
        EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
    }
    // Confirms that the fifth case really interrupted a ROLLBACK, so the path that recovers from a
    // failed rollback ran.
    EXPECT_TRUE(breaker.broken);
    // And it goes on working: the same change now succeeds whole.
    ASSERT_TRUE(rename_collection(db, finanzas, "Dinero", "Finanzas"));
    EXPECT_EQ(query_value(db, "SELECT collection FROM credentials WHERE service = 'A'"), "Dinero");
}

TEST_F(CollectionGroups, AFailingFirstStatementOrAMissingRowChangesNothing) {
    const auto before = tables();
    // "Otra" already exists, so the rename fails on the UNIQUE name constraint with both tables
    // untouched.
    auto taken = rename_collection(db, finanzas, "Otra", "Finanzas");
    ASSERT_FALSE(taken);
    ASSERT_NE(taken.error().engine_error(), nullptr);
    EXPECT_EQ(
        *taken.error().engine_error(),
        (EngineError{EngineFailure{SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: collections.name"}}));
    // An id with no row gives DbError::not_found for both changes, neither an engine error nor a
    // silent success.
    EXPECT_EQ(delete_collection(db, finanzas + 100), std::unexpected(DbError::not_found()));
    EXPECT_EQ(rename_collection(db, finanzas + 100, "Dinero", "Finanzas"),
              std::unexpected(DbError::not_found()));
    EXPECT_EQ(tables(), before);
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
}

TEST_F(CollectionGroups, AnotherWriterHoldingTheFileIsWaitedForThenRefused) {
    const auto before = tables();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.file("vault.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // BEGIN IMMEDIATE takes the file's write lock at once, so every write from db has to wait for
    // it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db.handle(), 50); // the real 5 s only makes the test slow
    for (const Change change : {Change::remove, Change::rename}) {
        auto result = apply(change);
        ASSERT_FALSE(result);
        ASSERT_NE(result.error().engine_error(), nullptr);
        // After the 50 ms wait, both changes report SQLITE_BUSY.
        EXPECT_EQ(*result.error().engine_error(),
                  (EngineError{EngineFailure{SQLITE_BUSY, "database is locked"}}));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(tables(), before);
    // Once the other connection rolls back and closes, the same delete goes through.
    EXPECT_TRUE(delete_collection(db, finanzas));
}

} // namespace
} // namespace brindlex::database
