#include "main/vault_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex::app {
namespace {

constexpr mode_t folder_mode = 0700;
constexpr mode_t file_mode = 0600;

// Clears every permission bit outside `allowed` on `path` when it is of the kind expected.
void remove_bits(const std::filesystem::path& path, mode_t allowed, bool folder) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return;
    }
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
        return;
    }
    const mode_t mode = status.st_mode & 07777;
    if ((mode & ~allowed) != 0) {
        static_cast<void>(::chmod(path.c_str(), mode & allowed));
    }
}

} // namespace

std::error_code create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.has_parent_path()) {
        std::filesystem::create_directories(folder.parent_path(), error);
        if (error) {
            return error;
        }
    }
    if (::mkdir(folder.c_str(), folder_mode) != 0 && errno != EEXIST) {
        return {errno, std::generic_category()};
    }
    return {};
}

void tighten_vault_modes(const std::filesystem::path& folder) {
    remove_bits(folder, folder_mode, true);
    for (const std::string_view name : vault_file_names) {
        remove_bits(folder / name, file_mode, false);
    }
}

void create_private_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file_mode);
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace brindlex::app
