#include "commands/decryption.hpp"

#include "commands/credential_list.hpp"
#include "commands/secret_text.hpp"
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

// decrypt_credential with an opener already keyed with the vault key.
std::optional<CredentialPlaintext> open_credential(crypto::FieldOpener& opener,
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

} // namespace

std::optional<CredentialPlaintext> decrypt_credential(const crypto::VaultKey& vault_key,
                                                      const database::CredentialEncrypted& row) {
    crypto::FieldOpener opener(vault_key);
    return open_credential(opener, row);
}

std::vector<CredentialPlaintext> decrypt_all_credentials(std::vector<database::CredentialEncrypted> rows,
                                                         const crypto::VaultKey& vault_key) {
    std::vector<CredentialPlaintext> records;
    records.reserve(rows.size());
    crypto::FieldOpener opener(vault_key);
    for (const database::CredentialEncrypted& row : rows) {
        if (auto record = open_credential(opener, row)) {
            records.push_back(std::move(*record));
            wipe_credential(*record);
        }
    }
    return records;
}

} // namespace brindlex::commands
