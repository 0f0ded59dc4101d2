#include "database/sqlite_handle.hpp"

#include <climits>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace brindlex::database {
namespace {

// Prepares the first statement of `sql` and reports where the rest of the text begins. An empty
// Statement with success means only white space or comments were left.
[[nodiscard]] std::expected<Statement, EngineError> prepare_first(sqlite3* connection, std::string_view sql,
                                                                  std::string_view& rest) {
    if (sql.empty()) {
        rest = {};
        return Statement{};
    }
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::unexpected(EngineError{EngineFailure{SQLITE_TOOBIG, std::nullopt}});
    }
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    Statement statement(raw);
    if (rc != SQLITE_OK) {
        // Only a generic error with a known position is the text's own fault. The engine gives no
        // position (-1) for some of them, e.g. "no such table" or "incomplete input"; those stay plain
        // engine failures carrying the engine's message.
        const int offset = sqlite3_error_offset(connection);
        if ((rc & 0xff) == SQLITE_ERROR && offset >= 0) {
            return std::unexpected(
                EngineError{StatementTextError{sqlite3_errmsg(connection), std::string(sql), offset}});
        }
        return std::unexpected(engine_failure(connection, rc));
    }
    rest = tail != nullptr ? sql.substr(static_cast<std::size_t>(tail - sql.data())) : std::string_view{};
    return statement;
}

} // namespace

Connection::~Connection() {
    // close_v2 never leaves the handle half-open, even if a statement were still alive.
    sqlite3_close_v2(handle_);
}

Connection::Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(handle_);
}

Statement::Statement(Statement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

sqlite3* Statement::connection() const {
    return handle_ != nullptr ? sqlite3_db_handle(handle_) : nullptr;
}

std::size_t Statement::parameter_count() const {
    return static_cast<std::size_t>(sqlite3_bind_parameter_count(handle_));
}

EngineError engine_failure(sqlite3* connection, int code) {
    if (connection != nullptr) {
        // The connection's message describes its most recent error; it is ours only when its code is
        // the one we were given (a call may return the primary form of the extended code).
        const int extended = sqlite3_extended_errcode(connection);
        if (extended == code || (extended & 0xff) == code) {
            return EngineError{EngineFailure{extended, std::string(sqlite3_errmsg(connection))}};
        }
    }
    return EngineError{EngineFailure{code, std::nullopt}};
}

std::expected<Statement, EngineError> prepare(sqlite3* connection, std::string_view sql) {
    std::string_view rest;
    auto statement = prepare_first(connection, sql, rest);
    if (statement && statement->get() == nullptr) {
        // Nothing but white space: there is no statement to run.
        return std::unexpected(EngineError{EngineFailure{SQLITE_MISUSE, std::nullopt}});
    }
    return statement;
}

BindValue optional_text(const std::optional<std::string_view>& value) {
    if (value) {
        return BindValue{*value};
    }
    return BindValue{nullptr};
}

BindValue flag(bool value) {
    return BindValue{std::int64_t{value ? 1 : 0}};
}

std::expected<void, EngineError> bind_all(Statement& statement, std::span<const BindValue> values) {
    const std::size_t needed = statement.parameter_count();
    if (values.size() != needed) {
        return std::unexpected(EngineError{WrongParameterCount{values.size(), needed}});
    }
    sqlite3_stmt* raw = statement.get();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int position = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        if (const auto* integer = std::get_if<std::int64_t>(&values[i])) {
            rc = sqlite3_bind_int64(raw, position, *integer);
        } else if (const auto* text = std::get_if<std::string_view>(&values[i])) {
            // An empty view may carry a null pointer, which the engine would bind as NULL; an empty
            // text must stay an empty text. The bound bytes outlive the statement, so no copy is made.
            const char* bytes = text->data() != nullptr ? text->data() : "";
            rc = sqlite3_bind_text64(raw, position, bytes, text->size(), SQLITE_STATIC, SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(raw, position);
        }
        if (rc != SQLITE_OK) {
            return std::unexpected(engine_failure(statement.connection(), rc));
        }
    }
    return {};
}

std::expected<std::int64_t, EngineError> execute(Statement& statement) {
    sqlite3_stmt* raw = statement.get();
    int rc = sqlite3_step(raw);
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(raw);
    }
    if (rc != SQLITE_DONE) {
        auto error = engine_failure(statement.connection(), rc);
        sqlite3_reset(raw);
        return std::unexpected(std::move(error));
    }
    rc = sqlite3_reset(raw);
    if (rc != SQLITE_OK) {
        return std::unexpected(engine_failure(statement.connection(), rc));
    }
    return static_cast<std::int64_t>(sqlite3_changes64(statement.connection()));
}

std::expected<void, EngineError> execute_batch(sqlite3* connection, std::string_view sql) {
    std::string_view rest = sql;
    while (!rest.empty()) {
        std::string_view next;
        auto statement = prepare_first(connection, rest, next);
        if (!statement) {
            return std::unexpected(std::move(statement.error()));
        }
        if (statement->get() == nullptr) {
            break;
        }
        int rc = sqlite3_step(statement->get());
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(statement->get());
        }
        if (rc != SQLITE_DONE) {
            return std::unexpected(engine_failure(connection, rc));
        }
        rest = next;
    }
    return {};
}

} // namespace brindlex::database
