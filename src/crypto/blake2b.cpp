/*
 * Computes unkeyed BLAKE2b incrementally. The constructor mixes the digest length into the initial
 * state. update fills a 128-byte buffer and compresses a full block only when more input follows.
 * final then compresses the last block, zero-padded, with the last-block flag, and copies out the
 * digest. compress runs twelve rounds of mix over a 16-word vector made of the state, the initial
 * values and the byte counter. The destructor wipes the state and the buffer.
 */
#include "crypto/blake2b.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <openssl/crypto.h>

namespace brindlex::crypto {
namespace {

// compress reads the buffer as 64-bit words with memcpy, which gives BLAKE2b's little-endian words
// only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "message words are read in host order");

constexpr std::array<std::uint64_t, 8> blake2b_iv = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

// Message word order of each of the twelve rounds (the last two repeat the first two).
constexpr std::uint8_t blake2b_sigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// Each call adds a message word twice, each addition followed by two rotations: 32 and 24 bits,
// then 16 and 63.
void mix(std::uint64_t* v, int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = std::rotr(v[d] ^ v[a], 32);
    v[c] = v[c] + v[d];
    v[b] = std::rotr(v[b] ^ v[c], 24);
    v[a] = v[a] + v[b] + y;
    v[d] = std::rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = std::rotr(v[b] ^ v[c], 63);
}

} // namespace

Blake2b::Blake2b(std::size_t digest_size) : digest_size_(digest_size) {
    state_ = blake2b_iv;
    // Parameter block: digest length, no key, fanout 1, depth 1.
    state_[0] ^= 0x01010000U ^ digest_size_;
}

Blake2b::~Blake2b() {
    OPENSSL_cleanse(state_.data(), sizeof state_);
    OPENSSL_cleanse(buffer_.data(), buffer_.size());
}

void Blake2b::compress(bool last) {
    std::uint64_t m[16];
    std::memcpy(m, buffer_.data(), sizeof m);
    std::uint64_t v[16];
    std::copy(state_.begin(), state_.end(), v);
    std::copy(blake2b_iv.begin(), blake2b_iv.end(), v + 8);
    // Only the low word of the 128-bit counter is mixed in; the high word would be zero here, so
    // v[13] stays as it is.
    v[12] ^= counter_;
    if (last) {
        // Inverting v[14] marks the final block.
        v[14] = ~v[14];
    }
    for (const auto& s : blake2b_sigma) {
        mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] ^= v[i] ^ v[i + 8];
    }
    OPENSSL_cleanse(m, sizeof m);
    OPENSSL_cleanse(v, sizeof v);
}

void Blake2b::update(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // A full buffer is compressed only once more input arrives: the last block is flagged.
        if (buffered_ == buffer_.size()) {
            // The counter includes this block's bytes before it is compressed.
            counter_ += buffer_.size();
            compress(false);
            buffered_ = 0;
        }
        const std::size_t take = std::min(bytes.size(), buffer_.size() - buffered_);
        std::memcpy(buffer_.data() + buffered_, bytes.data(), take);
        buffered_ += take;
        bytes = bytes.subspan(take);
    }
}

void Blake2b::update_le32(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    update(bytes);
}

void Blake2b::final(std::span<std::uint8_t> out) {
    counter_ += buffered_;
    // Zero padding. For empty input the whole block is zeros with a counter of 0, and it is still
    // compressed once.
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(buffered_), buffer_.end(), std::uint8_t{0});
    compress(true);
    std::uint8_t digest[max_digest_size];
    std::memcpy(digest, state_.data(), sizeof digest);
    // The digest is the leading bytes of the state in little-endian order; at most digest_size_
    // bytes are copied.
    std::memcpy(out.data(), digest, std::min(out.size(), digest_size_));
    OPENSSL_cleanse(digest, sizeof digest);
}

} // namespace brindlex::crypto
