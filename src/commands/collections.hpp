#pragma once

#include "commands/records.hpp"
#include "database/database.hpp"

#include <expected>
#include <string>
#include <vector>

namespace brindlex::commands {

// Every stored collection in name order, or the storage failure already turned into its command text.
[[nodiscard]] std::expected<std::vector<Collection>, std::string> collections_or_text(database::Database& db);

} // namespace brindlex::commands
