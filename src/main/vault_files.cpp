#include "main/vault_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex::app {
namespace {

constexpr mode_t folder_mode = 0700;
constexpr mode_t file_mode = 0600;

// A descriptor that names a file without opening it for reading or writing: it needs no permission
// on the file, never waits on a pipe, and closing it leaves the engine's locks on the file in place
// (closing any other descriptor of a file drops every lock this process holds on it).
class PathDescriptor {
public:
    PathDescriptor(const std::filesystem::path& path, bool folder)
        : fd_(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0))) {}
    ~PathDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PathDescriptor(const PathDescriptor&) = delete;
    PathDescriptor& operator=(const PathDescriptor&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_;
};

// Clears every permission bit outside `allowed` on `path` itself when it is of the kind expected.
// The mode is read from and changed on the one file the descriptor holds, so a file swapped in under
// the same name meanwhile is never touched. fchmod refuses a descriptor of this kind; the
// descriptor's entry in /proc/self/fd reaches the same file.
void remove_bits(const std::filesystem::path& path, mode_t allowed, bool folder) {
    const PathDescriptor descriptor(path, folder);
    if (!descriptor.is_open()) {
        return;
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        return;
    }
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
        return;
    }
    const mode_t mode = status.st_mode & 07777;
    if ((mode & ~allowed) != 0) {
        const std::string held = "/proc/self/fd/" + std::to_string(descriptor.get());
        static_cast<void>(::chmod(held.c_str(), mode & allowed));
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
