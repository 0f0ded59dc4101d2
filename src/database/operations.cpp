#include "database/operations.hpp"

#include "base/clock.hpp"
#include "database/row_readers.hpp"
#include "database/statement_texts.hpp"
#include "database/whole_vault_read.hpp"

#include <initializer_list>
#include <span>
#include <sqlite3.h>
#include <type_traits>
#include <utility>

namespace brindlex::database {
namespace {

DbError wrap(EngineError error) {
    return DbError::sqlite(std::move(error));
}

// Prepares `sql` afresh, binds `values` as ?1, ?2, ... and runs it for its effect. Returns the count
// of rows it changed. The statement is finalised before returning, on every path.
std::expected<std::int64_t, DbError> run(Database& db, std::string_view sql,
                                         std::initializer_list<BindValue> values) {
    auto statement = prepare(db.handle(), sql);
    if (!statement) {
        return std::unexpected(wrap(std::move(statement.error())));
    }
    if (auto bound = bind_all(*statement, std::span(values.begin(), values.size())); !bound) {
        return std::unexpected(wrap(std::move(bound.error())));
    }
    auto changed = execute(*statement);
    if (!changed) {
        return std::unexpected(wrap(std::move(changed.error())));
    }
    return *changed;
}

// As run(), for a statement that must change a row: none changed is NotFound.
[[nodiscard]] std::expected<void, DbError> run_on_existing_row(Database& db, std::string_view sql,
                                                               std::initializer_list<BindValue> values) {
    auto changed = run(db, sql, values);
    if (!changed) {
        return std::unexpected(std::move(changed.error()));
    }
    if (*changed == 0) {
        return std::unexpected(DbError::not_found());
    }
    return {};
}

// Prepares a query and hands it to `read`; the statement is finalised when this returns.
template <class Read> [[nodiscard]] auto query(Database& db, std::string_view sql, Read read) {
    using Value = typename decltype(read(std::declval<Statement&>()))::value_type;
    using Result = std::expected<Value, DbError>;
    auto statement = prepare(db.handle(), sql);
    if (!statement) {
        return Result(std::unexpect, wrap(std::move(statement.error())));
    }
    auto value = read(*statement);
    if (!value) {
        return Result(std::unexpect, wrap(std::move(value.error())));
    }
    if constexpr (std::is_void_v<Value>) {
        return Result();
    } else {
        return Result(std::move(*value));
    }
}

// Drops the count of changed rows where nobody looks at it.
[[nodiscard]] std::expected<void, DbError> ignore_count(std::expected<std::int64_t, DbError> changed) {
    if (!changed) {
        return std::unexpected(std::move(changed.error()));
    }
    return {};
}

// The row id the engine gave the insert that just succeeded on this connection.
[[nodiscard]] std::expected<std::int64_t, DbError> inserted_id(Database& db,
                                                               std::expected<std::int64_t, DbError> changed) {
    if (!changed) {
        return std::unexpected(std::move(changed.error()));
    }
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db.handle()));
}

// Runs `group` as one write transaction: BEGIN IMMEDIATE, the group, COMMIT. When the group or the
// COMMIT fails, all the group did is rolled back and that failure is returned. The ROLLBACK is
// prepared before the transaction begins, so undoing never hangs on preparing; should it still fail,
// the group's failure is what the caller gets.
template <class Group> [[nodiscard]] std::expected<void, DbError> in_transaction(Database& db, Group group) {
    auto rollback = prepare(db.handle(), sql::rollback);
    if (!rollback) {
        return std::unexpected(wrap(std::move(rollback.error())));
    }
    if (auto begun = run(db, sql::begin_immediate, {}); !begun) {
        return std::unexpected(std::move(begun.error()));
    }
    std::expected<void, DbError> done = group();
    if (done) {
        auto committed = run(db, sql::commit, {});
        if (committed) {
            return {};
        }
        done = std::unexpected(std::move(committed.error()));
    }
    // Some engine failures (a full disk, an I/O error) end the transaction themselves. A rollback that
    // fails is tried once more: a connection left inside the transaction would swallow every later
    // statement.
    for (int attempt = 0; attempt < 2 && sqlite3_get_autocommit(db.handle()) == 0; ++attempt) {
        static_cast<void>(execute(*rollback));
    }
    return done;
}

// How many rows a full read of the credentials should make room for: the count just before it. Rows
// added or deleted in between are still read as they are, and a count that fails sizes nothing.
std::size_t expected_credential_rows(Database& db) {
    auto count = count_credentials(db);
    return count && *count > 0 ? static_cast<std::size_t>(*count) : 0;
}

} // namespace

std::expected<void, DbError> save_master_config(Database& db, const MasterConfig& config) {
    return ignore_count(
        run(db, sql::save_master_config,
            {config.id, config.salt, config.iv, config.master_password_hash, config.otp_secret_encrypted,
             config.otp_backup_codes, config.created_at, config.updated_at}));
}

std::expected<MasterConfig, DbError> load_master_config(Database& db) {
    return query(db, sql::load_master_config, [](Statement& s) { return map_master_config_row(s); });
}

std::expected<bool, DbError> master_config_exists(Database& db) {
    auto existing = load_master_config(db);
    if (existing) {
        return true;
    }
    const EngineError* engine = existing.error().engine_error();
    if (engine != nullptr && engine->is<NoRow>()) {
        return false;
    }
    return std::unexpected(std::move(existing.error()));
}

std::expected<NewVaultRow, DbError> save_new_master_config(Database& db, const MasterConfig& config) {
    NewVaultRow outcome = NewVaultRow::already_there;
    auto done = in_transaction(db, [&]() -> std::expected<void, DbError> {
        auto exists = master_config_exists(db);
        if (!exists) {
            return std::unexpected(std::move(exists.error()));
        }
        if (*exists) {
            return {};
        }
        outcome = NewVaultRow::written;
        return save_master_config(db, config);
    });
    if (!done) {
        return std::unexpected(std::move(done.error()));
    }
    return outcome;
}

std::expected<std::int64_t, DbError> insert_credential(Database& db, const CredentialEncrypted& credential) {
    const std::int64_t now = base::now_unix_seconds();
    auto inserted = run(db, sql::insert_credential,
                        {credential.service, credential.username_encrypted, credential.password_encrypted,
                         optional_text(credential.url_encrypted), optional_text(credential.notes_encrypted),
                         flag(credential.favorite), optional_text(credential.collection), now, now});
    return inserted_id(db, std::move(inserted));
}

std::expected<void, DbError> update_credential(Database& db, std::int64_t id,
                                               const CredentialEncrypted& credential) {
    const std::int64_t now = base::now_unix_seconds();
    return run_on_existing_row(db, sql::update_credential,
                               {credential.service, credential.username_encrypted,
                                credential.password_encrypted, optional_text(credential.url_encrypted),
                                optional_text(credential.notes_encrypted), flag(credential.favorite),
                                optional_text(credential.collection), now, id});
}

std::expected<bool, DbError> toggle_favorite(Database& db, std::int64_t id) {
    const std::int64_t now = base::now_unix_seconds();
    if (auto flipped = run_on_existing_row(db, sql::toggle_favorite, {now, id}); !flipped) {
        return std::unexpected(std::move(flipped.error()));
    }
    return query(db, sql::read_favorite, [id](Statement& s) { return map_favorite_row(s, id); });
}

std::expected<void, DbError> set_credential_collection(Database& db, std::int64_t id,
                                                       std::optional<std::string_view> collection) {
    const std::int64_t now = base::now_unix_seconds();
    return run_on_existing_row(db, sql::set_credential_collection, {optional_text(collection), now, id});
}

std::expected<void, DbError> delete_credential(Database& db, std::int64_t id) {
    return run_on_existing_row(db, sql::delete_credential, {id});
}

std::expected<std::int64_t, DbError> insert_collection(Database& db, std::string_view name,
                                                       std::string_view color) {
    const std::int64_t now = base::now_unix_seconds();
    auto inserted = run(db, sql::insert_collection, {name, color, now});
    return inserted_id(db, std::move(inserted));
}

std::expected<std::vector<Collection>, DbError> list_collections(Database& db) {
    return query(db, sql::list_collections, [](Statement& s) { return collect_collections(s); });
}

std::expected<std::vector<CredentialEncrypted>, DbError> list_credentials(Database& db) {
    const WholeVaultRead sized(db);
    const std::size_t expected_rows = expected_credential_rows(db);
    return query(db, sql::list_credentials,
                 [&](Statement& s) { return collect_credentials(s, expected_rows); });
}

std::expected<std::int64_t, DbError> count_credentials(Database& db) {
    return query(db, sql::count_credentials, [](Statement& s) { return map_count_row(s); });
}

std::expected<void, DbError> read_credentials(Database& db, const std::function<void(std::size_t)>& expect,
                                              const std::function<void(const CredentialEncrypted&)>& visit) {
    const WholeVaultRead sized(db);
    expect(expected_credential_rows(db));
    CredentialEncrypted row;
    return query(db, sql::list_credentials, [&](Statement& s) { return visit_credentials(s, row, visit); });
}

std::expected<void, DbError> delete_collection(Database& db, std::int64_t id) {
    return in_transaction(db, [&]() -> std::expected<void, DbError> {
        if (auto cleared = run(db, sql::clear_collection_from_credentials, {id}); !cleared) {
            return std::unexpected(std::move(cleared.error()));
        }
        return run_on_existing_row(db, sql::delete_collection, {id});
    });
}

std::expected<void, DbError> rename_collection(Database& db, std::int64_t id, std::string_view new_name,
                                               std::optional<std::string_view> old_name) {
    return in_transaction(db, [&]() -> std::expected<void, DbError> {
        if (auto renamed = run_on_existing_row(db, sql::rename_collection, {new_name, id}); !renamed) {
            return std::unexpected(std::move(renamed.error()));
        }
        if (!old_name) {
            return {};
        }
        return ignore_count(run(db, sql::repoint_credentials_collection, {new_name, *old_name}));
    });
}

} // namespace brindlex::database
