// The commands test binary's own global allocation functions, for the probe in released_blocks.hpp.
// Every test in commands_tests runs on them, not on the allocator the programs link
// (src/main/wiping_heap.cpp): each block is handed out zero-filled to its usable size, so no test here
// ever reads bytes an earlier owner left in the heap (tests/README.md). They take and free blocks
// through malloc and free, which AddressSanitizer intercepts as usual, and cover every form that is
// not over-aligned (the library pairs the over-aligned ones itself).

#include "commands/released_blocks.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <stdexcept>
#include <string_view>

namespace brindlex::testing {
namespace {

struct Probe {
    const std::vector<std::string>* needles;
    std::vector<unsigned char>* seen;
    std::size_t released;
};

// The armed probe, if any: the one state that the allocation functions reach.
std::atomic<Probe*> armed_probe{nullptr};

void* try_allocate(std::size_t size) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        std::memset(block, 0, malloc_usable_size(block));
    }
    return block;
}

void* allocate(std::size_t size) {
    if (void* block = try_allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    if (Probe* probe = armed_probe.load()) {
        ++probe->released;
        const std::string_view bytes(static_cast<const char*>(block), malloc_usable_size(block));
        for (std::size_t i = 0; i < probe->needles->size(); ++i) {
            if (bytes.find((*probe->needles)[i]) != std::string_view::npos) {
                (*probe->seen)[i] = 1;
            }
        }
    }
    std::free(block);
}

} // namespace

ReleasedBlocks scan_released_blocks(const std::vector<std::string>& needles,
                                    const std::function<void()>& operation) {
    std::vector<unsigned char> seen(needles.size(), 0);
    Probe probe{&needles, &seen, 0};
    Probe* none = nullptr;
    if (!armed_probe.compare_exchange_strong(none, &probe)) {
        throw std::logic_error("the released-block probe is already armed");
    }
    try {
        operation();
    } catch (...) {
        armed_probe.store(nullptr);
        throw;
    }
    armed_probe.store(nullptr);
    ReleasedBlocks result;
    result.released = probe.released;
    for (std::size_t i = 0; i < needles.size(); ++i) {
        if (seen[i] != 0) {
            result.found.push_back(needles[i]);
        }
    }
    return result;
}

} // namespace brindlex::testing

void* operator new(std::size_t size) {
    return brindlex::testing::allocate(size);
}
void* operator new[](std::size_t size) {
    return brindlex::testing::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return brindlex::testing::try_allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return brindlex::testing::try_allocate(size);
}
void operator delete(void* block) noexcept {
    brindlex::testing::release(block);
}
void operator delete[](void* block) noexcept {
    brindlex::testing::release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    brindlex::testing::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    brindlex::testing::release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    brindlex::testing::release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    brindlex::testing::release(block);
}
