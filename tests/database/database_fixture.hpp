#pragma once

// The storage tests' vault: opened in a temporary folder, planted with raw SQL (support/exec_sql.hpp)
// and read back row by row.

#include "database/database.hpp"
#include "database/rows.hpp"
#include "support/exec_sql.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::database {

// Readable failure output for error values.
inline void PrintTo(const EngineError& error, std::ostream* out) {
    *out << engine_error_debug_text(error);
}
inline void PrintTo(const DbError& error, std::ostream* out) {
    *out << (error.is_not_found() ? "NotFound"
                                  : "Sqlite(" + engine_error_debug_text(*error.engine_error()) + ")");
}

} // namespace brindlex::database

namespace brindlex::testing {

// Opens (or reopens) vault.db in a temporary folder; fails the test when opening fails.
inline database::Database open_vault(const TempDir& dir) {
    auto db = database::open_database(dir.file("vault.db").string());
    if (!db) {
        ADD_FAILURE() << "open_database failed: " << database::db_init_error_debug_text(db.error());
        std::abort();
    }
    return std::move(*db);
}

// Every row of a query, each column as its text (or "NULL"), columns joined by "|".
inline std::vector<std::string> query_rows(sqlite3* connection, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(connection);
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            if (i > 0) {
                row += '|';
            }
            const auto* text = sqlite3_column_text(statement, i);
            row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

inline std::vector<std::string> query_rows(database::Database& db, const std::string& sql) {
    return query_rows(db.handle(), sql);
}

// The first column of the first row, or "<no row>".
inline std::string query_value(database::Database& db, const std::string& sql) {
    const auto rows = query_rows(db, sql);
    return rows.empty() ? std::string("<no row>") : rows.front();
}

inline database::CredentialEncrypted credential(std::string service) {
    database::CredentialEncrypted c;
    c.service = std::move(service);
    c.username_encrypted = "USER" + c.service;
    c.password_encrypted = "PASS" + c.service;
    return c;
}

} // namespace brindlex::testing
