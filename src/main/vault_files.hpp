#pragma once

// The vault's folder and files are for their owner alone: the folder 0700, the database and the
// engine's side files beside it 0600. The salt and the verifier in the database would otherwise let
// any other account on the machine guess the master password offline, and another account that can
// write the folder could delete or swap the vault.

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace brindlex::app {

inline constexpr std::string_view vault_file_name = "vault.db";
// The database file and the write-ahead log and shared-memory index the engine keeps beside it.
inline constexpr std::array<std::string_view, 3> vault_file_names{vault_file_name, "vault.db-wal",
                                                                  "vault.db-shm"};

// Creates `folder` with mode 0700, and its missing parents with the usual mode. A folder that exists
// already is fine as it is (see make_vault_private).
std::error_code create_private_folder(const std::filesystem::path& folder);

// Whether this process's connection to the vault is open yet. Closing any descriptor of a file drops
// every lock the process holds on it, so once the engine holds its locks the files are changed only
// through descriptors that leave them alone.
enum class VaultConnection { not_open, open };

// The folder or vault file whose mode stays open to other accounts, and why.
struct PrivateModeError {
    std::filesystem::path path;
    bool folder = false;
    mode_t mode = 0; // the mode it keeps
    std::string cause;
};

// "No se pudo proteger la carpeta del vault: <path> (modo 0755): <cause>", or "… el archivo del vault: …".
std::string private_mode_error_text(const PrivateModeError& error);

// Makes the vault's folder and its files that exist private, changing only what this account owns:
// - the folder (a symbolic link at its name is followed: the user made it) loses its group and other
//   bits; a folder of another account is left as it is unless others can write in it;
// - vault.db loses every bit beyond owner read and write, so that a vault its owner made read-only
//   stays so;
// - the engine's side files get 0600: the engine gives a new side file the database file's mode, and
//   one left read-only would keep the vault read-only after its owner allows writing again.
// Entries of other kinds under these names (a link, a pipe, a folder) are left as they are and never
// opened for reading. A folder or vault file that still lets other accounts in afterwards is the error
// (another account's, a change the system refuses, no /proc once the connection is open). With
// VaultConnection::not_open the changes go through descriptors opened for reading (fchmod), which
// needs no /proc; the side files the engine creates then copy a private mode.
[[nodiscard]] std::expected<void, PrivateModeError> make_vault_private(const std::filesystem::path& folder,
                                                                       VaultConnection connection);

// Creates `file` empty with mode 0600 when nothing has that name yet. The engine then opens a file
// that only its owner can read, and gives its side files the same mode.
void create_private_file(const std::filesystem::path& file);

} // namespace brindlex::app
