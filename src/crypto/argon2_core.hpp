#pragma once

#include "crypto/argon2_block.hpp"
#include "crypto/argon2_raw.hpp"
#include "crypto/kdf_workspace.hpp"

#include <cstdint>
#include <span>

namespace brindlex::crypto {

// Argon2 (RFC 9106, all three variants, versions 16 and 19) with the block compression given, on
// huge-page working memory, every lane on the calling thread in the order of libargon2's
// single-threaded run. Gives libargon2's output bit for bit.

// The inputs this core computes: the ones libargon2 accepts, narrowed to plain checks. For anything
// else, libargon2 itself gives the refusal, so the error codes stay its own.
bool argon2_core_accepts(const Argon2Input& input, std::size_t out_size);

// libargon2's result code: ARGON2_OK, or ARGON2_MEMORY_ALLOCATION_ERROR when the working memory
// cannot be mapped. Works in `workspace`, which it leaves wiped. Requires argon2_core_accepts().
int run_argon2_core(const Argon2Input& input, std::span<std::uint8_t> out, Argon2Compress compress,
                    KdfWorkspace& workspace);

} // namespace brindlex::crypto
