// The start-up calls that keep the program's files and memory to its user. Each runs in a child
// process: the core-size limit cannot be raised again, and the mask and the dumpable flag belong to
// the whole process.

#include "main/process_guards.hpp"
#include "support/child_process.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex::app {
namespace {

using testing::run_in_child;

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
        const std::string seen = run_in_child([&] {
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
                               ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), run_in_child(core_limit));
        });
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(KeepMemoryPrivate, ARefusalNamesTheCallAndTheCause) {
    EXPECT_EQ(memory_guard_error_text({"prctl(PR_SET_DUMPABLE, 0)", EPERM}),
              std::string("prctl(PR_SET_DUMPABLE, 0): ") + std::strerror(EPERM));
}

TEST(MakeNewFilesPrivate, TheMaskTakesGroupAndOtherBitsWhateverItWasBefore) {
    for (const mode_t before : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
        SCOPED_TRACE(before);
        const std::string seen = run_in_child([before] {
            ::umask(before);
            make_new_files_private();
            return fmt::format("{:o}", ::umask(0));
        });
        EXPECT_EQ(seen, "77");
    }
}

} // namespace
} // namespace brindlex::app
