#pragma once

#include "database/db_error.hpp"
#include "database/sqlite_handle.hpp"

#include <expected>
#include <string_view>
#include <utility>

namespace brindlex::database {

// The one open connection to the vault. It runs one statement at a time and keeps no prepared
// statement between operations; callers serialise all use (the connection has no mutex of its own).
class Database {
public:
    explicit Database(Connection connection) : connection_(std::move(connection)) {}
    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return connection_.get(); }

private:
    Connection connection_;
};

// Opens (creating when missing) the vault file at `path`, switches it to WAL, turns foreign keys on
// and creates the tables and indexes that are missing. Every failure is DbInitError::SqliteError.
[[nodiscard]] std::expected<Database, DbInitError> open_database(std::string_view path);

} // namespace brindlex::database
