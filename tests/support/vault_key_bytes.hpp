#pragma once

#include "crypto/vault_key.hpp"

#include <algorithm>
#include <cstdint>

namespace brindlex::testing {

// Whether every byte of the key is zero: how the session shows that no key is held.
inline bool is_all_zero(const crypto::VaultKey& key) {
    const auto bytes = key.bytes();
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

} // namespace brindlex::testing
