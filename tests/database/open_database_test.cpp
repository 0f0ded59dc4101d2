#include "database/database.hpp"
#include "database/operations.hpp"
#include "database_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <vector>

namespace brindlex::database {
namespace {

using testing::exec_sql;
using testing::open_vault;
using testing::query_rows;
using testing::query_value;
using testing::TempDir;

struct ColumnCase {
    const char* table;
    // PRAGMA table_info rows: cid|name|type|notnull|dflt_value|pk
    std::vector<std::string> columns;
};

TEST(OpenDatabase, NewFileGetsEveryTableAndColumnAsDeclared) {
    const TempDir dir;
    ASSERT_FALSE(std::filesystem::exists(dir.file("vault.db")));
    Database db = open_vault(dir);
    EXPECT_TRUE(std::filesystem::exists(dir.file("vault.db")));

    const ColumnCase cases[] = {
        {"master_config",
         {"0|id|INTEGER|0|NULL|1", "1|salt|TEXT|1|NULL|0", "2|iv|TEXT|1|NULL|0",
          "3|master_password_hash|TEXT|1|NULL|0", "4|otp_secret_encrypted|TEXT|1|NULL|0",
          "5|otp_backup_codes|TEXT|1|NULL|0", "6|created_at|INTEGER|1|NULL|0",
          "7|updated_at|INTEGER|1|NULL|0"}},
        {"credentials",
         {"0|id|INTEGER|0|NULL|1", "1|service|TEXT|1|NULL|0", "2|username_encrypted|TEXT|1|NULL|0",
          "3|password_encrypted|TEXT|1|NULL|0", "4|url_encrypted|TEXT|0|NULL|0",
          "5|notes_encrypted|TEXT|0|NULL|0", "6|favorite|BOOLEAN|1|0|0", "7|collection|TEXT|0|NULL|0",
          "8|created_at|INTEGER|1|NULL|0", "9|updated_at|INTEGER|1|NULL|0"}},
        {"audit_log",
         {"0|id|INTEGER|0|NULL|1", "1|action|TEXT|1|NULL|0", "2|service_name|TEXT|0|NULL|0",
          "3|success|BOOLEAN|1|NULL|0", "4|error_message|TEXT|0|NULL|0", "5|created_at|INTEGER|1|NULL|0"}},
        {"collections",
         {"0|id|INTEGER|0|NULL|1", "1|name|TEXT|1|NULL|0", "2|color|TEXT|0|'blue'|0",
          "3|created_at|INTEGER|1|NULL|0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(query_rows(db, std::string("PRAGMA table_info(") + c.table + ")"), c.columns);
        EXPECT_EQ(query_value(db, std::string("SELECT count(*) FROM ") + c.table), "0");
    }

    // The schema objects in creation order: unique indexes implied by UNIQUE, then our two indexes.
    EXPECT_EQ(
        query_rows(db, "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                       "ORDER BY rowid"),
        (std::vector<std::string>{"table|master_config|master_config", "table|credentials|credentials",
                                  "table|audit_log|audit_log", "index|idx_credentials_service|credentials",
                                  "index|idx_audit_action|audit_log", "table|collections|collections"}));
    EXPECT_EQ(query_rows(db, "PRAGMA index_info(idx_credentials_service)"),
              (std::vector<std::string>{"0|1|service"}));
    EXPECT_EQ(query_rows(db, "PRAGMA index_info(idx_audit_action)"),
              (std::vector<std::string>{"0|1|action"}));
}

TEST(OpenDatabase, ConnectionSettingsAfterOpen) {
    const TempDir dir;
    Database db = open_vault(dir);
    EXPECT_EQ(query_value(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query_value(db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(query_value(db, "PRAGMA busy_timeout"), "5000");
    // Opened without the connection's own mutex: the caller serialises all use.
    EXPECT_EQ(sqlite3_db_mutex(db.handle()), nullptr);
    EXPECT_EQ(sqlite3_db_readonly(db.handle(), "main"), 0);
}

TEST(OpenDatabase, WalModeIsRecordedInTheFile) {
    const TempDir dir;
    { Database db = open_vault(dir); }
    // A plain connection, without our pragmas, still finds the file in WAL mode.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.file("vault.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(query_rows(raw, "PRAGMA journal_mode"), (std::vector<std::string>{"wal"}));
    sqlite3_close(raw);
}

TEST(OpenDatabase, FileNamesMayBeUris) {
    const TempDir dir;
    const std::string path = dir.file("vault.db").string();
    {
        auto db = open_database("file:" + path);
        ASSERT_TRUE(db) << db_init_error_debug_text(db.error());
        exec_sql(*db, "INSERT INTO collections (name, color, created_at) VALUES ('Banco', 'red', 1)");
    }
    Database db = open_vault(dir);
    EXPECT_EQ(query_value(db, "SELECT name FROM collections"), "Banco");
}

TEST(OpenDatabase, ReopenChangesNoRowAndNoTable) {
    const TempDir dir;
    const std::string schema_query = "SELECT type, name, sql FROM sqlite_master ORDER BY name";
    const std::string rows_query = "SELECT * FROM credentials";
    std::vector<std::string> schema_before;
    std::vector<std::string> rows_before;
    {
        Database db = open_vault(dir);
        ASSERT_TRUE(insert_credential(db, testing::credential("Banco")));
        ASSERT_TRUE(insert_collection(db, "Trabajo", "green"));
        schema_before = query_rows(db, schema_query);
        rows_before = query_rows(db, rows_query);
    }
    for (int reopen = 0; reopen < 2; ++reopen) {
        Database db = open_vault(dir);
        EXPECT_EQ(query_rows(db, schema_query), schema_before);
        EXPECT_EQ(query_rows(db, rows_query), rows_before);
        EXPECT_EQ(query_rows(db, "SELECT name, color FROM collections"),
                  (std::vector<std::string>{"Trabajo|green"}));
    }
}

TEST(OpenDatabase, ExistingTablesAreKeptAsTheyAre) {
    const TempDir dir;
    {
        // A vault written by an older program: credentials lacks the favorite column.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file("vault.db").c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(raw,
                         "CREATE TABLE credentials (id INTEGER PRIMARY KEY AUTOINCREMENT, service TEXT "
                         "NOT NULL UNIQUE, username_encrypted TEXT NOT NULL, password_encrypted TEXT NOT "
                         "NULL, url_encrypted TEXT, notes_encrypted TEXT, collection TEXT, created_at "
                         "INTEGER NOT NULL, updated_at INTEGER NOT NULL)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
    }
    Database db = open_vault(dir);
    EXPECT_EQ(query_rows(db, "PRAGMA table_info(credentials)").size(), 9u);
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM sqlite_master WHERE name = 'collections'"), "1");

    // The statement that names the missing column fails when it is prepared.
    auto listed = list_credentials(db);
    ASSERT_FALSE(listed);
    const EngineError* engine = listed.error().engine_error();
    ASSERT_NE(engine, nullptr);
    const auto* text_error = engine->as<StatementTextError>();
    ASSERT_NE(text_error, nullptr) << engine_error_debug_text(*engine);
    EXPECT_EQ(text_error->message, "no such column: favorite");
    EXPECT_GE(text_error->offset, 0);
    EXPECT_EQ(db_error_text(listed.error()), "Error de base de datos: no such column: favorite in " +
                                                 std::string(text_error->statement) + " at offset " +
                                                 std::to_string(text_error->offset));
}

TEST(OpenDatabase, CollectionNamesAreNotTiedToCollectionRows) {
    const TempDir dir;
    Database db = open_vault(dir);
    auto c = testing::credential("Banco");
    c.collection = "Sin fila";
    EXPECT_TRUE(insert_credential(db, c));
    EXPECT_EQ(query_value(db, "SELECT collection FROM credentials"), "Sin fila");
}

TEST(OpenDatabase, MasterConfigHoldsOnlyRowOne) {
    const TempDir dir;
    Database db = open_vault(dir);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db.handle(), "INSERT INTO master_config VALUES (2, 's', '', 'h', 'o', 'b', 1, 1)",
                           nullptr, nullptr, &message),
              SQLITE_CONSTRAINT_CHECK);
    EXPECT_STREQ(message, "CHECK constraint failed: id = 1");
    sqlite3_free(message);
}

struct OpenFailureCase {
    const char* name;
    // Writes whatever should be at the path before opening; returns the path to open.
    std::string (*prepare)(const TempDir& dir);
    int extended_code;
    // The expected text; "{path}" stands for the path opened.
    std::string text;
};

std::string replace_path(std::string text, const std::string& path) {
    if (const auto at = text.find("{path}"); at != std::string::npos) {
        text.replace(at, 6, path);
    }
    return text;
}

TEST(OpenDatabase, FailuresAreEngineErrorsAndLeaveTheFileAlone) {
    const OpenFailureCase cases[] = {
        {"not a database",
         [](const TempDir& dir) {
             const auto path = dir.file("vault.db");
             std::ofstream(path) << "these bytes are not an SQLite database, not even close to one.\n";
             return path.string();
         },
         SQLITE_NOTADB, "file is not a database"},
        {"folder missing", [](const TempDir& dir) { return (dir.path() / "missing" / "vault.db").string(); },
         SQLITE_CANTOPEN, "unable to open database file: {path}"},
        {"path is a folder",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("vault.db"));
             return dir.file("vault.db").string();
         },
         SQLITE_CANTOPEN_ISDIR, "unable to open database file: {path}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = c.prepare(dir);
        std::string before;
        if (std::filesystem::is_regular_file(path)) {
            before = (std::ostringstream() << std::ifstream(path).rdbuf()).str();
        }

        auto db = open_database(path);
        ASSERT_FALSE(db);
        const EngineError* engine = db.error().engine_error();
        ASSERT_NE(engine, nullptr);
        const auto* failure = engine->as<EngineFailure>();
        ASSERT_NE(failure, nullptr) << engine_error_debug_text(*engine);
        EXPECT_EQ(failure->extended_code & 0xff, c.extended_code & 0xff);
        EXPECT_EQ(engine_error_text(*engine), replace_path(c.text, path));
        EXPECT_EQ(db_init_error_debug_text(db.error()).rfind("SqliteError(", 0), 0u);

        if (!before.empty()) {
            EXPECT_EQ((std::ostringstream() << std::ifstream(path).rdbuf()).str(), before);
            // Closed: nothing of ours keeps the file open or wrote side files beside it.
            EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        }
    }
}

TEST(OpenDatabase, PathWithNulCannotBeOpened) {
    const TempDir dir;
    const std::string path = dir.file("vault.db").string() + std::string(1, '\0') + "x";
    auto db = open_database(path);
    ASSERT_FALSE(db);
    const EngineError* engine = db.error().engine_error();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine_error_text(*engine), "Error code 14: unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(dir.file("vault.db")));
}

TEST(OpenDatabase, InitErrorDebugTexts) {
    const DbInitError sqlite_error{
        DbInitError::SqliteError{EngineError{EngineFailure{26, "file is not a database"}}}};
    EXPECT_EQ(
        db_init_error_debug_text(sqlite_error),
        "SqliteError(EngineFailure { extended_code: 26 (file is not a database), message: \"file is not a "
        "database\" })");
    const DbInitError io_error{DbInitError::IoError{std::make_error_code(std::errc::permission_denied)}};
    EXPECT_EQ(db_init_error_debug_text(io_error),
              "IoError({ category: generic, code: 13, message: \"Permission denied\" })");
}

} // namespace
} // namespace brindlex::database
