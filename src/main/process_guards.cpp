#include "main/process_guards.hpp"

#include <cerrno>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace brindlex::app {

void make_new_files_private() {
    static_cast<void>(::umask(077));
}

std::string memory_guard_error_text(const MemoryGuardError& error) {
    return std::string(error.call) + ": " + std::strerror(error.error);
}

std::expected<void, MemoryGuardError> keep_memory_private(MemoryReaders readers) {
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0) {
        return std::unexpected(MemoryGuardError{"setrlimit(RLIMIT_CORE, 0)", errno});
    }
    if (readers == MemoryReaders::none && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        return std::unexpected(MemoryGuardError{"prctl(PR_SET_DUMPABLE, 0)", errno});
    }
    return {};
}

} // namespace brindlex::app
