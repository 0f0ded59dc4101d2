#pragma once

// A probe on this test binary's heap (released_blocks.cpp replaces the global allocation functions
// here, and only here): while an operation runs under it, every block released through the global
// operator delete is searched for given byte strings just before it is freed. Every block is handed
// out zero-filled to its whole usable size, so a released block shows only what was written into it
// since it was taken, never what an earlier owner of the memory left there.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace brindlex::testing {

struct ReleasedBlocks {
    // The needles found in at least one released block, in the order they were given.
    std::vector<std::string> found;
    // How many blocks were released while the operation ran.
    std::size_t released = 0;
};

// Runs `operation` with the probe armed. Nothing the probe needs is allocated or released while it
// is armed, and only one operation runs under it at a time.
ReleasedBlocks scan_released_blocks(const std::vector<std::string>& needles,
                                    const std::function<void()>& operation);

} // namespace brindlex::testing
