#pragma once

#include "commands/records.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/vault_key.hpp"
#include "database/rows.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace brindlex::commands {

// Opens one stored row: user name, password, then address and notes when present. Nothing when any
// of them does not open; the cipher's error is dropped without a trace.
std::optional<CredentialPlaintext> decrypt_credential(const crypto::VaultKey& vault_key,
                                                      const database::CredentialEncrypted& row);
// The same with an opener already keyed with the vault key.
std::optional<CredentialPlaintext> decrypt_credential(crypto::FieldOpener& opener,
                                                      const database::CredentialEncrypted& row);

// Opens every row in order, leaving out the rows that do not open. Never fails.
std::vector<CredentialPlaintext> decrypt_all_credentials(std::vector<database::CredentialEncrypted> rows,
                                                         const crypto::VaultKey& vault_key);

// Whether the record's lower-cased service contains `lowered_query` as one contiguous run.
bool service_matches(std::string_view lowered_query, const CredentialPlaintext& record);

// Wipes the decrypted fields of one record (user name, password, address, notes) and empties them.
void wipe_credential(CredentialPlaintext& record);

// Wipes the decrypted fields of every record, then releases the records and the list's storage.
void release_credentials(std::vector<CredentialPlaintext>& list);

// Appends a record at the end of the list. When the list must grow, the records are moved to the new
// storage and what the move leaves behind in the old one is wiped before it is released (short texts
// are copied by a move, not handed over).
void append_credential(std::vector<CredentialPlaintext>& list, CredentialPlaintext record);

} // namespace brindlex::commands
