#pragma once

#include "commands/records.hpp"
#include "crypto/vault_key.hpp"
#include "database/rows.hpp"

#include <optional>
#include <vector>

namespace brindlex::commands {

// Opens one stored row: user name, password, then address and notes when present. Nothing when any
// of them does not open; the cipher's error is dropped without a trace.
std::optional<CredentialPlaintext> decrypt_credential(const crypto::VaultKey& vault_key,
                                                      const database::CredentialEncrypted& row);

// Opens every row in order, leaving out the rows that do not open. Never fails.
std::vector<CredentialPlaintext> decrypt_all_credentials(std::vector<database::CredentialEncrypted> rows,
                                                         const crypto::VaultKey& vault_key);

} // namespace brindlex::commands
