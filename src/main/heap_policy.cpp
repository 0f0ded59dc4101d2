#include "main/heap_policy.hpp"

#include <cstddef>
#include <malloc.h>

namespace brindlex::app {
namespace {

// glibc's own ceiling for its moving threshold on 64-bit systems (DEFAULT_MMAP_THRESHOLD_MAX), and
// the trim threshold it pairs with it (twice the threshold).
constexpr int largest_heap_block = 32 << 20;
constexpr int kept_at_top = 2 * largest_heap_block;

} // namespace

void keep_freed_memory() {
    // A refusal (another allocator in place, as under a sanitizer) leaves the defaults: slower, not wrong.
    static_cast<void>(::mallopt(M_MMAP_THRESHOLD, largest_heap_block));
    static_cast<void>(::mallopt(M_TRIM_THRESHOLD, kept_at_top));
}

} // namespace brindlex::app
