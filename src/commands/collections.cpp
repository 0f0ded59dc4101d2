// The collection commands. A credential belongs to a collection by carrying its name, so renaming
// and deleting also re-point the credentials, in the database first and in the session's list once
// the storage operation has succeeded.

#include "commands/collections.hpp"

#include "commands/commands.hpp"
#include "commands/errors.hpp"
#include "commands/session_locks.hpp"
#include "database/operations.hpp"

#include <map>

namespace brindlex::commands {
namespace {

// A linear scan of the stored list: the first collection with `id` gives the name, and there is
// none when no collection has it.
std::optional<std::string> name_of(const std::vector<Collection>& collections, std::int64_t id) {
    for (const Collection& collection : collections) {
        if (collection.id == id) {
            return collection.name;
        }
    }
    return std::nullopt;
}

// Where rename and delete start: both mutexes of the open session, and the name the collection with
// `id` has before the change (none when no collection has it).
struct NamedCollection {
    SessionLocks locks;
    std::optional<std::string> name;
};

// The name is read from the database, not from the session's list, and the locks are moved into
// the result, so they stay held from this read until the change is made and the name cannot go
// stale in between. An unknown id is not an error here; the caller still goes on to the database.
[[nodiscard]] std::expected<NamedCollection, std::string> lock_and_name(std::int64_t id, AppState& state) {
    auto open = lock_db_and_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto collections = collections_or_text(*open->db);
    if (!collections) {
        return std::unexpected(std::move(collections.error()));
    }
    std::optional<std::string> name = name_of(*collections, id);
    return NamedCollection{std::move(*open), std::move(name)};
}

} // namespace

std::expected<std::vector<Collection>, std::string> collections_or_text(database::Database& db) {
    auto collections = database::list_collections(db);
    if (!collections) {
        return refuse(CommandError::database(collections.error()));
    }
    return std::move(*collections);
}

CommandResult<std::vector<CollectionCount>> cmd_get_collections(AppState& state) {
    // Only the session is locked because the counts come from the session's list, not from the
    // database, so a stored collection that no credential carries is left out.
    auto open = lock_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& session = *open;
    // std::string orders by unsigned bytes, so the map's order is the byte order of the names.
    std::map<std::string, std::int64_t> counts;
    for (const CredentialPlaintext& record : session->credential_cache) {
        // Credentials with no collection or with an empty name are not counted; for example,
        // collections Work, Home, Work and none give Home 1 and Work 2.
        if (record.collection && !record.collection->empty()) {
            ++counts[*record.collection];
        }
    }
    std::vector<CollectionCount> result;
    result.reserve(counts.size());
    for (auto& [name, count] : counts) {
        result.push_back(CollectionCount{name, count});
    }
    return result;
}

CommandResult<std::vector<Collection>> cmd_get_all_collections(AppState& state) {
    // The session is locked and checked only so that the call fails while no session is open; the
    // rows themselves come from the database.
    auto open = lock_db_and_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& [db, session] = *open;
    return collections_or_text(*db);
}

CommandResult<std::int64_t> cmd_create_collection(std::string name, std::string color, AppState& state) {
    auto open = lock_db_and_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& [db, session] = *open;
    // Duplicate names or colours are not checked here; whatever insert_collection refuses comes
    // back as the database error's text.
    auto id = database::insert_collection(*db, name, color);
    if (!id) {
        return refuse(CommandError::database(id.error()));
    }
    return *id;
}

CommandResult<std::nullptr_t> cmd_rename_collection(std::int64_t id, std::string new_name, AppState& state) {
    auto started = lock_and_name(id, state);
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    auto& [db, session] = started->locks;
    const std::optional<std::string>& old_name = started->name;
    // The name as it was before the change is passed along, or none when the id is unknown, so the
    // storage call can re-point the credentials that carry it.
    const auto old_view = old_name ? std::optional<std::string_view>(*old_name) : std::nullopt;
    if (auto renamed = database::rename_collection(*db, id, new_name, old_view); !renamed) {
        return refuse(CommandError::database(renamed.error()));
    }
    // The session's list follows only after the storage call succeeded, and only when the old name
    // is known; records with no collection never equal an engaged old name.
    if (old_name) {
        for (CredentialPlaintext& record : session->credential_cache) {
            if (record.collection == old_name) {
                record.collection = new_name;
            }
        }
    }
    return nullptr;
}

CommandResult<std::nullptr_t> cmd_delete_collection(std::int64_t id, AppState& state) {
    auto started = lock_and_name(id, state);
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    auto& [db, session] = started->locks;
    const std::optional<std::string>& name = started->name;
    if (auto deleted = database::delete_collection(*db, id); !deleted) {
        return refuse(CommandError::database(deleted.error()));
    }
    // Matching records are left with no collection at all rather than an empty name, so
    // cmd_get_collections stops counting them.
    if (name) {
        for (CredentialPlaintext& record : session->credential_cache) {
            if (record.collection == name) {
                record.collection.reset();
            }
        }
    }
    return nullptr;
}

} // namespace brindlex::commands
