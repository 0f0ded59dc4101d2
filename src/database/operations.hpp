#pragma once

#include "database/database.hpp"
#include "database/db_error.hpp"
#include "database/rows.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// The storage operations. Each prepares its statements afresh, binds by position, runs them and
// finalises them before returning. Every statement commits on its own, except the two statements of
// delete_collection and of rename_collection, which take effect together or not at all, and the
// read and write of save_new_master_config.
// Times written are whole Unix seconds from one clock reading per operation. The caller holds the
// database mutex for the whole call.
namespace brindlex::database {

// INSERT OR REPLACE of the one row, with the times the caller put into `config`.
[[nodiscard]] std::expected<void, DbError> save_master_config(Database& db, const MasterConfig& config);

// The one row. No row (no vault yet) is DbError::Sqlite carrying NoRow, never NotFound.
[[nodiscard]] std::expected<MasterConfig, DbError> load_master_config(Database& db);

// Whether a vault exists: true when load_master_config reads the row, false when it finds none. Any
// other failure of the read is returned: a row that is there but cannot be read is still a vault.
[[nodiscard]] std::expected<bool, DbError> master_config_exists(Database& db);

enum class NewVaultRow { written, already_there };

// The vault-exists check (master_config_exists) and, when no vault exists, save_master_config, in one
// write transaction taken at its start: of two processes creating a vault at once, the second waits
// for the first to commit and then finds its row. A failure of the check, the write or the commit
// leaves the table as it was.
[[nodiscard]] std::expected<NewVaultRow, DbError> save_new_master_config(Database& db,
                                                                         const MasterConfig& config);

// Inserts with created_at = updated_at = now; `credential.id` and its times are ignored.
// Returns the new row id.
[[nodiscard]] std::expected<std::int64_t, DbError> insert_credential(Database& db,
                                                                     const CredentialEncrypted& credential);

// Rewrites every field but created_at, stamping updated_at = now. NotFound when no row has `id`.
[[nodiscard]] std::expected<void, DbError> update_credential(Database& db, std::int64_t id,
                                                             const CredentialEncrypted& credential);

// Flips the favourite mark (stamping updated_at) and returns the new flag. NotFound when no row has
// `id`. The flip is kept even when reading the flag back fails.
[[nodiscard]] std::expected<bool, DbError> toggle_favorite(Database& db, std::int64_t id);

// Stores the collection name (NULL when absent), stamping updated_at. NotFound when no row has `id`.
[[nodiscard]] std::expected<void, DbError>
set_credential_collection(Database& db, std::int64_t id, std::optional<std::string_view> collection);

// NotFound when no row has `id`.
[[nodiscard]] std::expected<void, DbError> delete_credential(Database& db, std::int64_t id);

// Inserts with created_at = now. Returns the new row id.
[[nodiscard]] std::expected<std::int64_t, DbError> insert_collection(Database& db, std::string_view name,
                                                                     std::string_view color);

// Every collection, ordered by name byte for byte. All or nothing.
[[nodiscard]] std::expected<std::vector<Collection>, DbError> list_collections(Database& db);

// Every credential, ordered by service byte for byte. All or nothing.
[[nodiscard]] std::expected<std::vector<CredentialEncrypted>, DbError> list_credentials(Database& db);

// The number of stored credentials.
[[nodiscard]] std::expected<std::int64_t, DbError> count_credentials(Database& db);

// Every credential as list_credentials reads it, handed to `visit` one row at a time as it is read,
// in one record whose texts keep their storage from row to row (so the read itself allocates next to
// nothing per row). Before the first row, `expect` is told how many rows to make room for (the count
// just before the read; it is only a size). A failed step or row ends the read with its error after
// the rows before it were visited: the caller drops what it made of them, as list_credentials drops
// its list.
[[nodiscard]] std::expected<void, DbError>
read_credentials(Database& db, const std::function<void(std::size_t)>& expect,
                 const std::function<void(const CredentialEncrypted&)>& visit);

// Clears the collection from the credentials carrying its name, then deletes the row, in one
// transaction. NotFound when no collection has `id` (the credentials step then changed nothing
// either). Any failure, of either statement or of the commit, leaves both tables as they were.
[[nodiscard]] std::expected<void, DbError> delete_collection(Database& db, std::int64_t id);

// Renames the collection; then, when `old_name` is given, re-points the credentials carrying
// `old_name` to `new_name` (updated_at kept); both in one transaction. NotFound when no collection has
// `id` (nothing further runs). Any failure leaves both tables as they were.
[[nodiscard]] std::expected<void, DbError> rename_collection(Database& db, std::int64_t id,
                                                             std::string_view new_name,
                                                             std::optional<std::string_view> old_name);

} // namespace brindlex::database
