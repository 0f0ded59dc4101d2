#include "main/vault_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brindlex::app {
namespace {

constexpr mode_t folder_mode = 0700;
constexpr mode_t file_mode = 0600;
constexpr mode_t group_and_other = 077;
constexpr mode_t written_by_others = 022;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string refusal(std::string_view call, int error) {
    return fmt::format("{}: {}", call, std::strerror(error));
}

void add_refusal(std::string& refusals, std::string_view call, int error) {
    if (!refusals.empty()) {
        refusals += "; ";
    }
    refusals += refusal(call, error);
}

// A folder or file held by an O_PATH descriptor: naming it needs no permission on it, never opens a
// pipe or a device, and closing the descriptor leaves the engine's locks on the file in place.
struct Held {
    const Descriptor& descriptor;
    struct stat status;
};

// Where a descriptor opened for reading reaches the held file again: `dir` and `name` (with
// `flags`), checked to be the same file by its device and inode.
struct Reopen {
    int dir;
    const char* name;
    int flags;
};

// Gives the held file `mode`. Before the connection opens, through a descriptor opened for reading,
// which fchmod takes (O_NONBLOCK: a pipe swapped in never waits; O_NOCTTY: a terminal never becomes
// ours). Otherwise, or when that is refused, through the held descriptor's entry in /proc/self/fd,
// which reaches the same file (fchmod refuses an O_PATH descriptor). Returns the refusals met, empty
// when the mode was set.
std::string change_mode(const Held& held, mode_t mode, VaultConnection connection, const Reopen& reopen) {
    std::string refusals;
    if (connection == VaultConnection::not_open) {
        const Descriptor readable(
            ::openat(reopen.dir, reopen.name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | reopen.flags));
        struct stat reached {};
        if (!readable.is_open()) {
            add_refusal(refusals, "open", errno);
        } else if (::fstat(readable.get(), &reached) != 0) {
            add_refusal(refusals, "fstat", errno);
        } else if (reached.st_dev == held.status.st_dev && reached.st_ino == held.status.st_ino) {
            if (::fchmod(readable.get(), mode) == 0) {
                return {};
            }
            add_refusal(refusals, "fchmod", errno);
        }
    }
    const std::string entry = "/proc/self/fd/" + std::to_string(held.descriptor.get());
    if (::chmod(entry.c_str(), mode) == 0) {
        return {};
    }
    add_refusal(refusals, "chmod(/proc/self/fd)", errno);
    return refusals;
}

std::unexpected<PrivateModeError> failure(std::filesystem::path path, bool folder, mode_t mode,
                                          std::string cause) {
    return std::unexpected(PrivateModeError{std::move(path), folder, mode, std::move(cause)});
}

// The cause when a mode stays open: another account's, or what the system refused.
std::string cause_of(bool own, const std::string& refusals, mode_t wanted) {
    if (!own) {
        return "pertenece a otra cuenta";
    }
    return refusals.empty() ? fmt::format("el sistema no aplicó el modo {:04o}", wanted) : refusals;
}

// The folder the vault lives in, as its link leads (for the report).
std::filesystem::path reached_folder(const std::filesystem::path& folder) {
    std::error_code error;
    auto reached = std::filesystem::canonical(folder, error);
    return error ? folder : reached;
}

} // namespace

std::string private_mode_error_text(const PrivateModeError& error) {
    return fmt::format("No se pudo proteger {} del vault: {} (modo {:04o}): {}",
                       error.folder ? "la carpeta" : "el archivo", error.path.native(), error.mode,
                       error.cause);
}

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

std::expected<void, PrivateModeError> make_vault_private(const std::filesystem::path& folder,
                                                         VaultConnection connection) {
    const uid_t self = ::geteuid();

    // The folder first, so that no other account can swap a file once it has been made private.
    const Descriptor folder_descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Held held_folder{folder_descriptor, {}};
    if (!folder_descriptor.is_open() || ::fstat(folder_descriptor.get(), &held_folder.status) != 0) {
        // The folder was there a moment ago; whatever hides it now hides it from the engine too.
        return {};
    }
    const bool own_folder = held_folder.status.st_uid == self;
    std::string refusals;
    const mode_t folder_wanted = held_folder.status.st_mode & folder_mode;
    if (own_folder && (held_folder.status.st_mode & 07777) != folder_wanted) {
        refusals = change_mode(held_folder, folder_wanted, connection,
                               Reopen{folder_descriptor.get(), ".", O_DIRECTORY});
        static_cast<void>(::fstat(folder_descriptor.get(), &held_folder.status));
    }
    const mode_t folder_now = held_folder.status.st_mode & 07777;
    if ((folder_now & (own_folder ? group_and_other : written_by_others)) != 0) {
        return failure(reached_folder(folder), true, folder_now,
                       cause_of(own_folder, refusals, folder_wanted));
    }

    for (const std::string_view name : vault_file_names) {
        const std::string file_name(name);
        const Descriptor descriptor(
            ::openat(folder_descriptor.get(), file_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        Held held{descriptor, {}};
        // A file that cannot be reached is missing for the engine too (or it says why it cannot open it).
        if (!descriptor.is_open() || ::fstat(descriptor.get(), &held.status) != 0 ||
            !S_ISREG(held.status.st_mode)) {
            continue;
        }
        const bool own = held.status.st_uid == self;
        const mode_t mode = held.status.st_mode & 07777;
        const mode_t wanted = name == vault_file_name ? mode & file_mode : file_mode;
        std::string file_refusals;
        if (own && mode != wanted) {
            file_refusals = change_mode(held, wanted, connection,
                                        Reopen{folder_descriptor.get(), file_name.c_str(), O_NOFOLLOW});
            static_cast<void>(::fstat(descriptor.get(), &held.status));
        }
        // A side file that stays read-only for its owner is still private; the next start gives it
        // owner write before the engine opens it.
        const mode_t now = held.status.st_mode & 07777;
        if ((now & group_and_other) != 0) {
            return failure(reached_folder(folder) / name, false, now, cause_of(own, file_refusals, wanted));
        }
    }
    return {};
}

void create_private_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file_mode);
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace brindlex::app
