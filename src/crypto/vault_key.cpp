#include "crypto/vault_key.hpp"

#include <algorithm>
#include <openssl/crypto.h>

namespace brindlex::crypto {

VaultKey::VaultKey(std::span<const std::uint8_t, size> bytes) noexcept {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

VaultKey::VaultKey(VaultKey&& other) noexcept : bytes_(other.bytes_) {
    other.wipe();
}

VaultKey& VaultKey::operator=(VaultKey&& other) noexcept {
    if (this != &other) {
        // The old key is overwritten byte for byte; nothing of it stays.
        bytes_ = other.bytes_;
        other.wipe();
    }
    return *this;
}

VaultKey::~VaultKey() {
    wipe();
}

void VaultKey::wipe() noexcept {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

bool operator==(const VaultKey& a, const VaultKey& b) noexcept {
    return CRYPTO_memcmp(a.bytes_.data(), b.bytes_.data(), VaultKey::size) == 0;
}

} // namespace brindlex::crypto
