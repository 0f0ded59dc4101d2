/*
 * Sets up, inside a child forked by text_from_child, the condition a test asks for: another
 * account, no /proc, or no capabilities, then returns the body's text. Each helper returns an
 * empty string on success, or the failing call with the system's error text. Callers stop at the
 * first non-empty result and return it in place of the body's text.
 */
#include "support/account_conditions.hpp"

#include "support/child_process.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brindlex::testing {
namespace {

// Reads errno at once, so it must be called right after the failing call, before anything else can
// change errno.
std::string refused(std::string_view call) {
    return std::string(call) + ": " + std::strerror(errno);
}

// Writes `text` to a file that exists, as the kernel's per-process settings take it.
std::string write_setting(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return refused(path);
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The failure text is taken before close, which could overwrite errno.
    const std::string failure = written ? std::string() : refused(path);
    ::close(fd);
    return failure;
}

// A mount namespace of the calling process's own, its mounts hidden from the rest of the machine.
// Without the administrator's rights, inside a user namespace in which this account is the
// administrator (its files keep their owner).
std::string enter_mount_namespace() {
    if (is_administrator()) {
        if (::unshare(CLONE_NEWNS) != 0) {
            return refused("unshare(CLONE_NEWNS)");
        }
    } else {
        // The ids are read before unshare, because they are not yet mapped inside the new user
        // namespace.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return refused("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        }
        // An unprivileged process must deny setgroups before it writes gid_map. Each map makes id
        // 0 inside the namespace this account outside, so uid 1000 gives "0 1000 1".
        for (const auto& [path, text] :
             {std::pair{"/proc/self/setgroups", std::string("deny")},
              std::pair{"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
              std::pair{"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"}}) {
            if (auto failure = write_setting(path, text); !failure.empty()) {
                return failure;
            }
        }
    }
    // Making every mount private keeps the tmpfs later mounted over /proc from reaching the
    // machine's other mount namespaces.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return refused("mount(/, MS_PRIVATE)");
    }
    return {};
}

std::string drop_capabilities() {
    // Pid 0 names the calling thread, and the zeroed data empties its effective, permitted and
    // inheritable sets.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capset, &header, none) != 0) {
        return refused("capset");
    }
    return {};
}

} // namespace

bool is_administrator() {
    return ::geteuid() == 0;
}

bool give_to_other_account(const std::filesystem::path& path) {
    if (!is_administrator()) {
        return false;
    }
    bool given = ::lchown(path.c_str(), other_account, other_account) == 0;
    // lchown changes symlinks themselves, and symlink_status keeps a link to a directory from
    // being walked. Every entry is still tried after a failure, and any failure makes the result
    // false.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            given = ::lchown(entry.path().c_str(), other_account, other_account) == 0 && given;
        }
    }
    return given;
}

std::string run_as_ordinary_account(const std::function<std::string()>& body) {
    return text_from_child([&] {
        // Groups are set first, because after setuid the process may no longer change them.
        if (is_administrator() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(other_account) != 0 || ::setuid(other_account) != 0)) {
            return refused("setuid(nobody)");
        }
        return body();
    });
}

std::string run_without_proc(const std::function<std::string()>& body) {
    return text_from_child([&] {
        // Failures before /proc is hidden carry proc_not_hidden, so a test can recognise a machine
        // that forbids it. Capabilities are dropped last, because the mounts need them.
        if (auto failure = enter_mount_namespace(); !failure.empty()) {
            return std::string(proc_not_hidden) + failure;
        }
        if (::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") != 0) {
            return std::string(proc_not_hidden) + refused("mount(tmpfs, /proc)");
        }
        if (::access("/proc/self/fd", F_OK) == 0) {
            return std::string(proc_not_hidden) + "/proc/self/fd is still there";
        }
        if (auto failure = drop_capabilities(); !failure.empty()) {
            return failure;
        }
        return body();
    });
}

std::string run_without_capabilities(const std::function<std::string()>& body) {
    return text_from_child([&] {
        if (auto failure = drop_capabilities(); !failure.empty()) {
            return failure;
        }
        return body();
    });
}

} // namespace brindlex::testing
