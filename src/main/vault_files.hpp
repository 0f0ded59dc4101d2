#pragma once

// The vault's folder and files are for their owner alone: the folder 0700, the database and the
// engine's side files beside it 0600. The salt and the verifier in the database would otherwise let
// any other account on the machine guess the master password offline.

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace brindlex::app {

inline constexpr std::string_view vault_file_name = "vault.db";
// The database file and the write-ahead log and shared-memory index the engine keeps beside it.
inline constexpr std::array<std::string_view, 3> vault_file_names{vault_file_name, "vault.db-wal",
                                                                  "vault.db-shm"};

// Creates `folder` with mode 0700, and its missing parents with the usual mode. A folder that exists
// already is fine as it is (see tighten_vault_modes).
std::error_code create_private_folder(const std::filesystem::path& folder);

// Takes the group and other bits off `folder`, and every bit beyond owner read and write off the
// vault files in it that exist. Only bits are removed, and only from these four when they are a
// folder and regular files (a symbolic link is left as it is); a change the system refuses is left
// undone, so that a vault that cannot be tightened still opens. Each file is changed through a
// descriptor of its own that leaves the engine's locks alone, so this may run while the vault is
// open.
void tighten_vault_modes(const std::filesystem::path& folder);

// Creates `file` empty with mode 0600 when nothing has that name yet. The engine then opens a file
// that only its owner can read, and gives its side files the same mode.
void create_private_file(const std::filesystem::path& file);

} // namespace brindlex::app
