#pragma once

#include <string_view>

// Every SQL text run on the vault, exactly as run. The long ones are two pieces joined by a line feed
// and nine spaces; the engine reads that as white space, but the bytes are kept as they are.
namespace brindlex::database::sql {

inline constexpr std::string_view save_master_config =
    "INSERT OR REPLACE INTO master_config (id, salt, iv, master_password_hash, otp_secret_encrypted, "
    "otp_backup_codes, created_at, updated_at) \n         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

inline constexpr std::string_view load_master_config =
    "SELECT id, salt, iv, master_password_hash, otp_secret_encrypted, otp_backup_codes, created_at, "
    "updated_at \n         FROM master_config WHERE id = 1";

inline constexpr std::string_view insert_credential =
    "INSERT INTO credentials (service, username_encrypted, password_encrypted, url_encrypted, "
    "notes_encrypted, favorite, collection, created_at, updated_at) \n         VALUES (?1, ?2, ?3, ?4, ?5, "
    "?6, ?7, ?8, ?9)";

inline constexpr std::string_view update_credential =
    "UPDATE credentials SET service = ?1, username_encrypted = ?2, password_encrypted = ?3, url_encrypted "
    "= ?4, notes_encrypted = ?5, favorite = ?6, collection = ?7, updated_at = ?8 \n         WHERE id = ?9";

inline constexpr std::string_view toggle_favorite =
    "UPDATE credentials SET favorite = NOT favorite, updated_at = ?1 WHERE id = ?2";

inline constexpr std::string_view read_favorite = "SELECT favorite FROM credentials WHERE id = ?1";

inline constexpr std::string_view set_credential_collection =
    "UPDATE credentials SET collection = ?1, updated_at = ?2 WHERE id = ?3";

inline constexpr std::string_view delete_credential = "DELETE FROM credentials WHERE id = ?1";

inline constexpr std::string_view insert_collection =
    "INSERT INTO collections (name, color, created_at) VALUES (?1, ?2, ?3)";

inline constexpr std::string_view list_collections =
    "SELECT id, name, color, created_at FROM collections ORDER BY name ASC";

inline constexpr std::string_view list_credentials =
    "SELECT id, service, username_encrypted, password_encrypted, url_encrypted, notes_encrypted, favorite, "
    "collection, created_at, updated_at \n         FROM credentials ORDER BY service ASC";

// The number of stored credentials, for sizing what a full read fills before it runs.
inline constexpr std::string_view count_credentials = "SELECT count(*) FROM credentials";

inline constexpr std::string_view clear_collection_from_credentials =
    "UPDATE credentials SET collection = NULL WHERE collection = (SELECT name FROM collections WHERE id = "
    "?1)";

inline constexpr std::string_view delete_collection = "DELETE FROM collections WHERE id = ?1";

inline constexpr std::string_view rename_collection = "UPDATE collections SET name = ?1 WHERE id = ?2";

// Re-points credentials from the old collection name (?2) to the new one (?1); updated_at is kept.
inline constexpr std::string_view repoint_credentials_collection =
    "UPDATE credentials SET collection = ?1 WHERE collection = ?2";

// The two-statement collection changes, and the vault-exists check with the write of a new vault, run
// inside one write transaction, taken at its start so that no other writer can come between the two
// statements.
inline constexpr std::string_view begin_immediate = "BEGIN IMMEDIATE";
inline constexpr std::string_view commit = "COMMIT";
inline constexpr std::string_view rollback = "ROLLBACK";

// The engine's sizing around a read of the whole vault (whole_vault_read.hpp). Each reads its value;
// the last two, followed by "=" and a number, set it.
inline constexpr std::string_view page_count = "PRAGMA page_count";
inline constexpr std::string_view page_size = "PRAGMA page_size";
inline constexpr std::string_view mmap_size = "PRAGMA mmap_size";
inline constexpr std::string_view cache_size = "PRAGMA cache_size";

// Run once per open, each as a batch of its own.
inline constexpr std::string_view journal_mode_wal = "PRAGMA journal_mode=WAL;";
inline constexpr std::string_view foreign_keys_on = "PRAGMA foreign_keys=ON;";

// The tables and indexes, created only when missing; an existing vault keeps the tables it has.
inline constexpr std::string_view schema = R"(
CREATE TABLE IF NOT EXISTS master_config (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    salt TEXT NOT NULL,
    iv TEXT NOT NULL,
    master_password_hash TEXT NOT NULL,
    otp_secret_encrypted TEXT NOT NULL,
    otp_backup_codes TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS credentials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    service TEXT NOT NULL UNIQUE,
    username_encrypted TEXT NOT NULL,
    password_encrypted TEXT NOT NULL,
    url_encrypted TEXT,
    notes_encrypted TEXT,
    favorite BOOLEAN NOT NULL DEFAULT 0,
    collection TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    action TEXT NOT NULL,
    service_name TEXT,
    success BOOLEAN NOT NULL,
    error_message TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_credentials_service ON credentials(service);
CREATE INDEX IF NOT EXISTS idx_audit_action ON audit_log(action);
CREATE TABLE IF NOT EXISTS collections (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    color TEXT DEFAULT 'blue',
    created_at INTEGER NOT NULL
);
)";

} // namespace brindlex::database::sql
