#pragma once

#include "database/engine_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace brindlex::database {

// Owns one engine connection; closes it on destruction. Move-only.
class Connection {
public:
    Connection() = default;
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    sqlite3* handle_ = nullptr;
};

// Owns one prepared statement; finalises it on destruction, on every path. Move-only.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* handle) : handle_(handle) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return handle_; }
    // The connection the statement was prepared on.
    sqlite3* connection() const;
    std::size_t parameter_count() const;

private:
    sqlite3_stmt* handle_ = nullptr;
};

// The engine failure for `code`, with the connection's message when that message belongs to `code`.
EngineError engine_failure(sqlite3* connection, int code);

// Prepares the first statement of `sql`. A text the engine rejects at a known offset becomes a
// statement text error; every other failure an engine failure.
[[nodiscard]] std::expected<Statement, EngineError> prepare(sqlite3* connection, std::string_view sql);

// One positional value: NULL, a 64-bit integer or a text (bound as text, byte for byte).
using BindValue = std::variant<std::nullptr_t, std::int64_t, std::string_view>;

// NULL when absent, the text otherwise (an empty text stays an empty text).
BindValue optional_text(const std::optional<std::string_view>& value);
// The integer 1 or 0.
BindValue flag(bool value);

// Binds `values` as ?1, ?2, ... The count must equal the statement's parameter count.
[[nodiscard]] std::expected<void, EngineError> bind_all(Statement& statement,
                                                        std::span<const BindValue> values);

// Steps a statement run for its effect to its end, then resets it. Returns the engine's count of rows
// changed by this statement.
[[nodiscard]] std::expected<std::int64_t, EngineError> execute(Statement& statement);

// Runs every statement of `sql` in turn, each prepared, stepped to its end and finalised; rows they
// return are ignored. The first failure ends the batch.
[[nodiscard]] std::expected<void, EngineError> execute_batch(sqlite3* connection, std::string_view sql);

} // namespace brindlex::database
