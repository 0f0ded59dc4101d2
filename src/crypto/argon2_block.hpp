#pragma once

// Argon2's 1 KiB memory block and its compression function G. Included by the vectorised translation
// units, which are built with instruction-set flags of their own: keep this header free of anything
// that could instantiate a shared inline function there (no standard library templates).

#include <cstdint>

namespace brindlex::crypto {

inline constexpr unsigned argon2_block_words = 128;

struct alignas(64) Argon2Block {
    std::uint64_t v[argon2_block_words];
};

// Told the first word of the new block as soon as it is final, a little before the compression ends:
// where that word picks the next reference block, the caller names that block, and the compression
// loads it from memory bit by bit while it computes the rest (all at once would stall it).
struct Argon2FirstWord {
    const Argon2Block* (*next_reference)(const void* context, std::uint64_t first_word);
    const void* context;
};

// next = G(prev, ref), or next ^= G(prev, ref) with `with_xor` (passes after the first, version 19).
// G(X, Y) = P(X ^ Y) ^ X ^ Y, P being BLAKE2b's round with the multiplying BlaMka mix, applied to
// the eight rows and then the eight columns of 16-byte registers. `next` may be `ref`; `first_word`
// may be null.
using Argon2Compress = void (*)(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next,
                                bool with_xor, const Argon2FirstWord* first_word);

// Built with -mavx2: call only where the processor has AVX2.
void argon2_compress_avx2(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next, bool with_xor,
                          const Argon2FirstWord* first_word);
// Built with -mssse3: call only where the processor has SSSE3.
void argon2_compress_ssse3(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next, bool with_xor,
                           const Argon2FirstWord* first_word);

} // namespace brindlex::crypto
