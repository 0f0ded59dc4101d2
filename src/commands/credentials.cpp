// The five commands that change stored credentials. Each changes the database with one statement
// first and brings the session's list into step only after that statement succeeded.

#include "base/clock.hpp"
#include "commands/commands.hpp"
#include "commands/credential_list.hpp"
#include "commands/errors.hpp"
#include "commands/session_locks.hpp"
#include "crypto/field_cipher.hpp"
#include "database/operations.hpp"

#include <algorithm>

namespace brindlex::commands {
namespace {

// An optional text that counts only when present and not empty.
std::optional<std::string> non_empty(const std::optional<std::string>& text) {
    return text && !text->empty() ? text : std::nullopt;
}

// The sealed secret fields of a request, in the order they are sealed.
struct SealedFields {
    std::string username;
    std::string password;
    // Absent when the request's field is absent or empty, as non_empty decides.
    std::optional<std::string> url;
    std::optional<std::string> notes;
};

// Seals in a fixed order and stops at the first cipher failure, returning it as a crypto command
// error. User name and password are sealed even when empty; address and notes are sealed only when
// present and not empty.
[[nodiscard]] std::expected<SealedFields, CommandError> seal_request(const CreateCredentialRequest& req,
                                                                     const crypto::VaultKey& key) {
    SealedFields sealed;
    // Writes the sealed text straight into the field it fills and reports only a failure, so
    // nullopt means success.
    auto seal = [&key](std::string_view plain, std::string& out) -> std::optional<CommandError> {
        auto text = crypto::encrypt_field(plain, key);
        if (!text) {
            return CommandError::crypto(crypto::crypto_error_text(text.error()));
        }
        out = std::move(*text);
        return std::nullopt;
    };
    if (auto failed = seal(req.username, sealed.username)) {
        return std::unexpected(std::move(*failed));
    }
    if (auto failed = seal(req.password, sealed.password)) {
        return std::unexpected(std::move(*failed));
    }
    if (const auto url = non_empty(req.url)) {
        // emplace() creates the empty text that the lambda fills; on failure the whole result is
        // dropped, so the half-set field is never used.
        if (auto failed = seal(*url, sealed.url.emplace())) {
            return std::unexpected(std::move(*failed));
        }
    }
    if (const auto notes = non_empty(req.notes)) {
        if (auto failed = seal(*notes, sealed.notes.emplace())) {
            return std::unexpected(std::move(*failed));
        }
    }
    return sealed;
}

// The id and both times are zero in the row built here; the replies take theirs from the inserted
// or given id and from the clock.
database::CredentialEncrypted stored_row(const CreateCredentialRequest& req, SealedFields sealed,
                                         bool favorite, std::optional<std::string> collection) {
    return database::CredentialEncrypted{
        .id = 0,
        .service = req.service,
        .username_encrypted = std::move(sealed.username),
        .password_encrypted = std::move(sealed.password),
        .url_encrypted = std::move(sealed.url),
        .notes_encrypted = std::move(sealed.notes),
        .favorite = favorite,
        .collection = std::move(collection),
        .created_at = 0,
        .updated_at = 0,
    };
}

// Where add and update start: both mutexes of the open session, and the request's secret fields
// sealed under a copy of its key.
struct SealedRequest {
    SessionLocks locks;
    SealedFields sealed;
};

[[nodiscard]] std::expected<SealedRequest, std::string> lock_and_seal(const CreateCredentialRequest& req,
                                                                      AppState& state) {
    auto open = lock_db_and_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    // The key is copied out of the session before sealing, and both locks stay held throughout, so
    // the session cannot change while the fields are sealed.
    const crypto::VaultKey key = open->session->vault_key.copy();
    auto sealed = seal_request(req, key);
    if (!sealed) {
        return refuse(sealed.error());
    }
    return SealedRequest{std::move(*open), std::move(*sealed)};
}

// The record add and update return: the request's texts as sent (taken over), an address or notes
// only when present and not empty.
CredentialPlaintext plain_record(std::int64_t id, CreateCredentialRequest&& req, bool favorite,
                                 std::optional<std::string> collection, std::int64_t created_at,
                                 std::int64_t updated_at) {
    // The texts are moved out of `req`, so it must not be read for them afterwards; url and notes
    // are copied through non_empty instead.
    return CredentialPlaintext{
        .id = id,
        .service = std::move(req.service),
        .username = std::move(req.username),
        .password = std::move(req.password),
        .url = non_empty(req.url),
        .notes = non_empty(req.notes),
        .favorite = favorite,
        .collection = std::move(collection),
        .created_at = created_at,
        .updated_at = updated_at,
    };
}

std::optional<std::string_view> as_view(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// Returns the first record with `id`, or null when the list has none; the pointer holds only until
// the list changes.
CredentialPlaintext* first_with_id(std::vector<CredentialPlaintext>& list, std::int64_t id) {
    const auto found =
        std::find_if(list.begin(), list.end(), [id](const auto& record) { return record.id == id; });
    return found != list.end() ? &*found : nullptr;
}

} // namespace

CommandResult<CredentialPlaintext> cmd_add_credential(CreateCredentialRequest req, AppState& state) {
    auto started = lock_and_seal(req, state);
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    auto& [db, session] = started->locks;
    // A new credential is never a favourite and takes one clock reading for both its created and
    // updated times.
    const std::int64_t now = base::now_unix_seconds();
    // An empty collection name becomes none, so the row is built without one.
    std::optional<std::string> collection = non_empty(req.collection);

    auto id =
        database::insert_credential(*db, stored_row(req, std::move(started->sealed), false, collection));
    if (!id) {
        return refuse(CommandError::database(id.error()));
    }
    CredentialPlaintext reply = plain_record(*id, std::move(req), false, std::move(collection), now, now);
    // The list gets its own copy of the reply, so both the session's list and the returned record
    // hold the plain text.
    append_credential(session->credential_cache, reply);
    return reply;
}

CommandResult<CredentialPlaintext> cmd_update_credential(std::int64_t id, CreateCredentialRequest req,
                                                         AppState& state) {
    auto started = lock_and_seal(req, state);
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    auto& [db, session] = started->locks;

    // The request carries no favourite mark: the listed one is kept and written back.
    bool favorite = false;
    std::optional<std::string> listed_collection;
    std::optional<std::int64_t> created_at;
    // Favourite, collection and creation time come from the session's list; when the id is not
    // listed, the favourite is false, the collection none, and the creation time falls back to
    // now.
    if (const CredentialPlaintext* listed = first_with_id(session->credential_cache, id)) {
        favorite = listed->favorite;
        listed_collection = listed->collection;
        created_at = listed->created_at;
    }
    const std::int64_t now = base::now_unix_seconds();
    std::optional<std::string> collection;
    // Absent keeps the listed collection, empty clears it, and any other text replaces it: with
    // Work listed, a request of "" gives none and one of Home gives Home.
    if (!req.collection) {
        collection = std::move(listed_collection);
    } else if (!req.collection->empty()) {
        collection = req.collection;
    }

    // On a storage failure the session's list is left as it was.
    if (auto updated = database::update_credential(
            *db, id, stored_row(req, std::move(started->sealed), favorite, collection));
        !updated) {
        return refuse(CommandError::database(updated.error()));
    }

    CredentialPlaintext reply =
        plain_record(id, std::move(req), favorite, std::move(collection), created_at.value_or(now), now);
    // The list entry is filled from the reply by copy; its favourite and creation time stay as
    // they were.
    if (CredentialPlaintext* listed = first_with_id(session->credential_cache, id)) {
        // The old plain values are wiped before the new ones take their place.
        wipe_credential(*listed);
        listed->service = reply.service;
        listed->username = reply.username;
        listed->password = reply.password;
        listed->url = reply.url;
        listed->notes = reply.notes;
        listed->collection = reply.collection;
        listed->updated_at = now;
    }
    return reply;
}

// The database comes first: when the delete fails, the list keeps the record.
CommandResult<std::nullptr_t> cmd_delete_credential(std::int64_t id, AppState& state) {
    auto open = lock_db_and_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& [db, session] = *open;
    if (auto deleted = database::delete_credential(*db, id); !deleted) {
        return refuse(CommandError::database(deleted.error()));
    }
    auto removed = [id](const CredentialPlaintext& record) {
        return record.id == id;
    };
    // Every record with the id is wiped and then erased, so no removed record's texts reach
    // destruction unwiped.
    for (CredentialPlaintext& record : session->credential_cache) {
        if (removed(record)) {
            wipe_credential(record);
        }
    }
    std::erase_if(session->credential_cache, removed);
    return nullptr;
}

CommandResult<bool> cmd_toggle_favorite(std::int64_t id, AppState& state) {
    auto open = lock_db_and_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& [db, session] = *open;
    // The storage call returns the new mark; the listed record is set to it rather than flipped,
    // and it is what the command returns even when the id is not listed.
    auto favorite = database::toggle_favorite(*db, id);
    if (!favorite) {
        return refuse(CommandError::database(favorite.error()));
    }
    if (CredentialPlaintext* listed = first_with_id(session->credential_cache, id)) {
        listed->favorite = *favorite;
    }
    return *favorite;
}

CommandResult<std::nullptr_t> cmd_assign_collection(std::int64_t id, std::optional<std::string> collection,
                                                    AppState& state) {
    auto open = lock_db_and_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& [db, session] = *open;
    // Any text is stored as sent, the empty text included; only an absent one is NULL.
    if (auto assigned = database::set_credential_collection(*db, id, as_view(collection)); !assigned) {
        return refuse(CommandError::database(assigned.error()));
    }
    // Unlike add and update, an empty text is listed as empty rather than as none, and
    // cmd_get_collections then leaves it uncounted.
    if (CredentialPlaintext* listed = first_with_id(session->credential_cache, id)) {
        listed->collection = std::move(collection);
    }
    return nullptr;
}

} // namespace brindlex::commands
