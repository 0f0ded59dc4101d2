#pragma once

// The set-up hook's own steps, free of the window: where the vault lives and opening it. Every
// failure carries its message and the position of the failing step; the hook ends the program
// with it.

#include "database/database.hpp"
#include "main/startup_failure.hpp"
#include "main/vault_files.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brindlex::app {

inline constexpr std::string_view data_folder_name = ".brindlex";

// The profile folder: `home` when set and not empty, else `account_home` (the password-database
// entry) when set and not empty, else ".".
std::filesystem::path choose_profile_folder(std::optional<std::string_view> home,
                                            std::optional<std::string_view> account_home);

// The same from $HOME and this user's password-database entry.
std::filesystem::path profile_folder();

// Creates `.brindlex` under `profile` (with missing parents) and opens `vault.db` in it, the folder
// and the vault's files for their owner alone (created so, and tightened when found wider).
// Failures: "No se pudo crear la carpeta del vault: <cause>", "Ruta de BD inválida",
// "No se pudo proteger la carpeta del vault: …" or "… el archivo del vault: …" (a mode that stays open
// to other accounts, see make_vault_private), "No se pudo inicializar la base de datos: <DbInitError>".
[[nodiscard]] std::expected<database::Database, StartupFailure>
open_vault_database(const std::filesystem::path& profile);

} // namespace brindlex::app
