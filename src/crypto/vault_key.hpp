#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brindlex::crypto {

// The 32-byte key that seals every secret field. Each object wipes its own bytes when it dies, and
// there are no implicit copies: a second key in memory is made only by copy(), where it is meant. A
// default object is all zero, which is how the session shows that no key is held.
class VaultKey {
public:
    static constexpr std::size_t size = 32;

    VaultKey() noexcept = default;
    explicit VaultKey(std::span<const std::uint8_t, size> bytes) noexcept;
    VaultKey(const VaultKey&) = delete;
    VaultKey& operator=(const VaultKey&) = delete;
    // Moving hands the bytes over and wipes them in the source, which is left all zero: the bytes of
    // an array cannot change owner, so a move is a copy that leaves nothing behind.
    VaultKey(VaultKey&& other) noexcept;
    VaultKey& operator=(VaultKey&& other) noexcept;
    ~VaultKey();

    // A second key with the same bytes.
    VaultKey copy() const noexcept { return VaultKey(bytes()); }

    std::span<const std::uint8_t, size> bytes() const noexcept { return bytes_; }
    std::span<std::uint8_t, size> mutable_bytes() noexcept { return bytes_; }

    // Overwrites the key with zeros in a way the compiler cannot drop.
    void wipe() noexcept;

    // Constant time: every byte is looked at.
    friend bool operator==(const VaultKey& a, const VaultKey& b) noexcept;

private:
    std::array<std::uint8_t, size> bytes_{};
};

} // namespace brindlex::crypto
