#pragma once

#include "database/database.hpp"

#include <cstdint>
#include <optional>

namespace brindlex::database {

// Sizes the connection for one read of every page of the vault, for as long as it lives. A read in
// service order visits the table's pages in an order of their own, so with a cache smaller than the
// vault a page is evicted before its next row comes and read again, about once a row. For the read,
// the engine maps the whole file into memory, and its page cache may hold as many pages as the vault
// has, for the pages the map does not serve (those newer in the write-ahead log, or every page where
// the engine maps nothing). Each page is then read once. Both settings go back to what they were when
// the read ends. Sizing only speeds the read up: a setting the engine refuses leaves the read as it
// would have been, and is never an error.
class WholeVaultRead {
public:
    explicit WholeVaultRead(Database& db);
    ~WholeVaultRead();
    WholeVaultRead(const WholeVaultRead&) = delete;
    WholeVaultRead& operator=(const WholeVaultRead&) = delete;

private:
    sqlite3* connection_;
    std::optional<std::int64_t> map_before_;   // bytes; set when this read changed it
    std::optional<std::int64_t> cache_before_; // as the engine states it: pages, or KiB when negative
};

} // namespace brindlex::database
