#pragma once

#include "database/engine_error.hpp"
#include "database/rows.hpp"
#include "database/sqlite_handle.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Readers of the query rows. Each column has one accepted kind; anything else fails the read with an
// error naming the column. Lists are all or nothing.
namespace brindlex::database {

// Column reads on the current row of a stepped statement.
// integer: Integer only.
[[nodiscard]] std::expected<std::int64_t, EngineError> read_integer(const Statement& statement, int index);
// text: Text that is valid UTF-8 (NULL is an invalid column type). Read into `out`, reusing its
// storage; on failure `out` holds no meaning.
[[nodiscard]] std::expected<void, EngineError> read_text_into(const Statement& statement, int index,
                                                              std::string& out);
// optional text: Null (absent) or Text that is valid UTF-8, read into `out` as a text column is.
[[nodiscard]] std::expected<void, EngineError> read_optional_text_into(const Statement& statement, int index,
                                                                       std::optional<std::string>& out);
// flag: Integer, true when not 0 (NULL is an invalid column type).
[[nodiscard]] std::expected<bool, EngineError> read_flag(const Statement& statement, int index);

// A prepared load_master_config statement (no parameters) -> the row, or NoRow.
[[nodiscard]] std::expected<MasterConfig, EngineError> map_master_config_row(Statement& statement);

// A prepared read_favorite statement; binds `id` as ?1 -> the flag, or NoRow.
[[nodiscard]] std::expected<bool, EngineError> map_favorite_row(Statement& statement, std::int64_t id);

// A prepared count_credentials statement (no parameters) -> the count it answers.
[[nodiscard]] std::expected<std::int64_t, EngineError> map_count_row(Statement& statement);

// A prepared list_credentials statement (no parameters) -> every row, in row order. Room for
// `expected_rows` is made before the first row.
[[nodiscard]] std::expected<std::vector<CredentialEncrypted>, EngineError>
collect_credentials(Statement& statement, std::size_t expected_rows = 0);

// A prepared list_credentials statement (no parameters): reads each row in turn into `row`, whose
// texts keep their storage from one row to the next, and hands it to `visit`. The first failure, of
// a step or of a row, ends the read; the rows before it have been visited.
[[nodiscard]] std::expected<void, EngineError>
visit_credentials(Statement& statement, CredentialEncrypted& row,
                  const std::function<void(const CredentialEncrypted&)>& visit);

// A prepared list_collections statement (no parameters) -> every row, in row order.
[[nodiscard]] std::expected<std::vector<Collection>, EngineError> collect_collections(Statement& statement);

} // namespace brindlex::database
