#pragma once

// SQL run straight on a vault's connection, for planting rows and faults the operations would never
// write.

#include "database/database.hpp"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace brindlex::testing {

// Runs every statement of `sql`; throws std::runtime_error with the engine's message when one
// fails (a test that throws fails with that text).
inline void exec_sql(database::Database& db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = sql + ": " + (message != nullptr ? message : "sqlite3_exec failed");
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

} // namespace brindlex::testing
