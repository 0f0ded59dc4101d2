#include "main/setup_app.hpp"

#include "base/utf8.hpp"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace brindlex::app {
namespace {

// The start-up failure of a mode that stays open to other accounts, naming the step that met it.
std::optional<StartupFailure> refusal_of(const std::expected<void, PrivateModeError>& made,
                                         std::source_location where = std::source_location::current()) {
    if (made) {
        return std::nullopt;
    }
    return StartupFailure{private_mode_error_text(made.error()), where};
}

} // namespace

std::filesystem::path choose_profile_folder(std::optional<std::string_view> home,
                                            std::optional<std::string_view> account_home) {
    if (home && !home->empty()) {
        return std::filesystem::path(*home);
    }
    if (account_home && !account_home->empty()) {
        return std::filesystem::path(*account_home);
    }
    return std::filesystem::path(".");
}

std::filesystem::path profile_folder() {
    std::optional<std::string_view> home;
    if (const char* value = std::getenv("HOME")) {
        home = value;
    }
    std::optional<std::string> account_home;
    if (!home || home->empty()) {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            account_home = found->pw_dir;
        }
    }
    return choose_profile_folder(home, account_home);
}

std::expected<database::Database, StartupFailure> open_vault_database(const std::filesystem::path& profile) {
    const std::filesystem::path folder = profile / data_folder_name;
    std::error_code error = create_private_folder(folder);
    if (!error && !std::filesystem::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        return std::unexpected(StartupFailure{"No se pudo crear la carpeta del vault: " + error.message(),
                                              std::source_location::current()});
    }
    const std::filesystem::path vault = folder / vault_file_name;
    const std::string& vault_text = vault.native();
    if (!base::is_valid_utf8(vault_text)) {
        return std::unexpected(StartupFailure{"Ruta de BD inválida", std::source_location::current()});
    }
    // Before the engine opens anything, so that the side files it creates copy a private mode.
    if (auto failure = refusal_of(make_vault_private(folder, VaultConnection::not_open))) {
        return std::unexpected(std::move(*failure));
    }
    create_private_file(vault);
    auto database = database::open_database(vault_text);
    if (!database) {
        return std::unexpected(StartupFailure{"No se pudo inicializar la base de datos: " +
                                                  database::db_init_error_debug_text(database.error()),
                                              std::source_location::current()});
    }
    // The engine forces the database file's mode onto the side files it has just created, past the
    // file-mode mask: a vault.db its owner made read-only leaves them read-only too.
    if (auto failure = refusal_of(make_vault_private(folder, VaultConnection::open))) {
        return std::unexpected(std::move(*failure));
    }
    return std::move(*database);
}

} // namespace brindlex::app
