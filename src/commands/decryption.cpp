#include "commands/decryption.hpp"

#include "commands/secret_text.hpp"
#include "commands/text_case.hpp"
#include "crypto/field_cipher.hpp"

namespace brindlex::commands {
namespace {

// Opens an optional sealed field: absent stays absent; false when a present one does not open.
bool open_optional(const std::optional<std::string>& sealed, crypto::FieldOpener& opener,
                   std::optional<std::string>& out) {
    if (!sealed) {
        out.reset();
        return true;
    }
    auto plain = opener.open(*sealed);
    if (!plain) {
        return false;
    }
    out = std::move(*plain);
    wipe_text(*plain); // a short text is copied by the move rather than handed over
    return true;
}

} // namespace

std::optional<CredentialPlaintext> decrypt_credential(const crypto::VaultKey& vault_key,
                                                      const database::CredentialEncrypted& row) {
    crypto::FieldOpener opener(vault_key);
    return decrypt_credential(opener, row);
}

std::optional<CredentialPlaintext> decrypt_credential(crypto::FieldOpener& opener,
                                                      const database::CredentialEncrypted& row) {
    auto username = opener.open(row.username_encrypted);
    if (!username) {
        return std::nullopt;
    }
    auto password = opener.open(row.password_encrypted);
    if (!password) {
        wipe_text(*username);
        return std::nullopt;
    }
    // Built in the returned object itself, so that no moved-from copy of the texts stays behind.
    std::optional<CredentialPlaintext> record(CredentialPlaintext{
        .id = row.id,
        .service = row.service,
        .username = {},
        .password = {},
        .url = std::nullopt,
        .notes = std::nullopt,
        .favorite = row.favorite,
        .collection = row.collection,
        .created_at = row.created_at,
        .updated_at = row.updated_at,
    });
    record->username = std::move(*username);
    record->password = std::move(*password);
    wipe_text(*username);
    wipe_text(*password);
    if (!open_optional(row.url_encrypted, opener, record->url) ||
        !open_optional(row.notes_encrypted, opener, record->notes)) {
        wipe_credential(*record);
        return std::nullopt;
    }
    return record;
}

std::vector<CredentialPlaintext> decrypt_all_credentials(std::vector<database::CredentialEncrypted> rows,
                                                         const crypto::VaultKey& vault_key) {
    std::vector<CredentialPlaintext> records;
    records.reserve(rows.size());
    crypto::FieldOpener opener(vault_key);
    for (const database::CredentialEncrypted& row : rows) {
        if (auto record = decrypt_credential(opener, row)) {
            records.push_back(std::move(*record));
            wipe_credential(*record);
        }
    }
    return records;
}

bool service_matches(std::string_view lowered_query, const CredentialPlaintext& record) {
    return lower_case(record.service).find(lowered_query) != std::string::npos;
}

void wipe_credential(CredentialPlaintext& record) {
    wipe_text(record.username);
    wipe_text(record.password);
    if (record.url) {
        wipe_text(*record.url);
    }
    if (record.notes) {
        wipe_text(*record.notes);
    }
}

void release_credentials(std::vector<CredentialPlaintext>& list) {
    for (CredentialPlaintext& record : list) {
        wipe_credential(record);
    }
    std::vector<CredentialPlaintext>().swap(list);
}

void append_credential(std::vector<CredentialPlaintext>& list, CredentialPlaintext record) {
    if (list.size() == list.capacity()) {
        std::vector<CredentialPlaintext> grown;
        grown.reserve(list.empty() ? 8 : list.size() * 2);
        for (CredentialPlaintext& listed : list) {
            grown.push_back(std::move(listed));
        }
        release_credentials(list);
        list.swap(grown);
    }
    list.push_back(std::move(record));
    wipe_credential(record);
}

} // namespace brindlex::commands
