// The mmap wrapper that crypto_tests and commands_tests are linked with (-Wl,--wrap=mmap, see
// brindlex_refusable_mappings in CMakeLists.txt): every mmap call of their own code, Argon2's working
// memory included, passes through it, armed or not (tests/README.md).

#include "support/refused_mappings.hpp"

#include <atomic>
#include <cerrno>
#include <sys/mman.h>
#include <sys/types.h>

// With -Wl,--wrap=mmap the linker sends the program's own calls of mmap here and names the real one
// __real_mmap.
extern "C" void* __real_mmap(void* address, std::size_t length, int protection, int flags, int fd,
                             off_t offset);

namespace {

// The wrapper has no object to ask, so the refusal it applies lives here; 0 is "refuse nothing".
std::atomic<std::size_t> refuse_from{0};
std::atomic<int> refused_count{0};

} // namespace

extern "C" void* __wrap_mmap(void* address, std::size_t length, int protection, int flags, int fd,
                             off_t offset) {
    const std::size_t smallest = refuse_from.load();
    if (smallest != 0 && (flags & MAP_ANONYMOUS) != 0 && length >= smallest) {
        refused_count.fetch_add(1);
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return __real_mmap(address, length, protection, flags, fd, offset);
}

namespace brindlex::testing {

RefusedMappings::RefusedMappings(std::size_t smallest) {
    refused_count.store(0);
    refuse_from.store(smallest == 0 ? 1 : smallest);
}

RefusedMappings::~RefusedMappings() {
    refuse_from.store(0);
}

int RefusedMappings::refused() const {
    return refused_count.load();
}

} // namespace brindlex::testing
