#pragma once

#include "commands/records.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/vault_key.hpp"
#include "database/database.hpp"
#include "database/db_error.hpp"
#include "database/rows.hpp"

#include <expected>
#include <optional>
#include <vector>

namespace brindlex::commands {

// Opens stored rows one after another under one key, with the cipher keyed once for all of them.
class CredentialOpener {
public:
    explicit CredentialOpener(const crypto::VaultKey& vault_key) : fields_(vault_key) {}

    // Opens `row` straight into `record` (user name, password, then address and notes when present).
    // False when any of them does not open; `record`'s opened texts are then wiped, and the cipher's
    // error is dropped without a trace.
    bool open_into(const database::CredentialEncrypted& row, CredentialPlaintext& record);

    // Opens `row` into a new record at the end of `list`; when it does not open, nothing is added and
    // nothing of it stays behind in the list's storage.
    void append_opened(const database::CredentialEncrypted& row, std::vector<CredentialPlaintext>& list);

private:
    crypto::FieldOpener fields_;
};

// Opens one stored row: user name, password, then address and notes when present. Nothing when any
// of them does not open; the cipher's error is dropped without a trace.
std::optional<CredentialPlaintext> decrypt_credential(const crypto::VaultKey& vault_key,
                                                      const database::CredentialEncrypted& row);

// Opens every row in order, leaving out the rows that do not open. Never fails.
std::vector<CredentialPlaintext> decrypt_all_credentials(std::vector<database::CredentialEncrypted> rows,
                                                         const crypto::VaultKey& vault_key);

// Reads every stored credential in service order and opens each row as it is read (rows that do not
// open are left out, as decrypt_all_credentials leaves them). The rows are never held as a list: each
// is read into storage reused from row to row. A failure of the read is the whole result; what was
// opened before it is wiped and released.
[[nodiscard]] std::expected<std::vector<CredentialPlaintext>, database::DbError>
load_credentials(database::Database& db, const crypto::VaultKey& vault_key);

} // namespace brindlex::commands
