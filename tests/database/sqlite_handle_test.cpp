/*
 * Tests the layer over the engine's C interface. It covers preparing statements and classifying
 * their errors, binding values with a parameter-count check, executing single statements and
 * batches, building engine failures from a result code, and moving ownership of connection and
 * statement handles. Each fixture test opens a fresh vault in a temporary directory; the last test
 * uses a bare in-memory connection instead.
 */
#include "database/sqlite_handle.hpp"
#include "database_fixture.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace brindlex::database {
namespace {

using testing::exec_sql;
using testing::query_rows;
using testing::query_value;

class SqliteHandle : public ::testing::Test {
protected:
    testing::TempDir dir;
    Database db = testing::open_vault(dir);
};

struct PrepareFailureCase {
    const char* sql;
    EngineError expected;
};

TEST_F(SqliteHandle, PrepareTellsTextErrorsByTheirOffset) {
    // StatementTextError holds the engine's message, the SQL text and a byte offset. "SELEC" sits
    // at 0; "nope" and "'abc" sit at 7, just after "SELECT ".
    const PrepareFailureCase cases[] = {
        {"SELEC 1", EngineError{StatementTextError{"near \"SELEC\": syntax error", "SELEC 1", 0}}},
        {"SELECT nope FROM credentials",
         EngineError{StatementTextError{"no such column: nope", "SELECT nope FROM credentials", 7}}},
        {"SELECT 'abc", EngineError{StatementTextError{"unrecognized token: \"'abc\"", "SELECT 'abc", 7}}},
        // The engine gives no offset for these: they stay engine failures with the engine's message.
        {"SELECT * FROM nowhere", EngineError{EngineFailure{SQLITE_ERROR, "no such table: nowhere"}}},
        {"SELECT * FROM credentials WHERE", EngineError{EngineFailure{SQLITE_ERROR, "incomplete input"}}},
        {"   ", EngineError{EngineFailure{SQLITE_MISUSE, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto statement = prepare(db.handle(), c.sql);
        ASSERT_FALSE(statement);
        EXPECT_EQ(statement.error(), c.expected) << engine_error_debug_text(statement.error());
    }
}

TEST_F(SqliteHandle, BindChecksTheParameterCount) {
    struct Case {
        std::vector<BindValue> values;
        bool ok;
    };
    // "SELECT ?1, ?2" takes exactly two values. Both zero or one and three are rejected, with the
    // supplied count first and 2 second.
    const Case cases[] = {
        {{}, false},
        {{std::int64_t{1}}, false},
        {{std::int64_t{1}, std::string_view("x")}, true},
        {{std::int64_t{1}, std::string_view("x"), nullptr}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        auto statement = prepare(db.handle(), "SELECT ?1, ?2");
        ASSERT_TRUE(statement);
        auto bound = bind_all(*statement, c.values);
        EXPECT_EQ(bound.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(bound.error(), (EngineError{WrongParameterCount{c.values.size(), 2}}));
        }
    }
}

TEST_F(SqliteHandle, BoundValuesKeepTheirKind) {
    exec_sql(db, "CREATE TABLE t (v)");
    // The default view is bound too, and per the expected rows it is stored as empty text, not
    // NULL.
    const std::string_view default_view; // may carry a null pointer
    const BindValue cases[] = {nullptr,
                               std::int64_t{-9223372036854775807 - 1},
                               std::string_view(""),
                               default_view,
                               std::string_view("a\0b", 3),
                               optional_text(std::nullopt),
                               optional_text(std::string_view("")),
                               flag(true),
                               flag(false)};
    for (const auto& value : cases) {
        auto statement = prepare(db.handle(), "INSERT INTO t (v) VALUES (?1)");
        ASSERT_TRUE(statement);
        // A one-element span binds only ?1.
        ASSERT_TRUE(bind_all(*statement, std::span(&value, 1)));
        auto changed = execute(*statement);
        ASSERT_TRUE(changed);
        EXPECT_EQ(*changed, 1);
    }
    // length(CAST(v AS BLOB)) counts stored bytes. The embedded NUL keeps all three bytes,
    // although quote() prints only 'a'. The smallest integer prints in 20 characters. The optional
    // and flag helpers store NULL, text or the integers 1 and 0.
    EXPECT_EQ(query_rows(db, "SELECT typeof(v), length(CAST(v AS BLOB)), quote(v) FROM t ORDER BY rowid"),
              (std::vector<std::string>{"null|NULL|NULL", "integer|20|-9223372036854775808", "text|0|''",
                                        "text|0|''", "text|3|'a'", "null|NULL|NULL", "text|0|''",
                                        "integer|1|1", "integer|1|0"}));
}

TEST_F(SqliteHandle, ExecuteCountsChangedRowsAndReportsStepFailures) {
    // Only 2 and 3 match the WHERE clause, so execute reports two changed rows.
    exec_sql(db, "CREATE TABLE t (v UNIQUE); INSERT INTO t VALUES (1), (2), (3)");
    auto update = prepare(db.handle(), "UPDATE t SET v = v + 10 WHERE v >= 2");
    ASSERT_TRUE(update);
    EXPECT_EQ(execute(*update), 2);

    // Inserting 1 again violates UNIQUE. The failure carries the extended code
    // SQLITE_CONSTRAINT_UNIQUE and the engine's message.
    auto clash = prepare(db.handle(), "INSERT INTO t VALUES (1)");
    ASSERT_TRUE(clash);
    auto failed = execute(*clash);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(),
              (EngineError{EngineFailure{SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.v"}}));
}

TEST_F(SqliteHandle, BatchStopsAtTheFirstFailingStatement) {
    // Table a is created and SELECT 1 runs; the insert into a missing table stops the batch, so b
    // is never created.
    auto done = execute_batch(db.handle(), "CREATE TABLE a (x); SELECT 1; INSERT INTO nowhere VALUES (1); "
                                           "CREATE TABLE b (x);");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), (EngineError{EngineFailure{SQLITE_ERROR, "no such table: nowhere"}}));
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM sqlite_master WHERE name = 'a'"), "1");
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM sqlite_master WHERE name = 'b'"), "0");

    // Empty text, or a batch ending in only a comment, succeeds.
    EXPECT_TRUE(execute_batch(db.handle(), ""));
    EXPECT_TRUE(execute_batch(db.handle(), "CREATE TABLE c (x); -- trailing comment\n"));
}

TEST_F(SqliteHandle, EngineFailureTakesTheMessageOnlyWhenItBelongsToTheCode) {
    // With no connection there is no message to take.
    EXPECT_EQ(engine_failure(nullptr, SQLITE_NOMEM),
              (EngineError{EngineFailure{SQLITE_NOMEM, std::nullopt}}));
    ASSERT_FALSE(prepare(db.handle(), "SELECT * FROM nowhere"));
    // The connection's last error is SQLITE_ERROR; its message says nothing about a busy file.
    EXPECT_EQ(engine_failure(db.handle(), SQLITE_BUSY),
              (EngineError{EngineFailure{SQLITE_BUSY, std::nullopt}}));
    // The code matches the connection's last error, so its message is kept.
    EXPECT_EQ(engine_failure(db.handle(), SQLITE_ERROR),
              (EngineError{EngineFailure{SQLITE_ERROR, "no such table: nowhere"}}));
}

TEST(SqliteHandles, MoveTransfersOwnership) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // Moving a connection leaves the source holding null, so only one object owns and closes the
    // handle.
    Connection first(raw);
    Connection second(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), raw);
    // Move assignment into a default-built connection transfers the handle the same way.
    Connection third;
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);

    auto statement = prepare(third.get(), "SELECT 1");
    ASSERT_TRUE(statement);
    // The moved statement keeps the connection it was prepared on, and the moved-from one holds
    // null.
    Statement moved = std::move(*statement);
    EXPECT_EQ(statement->get(), nullptr);
    EXPECT_EQ(moved.connection(), raw);
}

} // namespace
} // namespace brindlex::database
