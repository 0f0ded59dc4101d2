#pragma once

#include <cstddef>
#include <cstdint>

namespace brindlex::crypto {

// Argon2's working memory: an anonymous mapping, aligned to and advised for 2 MiB transparent huge
// pages. Faulting 64 MiB in as 32 huge pages instead of 16,384 small ones is most of the cost of a
// fresh derivation. Where the kernel refuses the advice the mapping simply keeps small pages.

// nullptr when the mapping fails (never an exception or an abort). Contents start zeroed.
std::uint8_t* map_working_memory(std::size_t bytes);
// Unmaps without wiping: for memory the caller has wiped already.
void unmap_working_memory(std::uint8_t* memory, std::size_t bytes);

// libargon2's allocate_cbk / free_cbk over the mapping above. libargon2 wipes the memory itself
// before it hands it back.
int argon2_allocate_working_memory(std::uint8_t** memory, std::size_t bytes);
void argon2_free_working_memory(std::uint8_t* memory, std::size_t bytes);

} // namespace brindlex::crypto
