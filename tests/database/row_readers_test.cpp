/*
 * Tests the row readers that turn one result column into an integer, text, optional text or flag,
 * and the list and load functions built on them. The fixture creates the vault tables with no
 * declared column types before it opens the vault, so each inserted value keeps its storage class
 * and reaches the readers unchanged. Single-column cases select one expression as column v and
 * read it through read_as. Record cases insert rows and expect one bad column to fail the whole
 * list, naming the first offending column's index, name and storage class. Later tests cover
 * parameter counts, single-row reads and failures met while stepping.
 */
#include "database/operations.hpp"
#include "database/row_readers.hpp"
#include "database/statement_texts.hpp"
#include "database_fixture.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <variant>
#include <vector>

namespace brindlex::database {
namespace {

using testing::exec_sql;

// The engine's column affinity turns the text '1' into an integer in a BOOLEAN or INTEGER column
// and a number into text in a TEXT column. Files written by other programs need not declare the
// columns that way, so these tests read from tables with the same column names and no declared
// types, where every value keeps the storage class it was written with.
bool create_typeless_tables(const testing::TempDir& dir) {
    // Opens the vault file directly with the engine so the typeless tables already exist when the
    // fixture's open_vault runs on the same file.
    sqlite3* raw = nullptr;
    bool ok =
        sqlite3_open(dir.file("vault.db").c_str(), &raw) == SQLITE_OK &&
        sqlite3_exec(raw,
                     "CREATE TABLE master_config (id PRIMARY KEY, salt, iv, master_password_hash, "
                     "otp_secret_encrypted, otp_backup_codes, created_at, updated_at);"
                     "CREATE TABLE credentials (id INTEGER PRIMARY KEY, service UNIQUE, username_encrypted, "
                     "password_encrypted, url_encrypted, notes_encrypted, favorite, collection, created_at, "
                     "updated_at);"
                     "CREATE TABLE collections (id INTEGER PRIMARY KEY, name UNIQUE, color, created_at);",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closes even when the open failed, because the engine can hand back a handle on failure;
    // closing a null handle does nothing.
    sqlite3_close(raw);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(ok);
    return ok;
}

// Members initialise in declaration order: the temporary directory, then the typeless tables, then
// the vault connection. Moving db above typeless would open the vault before the tables exist.
class RowReaders : public ::testing::Test {
protected:
    testing::TempDir dir;
    // Kept only so create_typeless_tables runs at this point in the initialisation order.
    bool typeless = create_typeless_tables(dir);
    Database db = testing::open_vault(dir);

    // Prepares and steps `sql` onto its first row.
    Statement row(const std::string& sql) {
        // Each call prepares a fresh statement, so every case starts on its own first row.
        auto statement = prepare(db.handle(), sql);
        EXPECT_TRUE(statement) << sql;
        // A failed prepare has already recorded a failure; an empty Statement is returned instead
        // of stepping nothing.
        if (!statement) {
            return Statement{};
        }
        // Stepping to SQLITE_ROW makes column 0 readable for read_as.
        EXPECT_EQ(sqlite3_step(statement->get()), SQLITE_ROW) << sql;
        return std::move(*statement);
    }

    void insert_row(const std::string& values) {
        // The values are pasted into the SQL text, so callers can pass any SQL expression: NULL,
        // X'..' blobs or CAST(...). They must list all ten columns in the order written here.
        exec_sql(
            db,
            "INSERT INTO credentials (id, service, username_encrypted, password_encrypted, url_encrypted, "
            "notes_encrypted, favorite, collection, created_at, updated_at) VALUES (" +
                values + ")");
    }

    // Lists the credentials and expects the whole list to fail with `expected`.
    void expect_list_fails(const EngineError& expected) {
        auto listed = list_credentials(db);
        // The streamed message is only evaluated when the assertion fails, which means listed
        // holds rows, so dereferencing it is valid there.
        ASSERT_FALSE(listed) << "listed " << listed->size() << " rows";
        // engine_error() gives a pointer that is null when the error is not an engine error, so it
        // is checked before being dereferenced.
        ASSERT_NE(listed.error().engine_error(), nullptr);
        EXPECT_EQ(*listed.error().engine_error(), expected)
            << engine_error_debug_text(*listed.error().engine_error());
        // sqlite3_next_stmt(db, nullptr) is null only when the connection has no prepared
        // statements left, so this checks that the failed list released its statement.
        EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
    }
};

// Picks which reader read_as calls. Its numeric value (0 to 3, in this order) is what the scoped
// trace prints.
enum class Kind { Integer, Text, OptionalText, Flag };

// What a read gives: a value (as text for comparison), "absent", or an error.
using Outcome = std::variant<std::string, EngineError>;

// The text kinds fill a field in place, as the row readers fill a record; the field starts out with
// an earlier row's value, which must not show through.
template <class Field, class Read>
std::expected<Field, EngineError> read_in_place(Read read, const Statement& statement) {
    // For the optional kind this seeds an engaged optional, so the NULL case expecting "absent"
    // only passes if the reader clears the field.
    Field field = Field("earlier row");
    // The readers write into field and return an expected that carries only success or an error.
    if (auto read_ok = read(statement, 0, field); !read_ok) {
        return std::unexpected(std::move(read_ok.error()));
    }
    return field;
}

// Turns a read into comparable text. Integers print in decimal, text in single quotes (so empty
// text is "''" and differs from "absent"), flags as true or false; errors pass through as the
// EngineError itself.
Outcome read_as(Kind kind, const Statement& statement) {
    const auto outcome = [](auto result, auto show) -> Outcome {
        if (!result) {
            return result.error();
        }
        return show(*result);
    };
    switch (kind) {
    case Kind::Integer:
        return outcome(read_integer(statement, 0), [](std::int64_t v) { return std::to_string(v); });
    case Kind::Text:
        return outcome(read_in_place<std::string>(read_text_into, statement),
                       [](const std::string& v) { return "'" + v + "'"; });
    case Kind::OptionalText:
        return outcome(
            read_in_place<std::optional<std::string>>(read_optional_text_into, statement),
            [](const std::optional<std::string>& v) { return v ? "'" + *v + "'" : std::string("absent"); });
    case Kind::Flag:
        return outcome(read_flag(statement, 0), [](bool v) { return std::string(v ? "true" : "false"); });
    }
    // Only reached for a Kind value outside the four enumerators.
    return std::string();
}

// Builds the type error expected for column 0, which row() always names v.
EngineError wrong(StorageClass found) {
    return EngineError{InvalidColumnType{0, "v", found}};
}

struct ColumnCase {
    const char* value; // SQL expression
    Kind kind;
    Outcome expected;
};

TEST_F(RowReaders, EachKindAcceptsOnlyItsStorageClasses) {
    // Only INTEGER feeds the integer and flag readers, and only TEXT feeds the text readers. Whole
    // reals such as 4.0 or 1.0 and numeric text such as '42' or '1' are still rejected. Any
    // non-zero integer, including 2 and -1, reads as true. The smallest 64-bit value reads back
    // exactly.
    const ColumnCase cases[] = {
        {"42", Kind::Integer, std::string("42")},
        {"-9223372036854775808", Kind::Integer, std::string("-9223372036854775808")},
        {"4.0", Kind::Integer, wrong(StorageClass::Real)},
        {"'42'", Kind::Integer, wrong(StorageClass::Text)},
        {"NULL", Kind::Integer, wrong(StorageClass::Null)},
        {"X'2A'", Kind::Integer, wrong(StorageClass::Blob)},

        {"'ñandú'", Kind::Text, std::string("'ñandú'")},
        {"''", Kind::Text, std::string("''")},
        {"NULL", Kind::Text, wrong(StorageClass::Null)},
        {"7", Kind::Text, wrong(StorageClass::Integer)},
        {"7.5", Kind::Text, wrong(StorageClass::Real)},
        {"X'41'", Kind::Text, wrong(StorageClass::Blob)},
        {"CAST(X'41FF42' AS TEXT)", Kind::Text,
         EngineError{ConversionError{0, StorageClass::Text, "invalid UTF-8 lead byte 0xFF at byte 1"}}},

        {"NULL", Kind::OptionalText, std::string("absent")},
        {"''", Kind::OptionalText, std::string("''")},
        {"'x'", Kind::OptionalText, std::string("'x'")},
        {"7", Kind::OptionalText, wrong(StorageClass::Integer)},
        {"X''", Kind::OptionalText, wrong(StorageClass::Blob)},
        {"CAST(X'E282' AS TEXT)", Kind::OptionalText,
         EngineError{ConversionError{0, StorageClass::Text, "incomplete UTF-8 sequence at byte 0"}}},

        {"0", Kind::Flag, std::string("false")},
        {"1", Kind::Flag, std::string("true")},
        {"2", Kind::Flag, std::string("true")},
        {"-1", Kind::Flag, std::string("true")},
        {"'1'", Kind::Flag, wrong(StorageClass::Text)},
        {"1.0", Kind::Flag, wrong(StorageClass::Real)},
        {"NULL", Kind::Flag, wrong(StorageClass::Null)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " as kind " + std::to_string(static_cast<int>(c.kind)));
        // For example "'x'" becomes SELECT 'x' AS v, one row with one column.
        const Statement statement = row(std::string("SELECT ") + c.value + " AS v");
        EXPECT_EQ(read_as(c.kind, statement), c.expected);
    }
}

TEST_F(RowReaders, CredentialRowFieldsAndOptionalColumns) {
    // Row 1 stores NULL in the optional columns and 0 as favorite; they should read as nullopt and
    // false.
    insert_row("1, 'A', 'u', 'p', NULL, NULL, 0, NULL, 10, 11");
    // Row 2 stores empty text, which must stay "" rather than becoming absent, and favorite 2 must
    // read as true.
    insert_row("2, 'B', 'u', 'p', '', '', 2, '', 20, 21");
    auto listed = list_credentials(db);
    ASSERT_TRUE(listed) << db_error_text(listed.error());
    // Each record lists its fields in the table's column order: id, service, the four encrypted
    // fields, favorite, collection, created_at, updated_at.
    EXPECT_EQ(*listed, (std::vector<CredentialEncrypted>{
                           {1, "A", "u", "p", std::nullopt, std::nullopt, false, std::nullopt, 10, 11},
                           {2, "B", "u", "p", "", "", true, "", 20, 21},
                       }));
}

struct BadRowCase {
    const char* name;
    const char* values;
    EngineError expected;
};

TEST_F(RowReaders, ABadCredentialRowFailsTheWholeList) {
    // Indexes count columns from 0 in the insert order, so favorite is 6, collection 7, created_at
    // 8 and updated_at 9. In the typeless table, '1' stays text and 1.5 stays real.
    const BadRowCase cases[] = {
        {"favorite as the text 1", "2, 'B', 'u', 'p', NULL, NULL, '1', NULL, 1, 1",
         EngineError{InvalidColumnType{6, "favorite", StorageClass::Text}}},
        {"created_at as a Real", "2, 'B', 'u', 'p', NULL, NULL, 0, NULL, 1.5, 1",
         EngineError{InvalidColumnType{8, "created_at", StorageClass::Real}}},
        {"updated_at as text", "2, 'B', 'u', 'p', NULL, NULL, 0, NULL, 1, '1'",
         EngineError{InvalidColumnType{9, "updated_at", StorageClass::Text}}},
        {"service as a number", "2, 5, 'u', 'p', NULL, NULL, 0, NULL, 1, 1",
         EngineError{InvalidColumnType{1, "service", StorageClass::Integer}}},
        {"url as a blob", "2, 'B', 'u', 'p', X'00', NULL, 0, NULL, 1, 1",
         EngineError{InvalidColumnType{4, "url_encrypted", StorageClass::Blob}}},
        {"collection as a number", "2, 'B', 'u', 'p', NULL, NULL, 0, 3, 1, 1",
         EngineError{InvalidColumnType{7, "collection", StorageClass::Integer}}},
        {"invalid UTF-8 in the user name", "2, 'B', CAST(X'C328' AS TEXT), 'p', NULL, NULL, 0, NULL, 1, 1",
         EngineError{ConversionError{2, StorageClass::Text, "invalid UTF-8 sequence at byte 0"}}},
        {"invalid UTF-8 in the notes", "2, 'B', 'u', 'p', NULL, CAST(X'61ED' AS TEXT), 0, NULL, 1, 1",
         EngineError{ConversionError{5, StorageClass::Text, "incomplete UTF-8 sequence at byte 1"}}},
        // The first column that does not fit is the one reported.
        {"two bad columns", "2, 'B', 'u', 'p', NULL, NULL, 'x', NULL, 1.5, 1",
         EngineError{InvalidColumnType{6, "favorite", StorageClass::Text}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the table lets each case reuse ids 1 to 3 and services A to C without breaking
        // the primary key or the UNIQUE service.
        exec_sql(db, "DELETE FROM credentials");
        // Good rows before and after the bad one: none of them is returned.
        insert_row("1, 'A', 'u', 'p', NULL, NULL, 0, NULL, 1, 1");
        insert_row(c.values);
        insert_row("3, 'C', 'u', 'p', NULL, NULL, 1, NULL, 1, 1");
        expect_list_fails(c.expected);
    }
}

TEST_F(RowReaders, FavoriteTwoReadsTrueInTheList) {
    // The whole list path must keep the reader's rule that any non-zero favorite is true, not only
    // 1.
    insert_row("1, 'A', 'u', 'p', NULL, NULL, 2, NULL, 1, 1");
    auto listed = list_credentials(db);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->front().favorite);
}

TEST_F(RowReaders, ConversionErrorText) {
    // Both rows hold a bad password_encrypted value, column index 3.
    insert_row("1, 'A', 'u', CAST(X'F0908080' AS TEXT), NULL, NULL, 0, NULL, 1, 1");
    insert_row("2, 'B', 'u', CAST(X'F4908080' AS TEXT), NULL, NULL, 0, NULL, 1, 1");
    auto listed = list_credentials(db);
    ASSERT_FALSE(listed);
    // Shows the full rendered text: the fixed prefix, the storage class, the column index and the
    // reader's detail.
    EXPECT_EQ(db_error_text(listed.error()), "Error de base de datos: Conversion error from type Text at "
                                             "index: 3, invalid UTF-8 sequence at byte 0");
}

TEST_F(RowReaders, ANullColourMakesTheCollectionsUnlistable) {
    // Colour is required text: the one NULL in row B fails the whole list with index 2 and name
    // color, even though rows A and C are good.
    exec_sql(db, "INSERT INTO collections (name, color, created_at) VALUES ('A', 'red', 1), ('B', NULL, 1), "
                 "('C', 'blue', 1)");
    auto listed = list_collections(db);
    ASSERT_FALSE(listed);
    EXPECT_EQ(db_error_text(listed.error()),
              "Error de base de datos: Invalid column type Null at index: 2, name: color");
}

TEST_F(RowReaders, ABadCollectionRowFailsTheWholeList) {
    // Collection columns count with id at 0, so name is 1, color 2 and created_at 3. Each case
    // supplies only name, color and created_at.
    const BadRowCase cases[] = {
        {"created_at as a Real", "'B', 'x', 2.5",
         EngineError{InvalidColumnType{3, "created_at", StorageClass::Real}}},
        {"name as a number", "7, 'x', 2", EngineError{InvalidColumnType{1, "name", StorageClass::Integer}}},
        {"colour not UTF-8", "'B', CAST(X'FE' AS TEXT), 2",
         EngineError{ConversionError{2, StorageClass::Text, "invalid UTF-8 lead byte 0xFE at byte 0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec_sql(db, "DELETE FROM collections");
        // Good rows sort-named 'A' and '~' go around the bad one. Deleting first keeps the UNIQUE
        // name from clashing between cases.
        exec_sql(db, "INSERT INTO collections (name, color, created_at) VALUES ('A', 'red', 1)");
        exec_sql(db,
                 std::string("INSERT INTO collections (name, color, created_at) VALUES (") + c.values + ")");
        exec_sql(db, "INSERT INTO collections (name, color, created_at) VALUES ('~', 'red', 1)");
        auto listed = list_collections(db);
        ASSERT_FALSE(listed);
        ASSERT_NE(listed.error().engine_error(), nullptr);
        EXPECT_EQ(*listed.error().engine_error(), c.expected);
    }
}

TEST_F(RowReaders, MasterConfigRowKinds) {
    // Every column holds text except created_at, which holds the text '5', and updated_at; the
    // empty iv is valid text.
    exec_sql(db, "INSERT INTO master_config VALUES (1, 'S', '', 'H', 'O', 'B', '5', 5)");
    auto loaded = load_master_config(db);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(*loaded.error().engine_error(),
              (EngineError{InvalidColumnType{6, "created_at", StorageClass::Text}}));

    // Fixing created_at and breaking otp_backup_codes moves the reported column to index 5.
    exec_sql(db, "UPDATE master_config SET created_at = 5, otp_backup_codes = 9");
    loaded = load_master_config(db);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(*loaded.error().engine_error(),
              (EngineError{InvalidColumnType{5, "otp_backup_codes", StorageClass::Integer}}));

    // With every column of the right class, the load succeeds and keeps the empty iv as "".
    exec_sql(db, "UPDATE master_config SET otp_backup_codes = '[]'");
    loaded = load_master_config(db);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (MasterConfig{1, "S", "", "H", "O", "[]", 5, 5}));
}

TEST_F(RowReaders, ReadersRequireTheirParameterCount) {
    // WrongParameterCount holds the count the reader supplies, then the count the statement
    // declares. Favorite supplies one id, so a statement with none gives {1, 0}. The other readers
    // supply none, so one parameter gives {0, 1}.
    struct Case {
        const char* name;
        const char* sql;
        std::function<std::optional<EngineError>(Statement&)> read;
        EngineError expected;
    };
    // Reduces each reader's differently typed result to an optional error, so all cases fit one
    // std::function.
    const auto error_of = [](auto result) -> std::optional<EngineError> {
        if (result) {
            return std::nullopt;
        }
        return result.error();
    };
    const Case cases[] = {
        {"master config with a parameter",
         "SELECT id, salt, iv, master_password_hash, otp_secret_encrypted, "
         "otp_backup_codes, created_at, updated_at FROM master_config WHERE id = ?1",
         [&](Statement& s) { return error_of(map_master_config_row(s)); },
         EngineError{WrongParameterCount{0, 1}}},
        {"favorite without a parameter", "SELECT favorite FROM credentials WHERE id = 1",
         [&](Statement& s) { return error_of(map_favorite_row(s, 1)); },
         EngineError{WrongParameterCount{1, 0}}},
        {"favorite with two parameters", "SELECT favorite FROM credentials WHERE id = ?1 AND ?2",
         [&](Statement& s) { return error_of(map_favorite_row(s, 1)); },
         EngineError{WrongParameterCount{1, 2}}},
        {"credentials with a parameter", "SELECT * FROM credentials WHERE id = ?1",
         [&](Statement& s) { return error_of(collect_credentials(s)); },
         EngineError{WrongParameterCount{0, 1}}},
        {"collections with a parameter", "SELECT * FROM collections WHERE id > ?1 AND id < ?2",
         [&](Statement& s) { return error_of(collect_collections(s)); },
         EngineError{WrongParameterCount{0, 2}}},
    };
    // The statements are prepared but never stepped; the count check must fail before any row is
    // read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto statement = prepare(db.handle(), c.sql);
        ASSERT_TRUE(statement);
        EXPECT_EQ(c.read(*statement), c.expected);
    }
}

TEST_F(RowReaders, SingleRowReadsTakeTheFirstRowOrReportNone) {
    auto none = prepare(db.handle(), sql::read_favorite);
    ASSERT_TRUE(none);
    // read_favorite on an empty credentials table has no row to map, so the result is NoRow rather
    // than a value.
    EXPECT_EQ(map_favorite_row(*none, 1), (std::unexpected(EngineError{NoRow{}})));

    insert_row("1, 'A', 'u', 'p', NULL, NULL, 5, NULL, 1, 1");
    insert_row("2, 'B', 'u', 'p', NULL, NULL, 0, NULL, 1, 1");
    // Both rows match id >= 1; only the first in id order, favorite 5, is taken and reads true.
    auto any = prepare(db.handle(), "SELECT favorite FROM credentials WHERE id >= ?1 ORDER BY id");
    ASSERT_TRUE(any);
    EXPECT_EQ(map_favorite_row(*any, 1), true);
    // The statement was reset: it can run again.
    EXPECT_EQ(map_favorite_row(*any, 2), false);
}

TEST_F(RowReaders, StepFailuresFailTheList) {
    insert_row("1, 'A', 'u', 'p', NULL, NULL, 0, NULL, 1, 1");
    // A function that fails on the second row stands in for a damaged page met while stepping.
    auto statement =
        prepare(db.handle(), "SELECT id, service, username_encrypted, password_encrypted, url_encrypted, "
                             "notes_encrypted, favorite, collection, created_at, updated_at FROM "
                             "credentials UNION ALL SELECT abs(-9223372036854775807 - 1), 1, 1, 1, 1, 1, "
                             "1, 1, 1, 1");
    ASSERT_TRUE(statement);
    auto listed = collect_credentials(*statement);
    ASSERT_FALSE(listed);
    // The step failure surfaces as an engine failure with the engine's code and message, not as a
    // column type error.
    EXPECT_EQ(listed.error(), (EngineError{EngineFailure{SQLITE_ERROR, "integer overflow"}}));
}

} // namespace
} // namespace brindlex::database
