#pragma once

#include <cstddef>

namespace brindlex::testing {

// While it lives, the program's own anonymous mappings of `smallest` bytes or more fail with ENOMEM,
// as they do when the address space is used up: Argon2's working memory is such a mapping, so no
// derivation gets its memory. Smaller mappings, and everything the C and C++ libraries map for
// themselves, are left alone.
//
// Only for the test programs linked with -Wl,--wrap=mmap and refused_mappings.cpp (see
// brindlex_refusable_mappings in CMakeLists.txt): there every mmap call of the program's own code
// passes through the wrapper. One at a time.
class RefusedMappings {
public:
    explicit RefusedMappings(std::size_t smallest = std::size_t{1} << 20);
    ~RefusedMappings();
    RefusedMappings(const RefusedMappings&) = delete;
    RefusedMappings& operator=(const RefusedMappings&) = delete;

    // How many mappings were refused so far.
    int refused() const;
};

} // namespace brindlex::testing
