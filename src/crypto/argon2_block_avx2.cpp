// Argon2's compression function on 256-bit registers of four 64-bit words. On the block's rows each
// register is a row of P's 4x4 word matrix; on its columns each 128-bit half works on a column of its
// own, which keeps the column rounds free of shuffles across the halves.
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

// The same mix on two independent sets of four registers, step by step, so each step of one set
// overlaps the latency of the other's.
inline void mix2(__m256i& a0, __m256i& b0, __m256i& c0, __m256i& d0, __m256i& a1, __m256i& b1, __m256i& c1,
                 __m256i& d1) {
    a0 = blamka(a0, b0);
    a1 = blamka(a1, b1);
    d0 = rotr32(_mm256_xor_si256(d0, a0));
    d1 = rotr32(_mm256_xor_si256(d1, a1));
    c0 = blamka(c0, d0);
    c1 = blamka(c1, d1);
    b0 = rotr24(_mm256_xor_si256(b0, c0));
    b1 = rotr24(_mm256_xor_si256(b1, c1));
    a0 = blamka(a0, b0);
    a1 = blamka(a1, b1);
    d0 = rotr16(_mm256_xor_si256(d0, a0));
    d1 = rotr16(_mm256_xor_si256(d1, a1));
    c0 = blamka(c0, d0);
    c1 = blamka(c1, d1);
    b0 = rotr63(_mm256_xor_si256(b0, c0));
    b1 = rotr63(_mm256_xor_si256(b1, c1));
}

// Turns b, c, d of a row by one, two and three words (the diagonal step), or back.
inline void diagonalize(__m256i& b, __m256i& c, __m256i& d) {
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
}

inline void undiagonalize(__m256i& b, __m256i& c, __m256i& d) {
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

// P on two rows, each of 16 words held as a = v0..v3, b = v4..v7, c = v8..v11, d = v12..v15: the
// column step, then the diagonal step with b, c, d turned by one, two and three words, then back.
inline void permute_rows(__m256i* row0, __m256i* row1) {
    mix2(row0[0], row0[1], row0[2], row0[3], row1[0], row1[1], row1[2], row1[3]);
    diagonalize(row0[1], row0[2], row0[3]);
    diagonalize(row1[1], row1[2], row1[3]);
    mix2(row0[0], row0[1], row0[2], row0[3], row1[0], row1[1], row1[2], row1[3]);
    undiagonalize(row0[1], row0[2], row0[3]);
    undiagonalize(row1[1], row1[2], row1[3]);
}

// P on two columns at once, one in each 128-bit half: per half the words are held two to a register
// (a0 = v0 v1, a1 = v2 v3, ..., d1 = v14 v15), so the diagonal step only realigns b and d by one word
// within each half and swaps c's registers; no word crosses between the halves.
inline void permute_columns(__m256i& a0, __m256i& a1, __m256i& b0, __m256i& b1, __m256i& c0, __m256i& c1,
                            __m256i& d0, __m256i& d1) {
    mix2(a0, b0, c0, d0, a1, b1, c1, d1);
    __m256i t0 = _mm256_alignr_epi8(b1, b0, 8); // v5 v6
    __m256i t1 = _mm256_alignr_epi8(b0, b1, 8); // v7 v4
    __m256i u0 = _mm256_alignr_epi8(d0, d1, 8); // v15 v12
    __m256i u1 = _mm256_alignr_epi8(d1, d0, 8); // v13 v14
    mix2(a0, t0, c1, u0, a1, t1, c0, u1);
    b0 = _mm256_alignr_epi8(t0, t1, 8); // v4 v5
    b1 = _mm256_alignr_epi8(t1, t0, 8); // v6 v7
    d0 = _mm256_alignr_epi8(u1, u0, 8); // v12 v13
    d1 = _mm256_alignr_epi8(u0, u1, 8); // v14 v15
}

constexpr int registers = 32; // of four words each

} // namespace

void argon2_compress_avx2(const Argon2Block* prev, const Argon2Block* ref, Argon2Block* next, bool with_xor,
                          const Argon2FirstWord* first_word) {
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
    for (int i = 0; i < 8; i += 2) {
        permute_rows(r + 4 * i, r + 4 * i + 4);
    }
    // Column j is the word pair 2j, 2j+1 of every row: register 4i+k holds the pairs of columns 2k and
    // 2k+1 of row i, so registers k, 4+k, ..., 28+k are those two columns side by side.
    const char* ahead = nullptr;
    for (int k = 0; k < 4; ++k) {
        permute_columns(r[k], r[4 + k], r[8 + k], r[12 + k], r[16 + k], r[20 + k], r[24 + k], r[28 + k]);
        if (k == 0 && first_word != nullptr) {
            ahead = reinterpret_cast<const char*>(first_word->next_reference(
                first_word->context, static_cast<std::uint64_t>(_mm_cvtsi128_si64(
                                         _mm256_castsi256_si128(_mm256_xor_si256(keep[0], r[0]))))));
        }
        if (ahead != nullptr && k < 3) {
            // The sixteen lines of the next reference block, over the three column steps left.
            for (int line = 6 * k; line < 6 * k + 6 && line < 16; ++line) {
                _mm_prefetch(ahead + 64 * line, _MM_HINT_T0);
            }
        }
    }
    for (int k = 0; k < registers; ++k) {
        _mm256_storeu_si256(out + k, _mm256_xor_si256(keep[k], r[k]));
    }
}

} // namespace brindlex::crypto
