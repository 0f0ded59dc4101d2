#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>

namespace brindlex::crypto {

// The operating system's random source failed (both getrandom(2) and /dev/urandom).
struct RandomSourceError {
    int error_number = 0; // errno of the last attempt
};

std::string random_source_error_text(const RandomSourceError& error);

// Fills `out` from the operating system: getrandom(2), or /dev/urandom where the call is missing.
// Used for salts and nonces.
[[nodiscard]] std::expected<void, RandomSourceError> os_random_bytes(std::span<std::uint8_t> out);

template <std::size_t N>
[[nodiscard]] std::expected<std::array<std::uint8_t, N>, RandomSourceError> os_random_array() {
    std::array<std::uint8_t, N> bytes{};
    if (auto filled = os_random_bytes(bytes); !filled) {
        return std::unexpected(filled.error());
    }
    return bytes;
}

// A cryptographically secure generator owned by one thread: OpenSSL's private DRBG of the thread
// (seeded from the operating system, reseeded by OpenSSL), read in blocks. Obtain it with
// thread_rng(); it is neither copyable nor shareable between threads.
class ThreadRng {
public:
    ThreadRng(const ThreadRng&) = delete;
    ThreadRng& operator=(const ThreadRng&) = delete;
    ~ThreadRng();

    void fill(std::span<std::uint8_t> out);
    std::uint64_t next_u64();

    // Exactly uniform in [0, bound) for bound > 0 (rejection sampling, no modulo bias); 0 for bound 0.
    std::uint64_t uniform_below(std::uint64_t bound);

    // Uniform Fisher–Yates shuffle: each position i from the last down to the second is swapped with
    // a position chosen uniformly among 0..i.
    template <typename T> void shuffle(std::span<T> items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const auto j = static_cast<std::size_t>(uniform_below(i));
            using std::swap;
            swap(items[i - 1], items[j]);
        }
    }

private:
    friend ThreadRng& thread_rng();
    ThreadRng() = default;

    void refill();

    // Small draws (a character, a digit) come from one block instead of a DRBG call each: a call
    // costs about what a few hundred bytes of its output do, so the block is large.
    static constexpr std::size_t block_bytes = 4096;
    std::array<std::uint8_t, block_bytes> buffer_{};
    std::size_t used_ = block_bytes;
};

// The calling thread's generator. A failure of the DRBG or of the operating system's source behind
// it ends the process (it does not happen in ordinary operation, and nothing sound can be generated
// without it); no draw ever returns bytes that were not filled.
ThreadRng& thread_rng();

} // namespace brindlex::crypto
