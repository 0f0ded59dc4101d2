#include "commands/decryption.hpp"

#include "commands/credential_list.hpp"
#include "database/operations.hpp"

#include <utility>

namespace brindlex::commands {
namespace {

// Opens an optional sealed field: absent stays absent; false when a present one does not open.
bool open_optional(const std::optional<std::string>& sealed, crypto::FieldOpener& fields,
                   std::optional<std::string>& out) {
    if (!sealed) {
        out.reset();
        return true;
    }
    return fields.open_into(*sealed, out ? *out : out.emplace()).has_value();
}

} // namespace

bool CredentialOpener::open_into(const database::CredentialEncrypted& row, CredentialPlaintext& record) {
    // Each field is opened in its place in the record, so that no moved-from copy of a text stays
    // behind; a field that does not open is wiped by the opener, the ones before it here.
    if (!fields_.open_into(row.username_encrypted, record.username)) {
        return false;
    }
    if (!fields_.open_into(row.password_encrypted, record.password) ||
        !open_optional(row.url_encrypted, fields_, record.url) ||
        !open_optional(row.notes_encrypted, fields_, record.notes)) {
        wipe_credential(record);
        return false;
    }
    record.id = row.id;
    record.service = row.service;
    record.favorite = row.favorite;
    record.collection = row.collection;
    record.created_at = row.created_at;
    record.updated_at = row.updated_at;
    return true;
}

void CredentialOpener::append_opened(const database::CredentialEncrypted& row,
                                     std::vector<CredentialPlaintext>& list) {
    make_room_for_one(list);
    if (!open_into(row, list.emplace_back())) {
        list.pop_back(); // its texts are wiped already
    }
}

std::optional<CredentialPlaintext> decrypt_credential(const crypto::VaultKey& vault_key,
                                                      const database::CredentialEncrypted& row) {
    CredentialOpener opener(vault_key);
    // Built in the returned object itself, so that no moved-from copy of the texts stays behind.
    std::optional<CredentialPlaintext> record(std::in_place);
    if (!opener.open_into(row, *record)) {
        record.reset();
    }
    return record;
}

std::vector<CredentialPlaintext> decrypt_all_credentials(std::vector<database::CredentialEncrypted> rows,
                                                         const crypto::VaultKey& vault_key) {
    std::vector<CredentialPlaintext> records;
    records.reserve(rows.size());
    CredentialOpener opener(vault_key);
    for (const database::CredentialEncrypted& row : rows) {
        opener.append_opened(row, records);
    }
    return records;
}

std::expected<std::vector<CredentialPlaintext>, database::DbError>
load_credentials(database::Database& db, const crypto::VaultKey& vault_key) {
    std::vector<CredentialPlaintext> records;
    CredentialOpener opener(vault_key);
    auto read = database::read_credentials(
        db, [&](std::size_t expected_rows) { records.reserve(expected_rows); },
        [&](const database::CredentialEncrypted& row) { opener.append_opened(row, records); });
    if (!read) {
        release_credentials(records);
        return std::unexpected(std::move(read.error()));
    }
    return records;
}

} // namespace brindlex::commands
