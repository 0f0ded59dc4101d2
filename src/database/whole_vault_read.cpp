#include "database/whole_vault_read.hpp"

#include "database/sqlite_handle.hpp"
#include "database/statement_texts.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace brindlex::database {
namespace {

// The integer the pragma `text` answers with, or nothing when it cannot be read.
std::optional<std::int64_t> pragma_value(sqlite3* connection, std::string_view text) {
    auto statement = prepare(connection, text);
    if (!statement || sqlite3_step(statement->get()) != SQLITE_ROW ||
        sqlite3_column_type(statement->get(), 0) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(sqlite3_column_int64(statement->get(), 0));
}

// Sets the pragma `name` to `value`; true when the engine took the statement.
bool set_pragma(sqlite3* connection, std::string_view name, std::int64_t value) {
    const std::string text = fmt::format("{}={}", name, value);
    auto statement = prepare(connection, text);
    return statement && execute(*statement).has_value();
}

// A cache size as the engine states it (pages, or KiB when negative) in KiB.
std::int64_t cache_kib(std::int64_t stated, std::int64_t page_size) {
    return stated < 0 ? -stated : stated * page_size / 1024;
}

} // namespace

WholeVaultRead::WholeVaultRead(Database& db) : connection_(db.handle()) {
    const auto pages = pragma_value(connection_, sql::page_count);
    const auto page_size = pragma_value(connection_, sql::page_size);
    if (!pages || !page_size || *pages <= 0 || *page_size <= 0) {
        return;
    }
    const std::int64_t bytes = *pages * *page_size;
    // The engine maps no more than its own limit, whatever is asked; the cache covers the rest.
    if (const auto map = pragma_value(connection_, sql::mmap_size);
        map && *map < bytes && set_pragma(connection_, sql::mmap_size, bytes)) {
        map_before_ = *map;
    }
    const std::int64_t vault_kib = bytes / 1024 + 1;
    if (const auto cache = pragma_value(connection_, sql::cache_size);
        cache && cache_kib(*cache, *page_size) < vault_kib &&
        set_pragma(connection_, sql::cache_size, -vault_kib)) {
        cache_before_ = *cache;
    }
}

WholeVaultRead::~WholeVaultRead() {
    if (cache_before_) {
        static_cast<void>(set_pragma(connection_, sql::cache_size, *cache_before_));
    }
    if (map_before_) {
        static_cast<void>(set_pragma(connection_, sql::mmap_size, *map_before_));
    }
}

} // namespace brindlex::database
