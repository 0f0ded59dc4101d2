#include "crypto/working_memory.hpp"

#include <argon2.h>
#include <cstdint>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace brindlex::crypto {
namespace {

constexpr std::size_t huge_page_size = std::size_t{2} << 20;

std::size_t page_size() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::size_t round_up(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

void* map_anonymous(std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

} // namespace

std::uint8_t* map_working_memory(std::size_t bytes) {
    const std::size_t page = page_size();
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - huge_page_size - page) {
        return nullptr;
    }
    const std::size_t length = round_up(bytes, page);
    if (length < huge_page_size) {
        return static_cast<std::uint8_t*>(map_anonymous(length));
    }
    // Map one huge page more than needed and cut the ends off, so the block starts on a 2 MiB
    // boundary and every 2 MiB of it can be one huge page.
    const std::size_t reserved = length + huge_page_size;
    auto* start = static_cast<std::uint8_t*>(map_anonymous(reserved));
    if (start == nullptr) {
        return nullptr;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = round_up(address, huge_page_size) - address;
    std::uint8_t* aligned = start + head;
    if (head != 0) {
        ::munmap(start, head);
    }
    if (const std::size_t tail = reserved - head - length; tail != 0) {
        ::munmap(aligned + length, tail);
    }
    // Refused where transparent huge pages are off or missing: small pages then, without complaint.
    (void)::madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

void unmap_working_memory(std::uint8_t* memory, std::size_t bytes) {
    if (memory != nullptr) {
        ::munmap(memory, round_up(bytes, page_size()));
    }
}

int argon2_allocate_working_memory(std::uint8_t** memory, std::size_t bytes) {
    *memory = map_working_memory(bytes);
    return *memory != nullptr ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void argon2_free_working_memory(std::uint8_t* memory, std::size_t bytes) {
    unmap_working_memory(memory, bytes);
}

} // namespace brindlex::crypto
