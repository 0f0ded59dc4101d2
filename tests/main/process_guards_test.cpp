// The start-up calls that keep the program's files and memory to its user. Each runs in a child
// process: the core-size limit cannot be raised again, and the mask and the dumpable flag belong to
// the whole process.

#include "main/process_guards.hpp"
#include "support/child_process.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace brindlex::app {
namespace {

using testing::text_from_child;

std::string limit_text(rlim_t value) {
    return value == RLIM_INFINITY ? "unlimited" : std::to_string(value);
}

// The calling process's core-size limit, soft and hard.
std::string core_limit() {
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    return fmt::format("core {}/{}", limit_text(core.rlim_cur), limit_text(core.rlim_max));
}

TEST(KeepMemoryPrivate, NoCoreFileForEitherBuildAndOnlyTheTestBuildStaysReadable) {
    const struct {
        MemoryReaders readers;
        const char* expected;
    } cases[] = {
        {MemoryReaders::none, "core 0/0, dumpable 0; child core 0/0"},
        {MemoryReaders::same_user, "core 0/0, dumpable 1; child core 0/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string seen = text_from_child([&] {
            // Start from the widest limit the process may set, as a shell with `ulimit -c unlimited`.
            rlimit wide{};
            ::getrlimit(RLIMIT_CORE, &wide);
            wide.rlim_cur = wide.rlim_max;
            ::setrlimit(RLIMIT_CORE, &wide);
            auto guarded = keep_memory_private(c.readers);
            if (!guarded) {
                return memory_guard_error_text(guarded.error());
            }
            // A process started afterwards (WebKit's are) inherits the limit.
            return fmt::format("{}, dumpable {}; child {}", core_limit(),
                               ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), text_from_child(core_limit));
        });
        EXPECT_EQ(seen, c.expected);
    }
}

// One system call the kernel refuses from now on, for the rest of the calling process: the call's
// number, the argument that picks the case (by position) and its value, and the errno it then gets.
struct Refusal {
    long call;
    unsigned argument;
    unsigned value;
    int error;
};

// Installs a seccomp filter that fails each listed call with its errno and lets everything else
// through. Returns a text saying why it could not, or empty.
std::string refuse_calls(const std::vector<Refusal>& refusals) {
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture value for this target"
#endif
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    for (const Refusal& r : refusals) {
        // The low half of the argument (the values here are small).
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(r.call), 0, 3));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                   static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * r.argument)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, r.value, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K,
                                   SECCOMP_RET_ERRNO | (static_cast<unsigned>(r.error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        return std::string("no seccomp filter: ") + std::strerror(errno);
    }
    return {};
}

TEST(KeepMemoryPrivate, ARefusalOfTheSystemNamesTheCallAndItsOwnCause) {
    // The core-size limit goes through setrlimit or prlimit64, whichever the C library uses.
    const Refusal no_core_limit[] = {{SYS_setrlimit, 0, RLIMIT_CORE, EPERM},
                                     {SYS_prlimit64, 1, RLIMIT_CORE, EPERM}};
    const Refusal no_dumpable_flag{SYS_prctl, 0, PR_SET_DUMPABLE, EACCES};
    const struct {
        const char* what;
        bool limit_refused;
        bool flag_refused;
        MemoryReaders readers;
        const char* expected;
    } cases[] = {
        {"the limit refused", true, false, MemoryReaders::none,
         "setrlimit(RLIMIT_CORE, 0): Operation not permitted"},
        {"the limit refused, test build", true, false, MemoryReaders::same_user,
         "setrlimit(RLIMIT_CORE, 0): Operation not permitted"},
        {"both refused: the first refusal is told, not a later one", true, true, MemoryReaders::none,
         "setrlimit(RLIMIT_CORE, 0): Operation not permitted"},
        {"the flag refused", false, true, MemoryReaders::none,
         "prctl(PR_SET_DUMPABLE, 0): Permission denied"},
        {"the flag refused, but the test build never asks for it", false, true, MemoryReaders::same_user,
         "kept; core 0/0, dumpable 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string seen = text_from_child([&] {
            std::vector<Refusal> refusals;
            if (c.limit_refused) {
                refusals.insert(refusals.end(), std::begin(no_core_limit), std::end(no_core_limit));
            }
            if (c.flag_refused) {
                refusals.push_back(no_dumpable_flag);
            }
            if (std::string failed = refuse_calls(refusals); !failed.empty()) {
                return failed;
            }
            auto guarded = keep_memory_private(c.readers);
            if (!guarded) {
                return memory_guard_error_text(guarded.error());
            }
            return fmt::format("kept; {}, dumpable {}", core_limit(), ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
        });
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(MakeNewFilesPrivate, TheMaskTakesGroupAndOtherBitsWhateverItWasBefore) {
    for (const mode_t before : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
        SCOPED_TRACE(before);
        const std::string seen = text_from_child([before] {
            ::umask(before);
            make_new_files_private();
            return fmt::format("{:o}", ::umask(0));
        });
        EXPECT_EQ(seen, "77");
    }
}

} // namespace
} // namespace brindlex::app
