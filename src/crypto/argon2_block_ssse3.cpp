// Argon2's compression function on 128-bit registers, for processors without AVX2: two 64-bit words
// per register, as the 16-byte registers of Argon2's own description of P. Built with -mssse3 (the
// byte shuffle makes the 24- and 16-bit rotations one instruction); nothing here may be reached on a
// processor without SSSE3.
#include "crypto/argon2_block.hpp"

#include <tmmintrin.h>

namespace brindlex::crypto {
namespace {

inline __m128i rotr32(__m128i x) {
    return _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline __m128i rotr24(__m128i x) {
    return _mm_shuffle_epi8(x, _mm_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10));
}

inline __m128i rotr16(__m128i x) {
    return _mm_shuffle_epi8(x, _mm_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9));
}

inline __m128i rotr63(__m128i x) {
    return _mm_xor_si128(_mm_srli_epi64(x, 63), _mm_add_epi64(x, x));
}

// BlaMka: x + y + 2 * lo32(x) * lo32(y).
inline __m128i blamka(__m128i x, __m128i y) {
    const __m128i product = _mm_mul_epu32(x, y);
    return _mm_add_epi64(_mm_add_epi64(x, y), _mm_add_epi64(product, product));
}

inline void mix(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    a = blamka(a, b);
    d = rotr32(_mm_xor_si128(d, a));
    c = blamka(c, d);
    b = rotr24(_mm_xor_si128(b, c));
    a = blamka(a, b);
    d = rotr16(_mm_xor_si128(d, a));
    c = blamka(c, d);
    b = rotr63(_mm_xor_si128(b, c));
}

// P on the eight registers S0..S7 (words v0..v15, two to a register): the column step on word pairs,
// then the diagonal step, for which b and d are realigned by one word and the halves of c swapped.
inline void permute(__m128i& a0, __m128i& a1, __m128i& b0, __m128i& b1, __m128i& c0, __m128i& c1, __m128i& d0,
                    __m128i& d1) {
    mix(a0, b0, c0, d0);
    mix(a1, b1, c1, d1);
    __m128i t0 = _mm_alignr_epi8(b1, b0, 8); // v5 v6
    __m128i t1 = _mm_alignr_epi8(b0, b1, 8); // v7 v4
    b0 = t0;
    b1 = t1;
    t0 = c0;
    c0 = c1;                         // v10 v11
    c1 = t0;                         // v8 v9
    t0 = _mm_alignr_epi8(d0, d1, 8); // v15 v12
    t1 = _mm_alignr_epi8(d1, d0, 8); // v13 v14
    d0 = t0;
    d1 = t1;
    mix(a0, b0, c0, d0);
    mix(a1, b1, c1, d1);
    t0 = _mm_alignr_epi8(b0, b1, 8); // v4 v5
    t1 = _mm_alignr_epi8(b1, b0, 8); // v6 v7
    b0 = t0;
    b1 = t1;
    t0 = c0;
    c0 = c1;
    c1 = t0;
    t0 = _mm_alignr_epi8(d1, d0, 8); // v12 v13
    t1 = _mm_alignr_epi8(d0, d1, 8); // v14 v15
    d0 = t0;
    d1 = t1;
}

constexpr int registers = 64; // of two words each

} // namespace

void argon2_compress_ssse3(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next, bool with_xor,
                           const Argon2FirstWord* first_word) {
    const auto* p = reinterpret_cast<const __m128i*>(prev->v);
    const auto* q = reinterpret_cast<const __m128i*>(ref->v);
    auto* out = reinterpret_cast<__m128i*>(next->v);
    __m128i r[registers];
    __m128i keep[registers]; // X ^ Y (and the old block), added back at the end
    for (int k = 0; k < registers; ++k) {
        r[k] = _mm_xor_si128(_mm_loadu_si128(p + k), _mm_loadu_si128(q + k));
        keep[k] = with_xor ? _mm_xor_si128(r[k], _mm_loadu_si128(out + k)) : r[k];
    }
    // Row i: registers 8i..8i+7.
    for (int i = 0; i < 8; ++i) {
        __m128i* s = r + 8 * i;
        permute(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    }
    // Column j: register j of every row.
    const char* ahead = nullptr;
    for (int j = 0; j < 8; ++j) {
        permute(r[j], r[8 + j], r[16 + j], r[24 + j], r[32 + j], r[40 + j], r[48 + j], r[56 + j]);
        if (j == 0 && first_word != nullptr) {
            ahead = reinterpret_cast<const char*>(first_word->next_reference(
                first_word->context,
                static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_xor_si128(keep[0], r[0])))));
        }
        if (ahead != nullptr && j < 7) {
            // The sixteen lines of the next reference block, over the seven column steps left.
            for (int line = 3 * j; line < 3 * j + 3 && line < 16; ++line) {
                _mm_prefetch(ahead + 64 * line, _MM_HINT_T0);
            }
        }
    }
    for (int k = 0; k < registers; ++k) {
        _mm_storeu_si128(out + k, _mm_xor_si128(keep[k], r[k]));
    }
}

} // namespace brindlex::crypto
