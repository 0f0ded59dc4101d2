// Argon2's compression function on 256-bit registers: four 64-bit words per register, one register
// per row of P's 4x4 word matrix, so each BLAKE2b half-round is one G over four registers.
// Built with -mavx2; nothing here may be reached on a processor without AVX2.
#include "crypto/argon2_block.hpp"

#include <immintrin.h>

namespace brindlex::crypto {
namespace {

inline __m256i rotr32(__m256i x) {
    return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline __m256i rotr24(__m256i x) {
    const __m256i bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, //
                                           3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, bytes);
}

inline __m256i rotr16(__m256i x) {
    const __m256i bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, //
                                           2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, bytes);
}

inline __m256i rotr63(__m256i x) {
    return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
}

// BlaMka: x + y + 2 * lo32(x) * lo32(y).
inline __m256i blamka(__m256i x, __m256i y) {
    const __m256i product = _mm256_mul_epu32(x, y);
    return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(product, product));
}

inline void mix(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    a = blamka(a, b);
    d = rotr32(_mm256_xor_si256(d, a));
    c = blamka(c, d);
    b = rotr24(_mm256_xor_si256(b, c));
    a = blamka(a, b);
    d = rotr16(_mm256_xor_si256(d, a));
    c = blamka(c, d);
    b = rotr63(_mm256_xor_si256(b, c));
}

// P on 16 words held as a = v0..v3, b = v4..v7, c = v8..v11, d = v12..v15: the column step, then the
// diagonal step with b, c, d turned by one, two and three words, then turned back.
inline void permute(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    mix(a, b, c, d);
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
    mix(a, b, c, d);
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

constexpr int registers = 32; // of four words each

} // namespace

void argon2_compress_avx2(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next, bool with_xor) {
    const auto* p = reinterpret_cast<const __m256i*>(prev->v);
    const auto* q = reinterpret_cast<const __m256i*>(ref->v);
    auto* out = reinterpret_cast<__m256i*>(next->v);
    __m256i r[registers];
    __m256i keep[registers]; // X ^ Y (and the old block), added back at the end
    for (int k = 0; k < registers; ++k) {
        r[k] = _mm256_xor_si256(_mm256_loadu_si256(p + k), _mm256_loadu_si256(q + k));
        keep[k] = with_xor ? _mm256_xor_si256(r[k], _mm256_loadu_si256(out + k)) : r[k];
    }
    // Row i is words 16i..16i+15: registers 4i..4i+3.
    for (int i = 0; i < 8; ++i) {
        permute(r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]);
    }
    // Column j is the word pair 2j, 2j+1 of every row. Register 4i+k holds the pairs of columns 2k
    // and 2k+1 of row i; two rows' halves make one register of a column.
    for (int k = 0; k < 4; ++k) {
        __m256i lo[4];
        __m256i hi[4];
        for (int s = 0; s < 4; ++s) {
            const __m256i upper = r[8 * s + k];
            const __m256i lower = r[8 * s + 4 + k];
            lo[s] = _mm256_permute2x128_si256(upper, lower, 0x20);
            hi[s] = _mm256_permute2x128_si256(upper, lower, 0x31);
        }
        permute(lo[0], lo[1], lo[2], lo[3]);
        permute(hi[0], hi[1], hi[2], hi[3]);
        for (int s = 0; s < 4; ++s) {
            r[8 * s + k] = _mm256_permute2x128_si256(lo[s], hi[s], 0x20);
            r[8 * s + 4 + k] = _mm256_permute2x128_si256(lo[s], hi[s], 0x31);
        }
    }
    for (int k = 0; k < registers; ++k) {
        _mm256_storeu_si256(out + k, _mm256_xor_si256(keep[k], r[k]));
    }
}

} // namespace brindlex::crypto
