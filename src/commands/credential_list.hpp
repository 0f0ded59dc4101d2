#pragma once

// The session's list of decrypted credentials: how its records are wiped, released and appended, so
// that no plain text the list held stays behind in memory it gave up.

#include "commands/records.hpp"

#include <vector>

namespace brindlex::commands {

// Wipes the decrypted fields of one record (user name, password, address, notes) and empties them.
void wipe_credential(CredentialPlaintext& record);

// Wipes the decrypted fields of every record, then releases the records and the list's storage.
void release_credentials(std::vector<CredentialPlaintext>& list);

// Makes room for one more record at the end of the list. When the list must grow, the records are
// moved to the new storage and what the move leaves behind in the old one is wiped before it is
// released (short texts are copied by a move, not handed over).
void make_room_for_one(std::vector<CredentialPlaintext>& list);

// Appends a record at the end of the list. When the list must grow, the records are moved to the new
// storage and what the move leaves behind in the old one is wiped before it is released (short texts
// are copied by a move, not handed over).
void append_credential(std::vector<CredentialPlaintext>& list, CredentialPlaintext record);

} // namespace brindlex::commands
