#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brindlex::crypto {

// Unkeyed BLAKE2b (RFC 7693) with any digest length from 1 to 64 bytes. OpenSSL 3.0 offers only the
// 64-byte digest, and Argon2 needs the shorter ones too (its tag of 32 bytes is BLAKE2b-256, not a
// truncated BLAKE2b-512). Wipes its state when destroyed.
class Blake2b {
public:
    static constexpr std::size_t max_digest_size = 64;

    explicit Blake2b(std::size_t digest_size);
    ~Blake2b();
    Blake2b(const Blake2b&) = delete;
    Blake2b& operator=(const Blake2b&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update_le32(std::uint32_t value);
    // Writes the digest (out.size() must be the digest size given at construction).
    void final(std::span<std::uint8_t> out);

private:
    void compress(bool last);

    std::array<std::uint64_t, 8> state_{};
    std::array<std::uint8_t, 128> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t counter_ = 0; // bytes hashed so far (below 2^64 in any use here)
    std::size_t digest_size_;
};

} // namespace brindlex::crypto
