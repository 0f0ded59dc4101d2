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

// next = G(prev, ref), or next ^= G(prev, ref) with `with_xor` (passes after the first, version 19).
// G(X, Y) = P(X ^ Y) ^ X ^ Y, P being BLAKE2b's round with the multiplying BlaMka mix, applied to
// the eight rows and then the eight columns of 16-byte registers. `next` may be `ref`.
using Argon2Compress = void (*)(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next,
                                bool with_xor);

// Built with -mavx2: call only where the processor has AVX2.
void argon2_compress_avx2(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next, bool with_xor);
// Built with -mssse3: call only where the processor has SSSE3.
void argon2_compress_ssse3(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next, bool with_xor);

} // namespace brindlex::crypto
