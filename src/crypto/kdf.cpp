#include "crypto/kdf.hpp"

#include "crypto/argon2_raw.hpp"
#include "crypto/phc.hpp"
#include "crypto/random.hpp"

#include <argon2.h>
#include <array>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <utility>
#include <vector>

namespace brindlex::crypto {
namespace {

constexpr std::uint32_t memory_kib = 65536;
constexpr std::uint32_t passes = 3;
constexpr std::uint32_t lanes = 4;
constexpr std::uint32_t version = ARGON2_VERSION_13; // 19
constexpr std::size_t hash_size = 32;
static_assert(max_verifier_memory_kib == 16 * memory_kib && max_verifier_passes == 16 * passes);

} // namespace

Argon2Input system_argon2_parameters(std::string_view password, std::span<const std::uint8_t> salt) {
    Argon2Input input;
    input.variant = Argon2Variant::Argon2id;
    input.version = version;
    input.memory_kib = memory_kib;
    input.passes = passes;
    input.lanes = lanes;
    input.password = password;
    input.salt = salt;
    return input;
}

std::expected<VaultKey, std::string> derive_key(std::string_view password,
                                                std::span<const std::uint8_t, vault_salt_size> salt) {
    KdfWorkspace workspace;
    return derive_key(password, salt, workspace);
}

std::expected<VaultKey, std::string> derive_key(std::string_view password,
                                                std::span<const std::uint8_t, vault_salt_size> salt,
                                                KdfWorkspace& workspace) {
    VaultKey key;
    const int result = run_argon2(system_argon2_parameters(password, salt), key.mutable_bytes(), workspace);
    if (result != ARGON2_OK) {
        return std::unexpected(std::string("Error derivando clave"));
    }
    return key;
}

std::expected<std::string, std::string> hash_master_password(std::string_view password) {
    KdfWorkspace workspace;
    return hash_master_password(password, workspace);
}

std::expected<std::string, std::string> hash_master_password(std::string_view password,
                                                             KdfWorkspace& workspace) {
    auto salt = os_random_array<verifier_salt_size>();
    if (!salt) {
        return std::unexpected(
            fmt::format("Error generando hash: {}", random_source_error_text(salt.error())));
    }
    // The salt field is checked before the costly hash is run, not after.
    if (auto salt_field = encode_phc_salt(*salt); !salt_field) {
        return std::unexpected(std::move(salt_field.error()));
    }
    PhcString phc;
    phc.variant = Argon2Variant::Argon2id;
    phc.version = version;
    phc.memory_kib = memory_kib;
    phc.passes = passes;
    phc.lanes = lanes;
    phc.salt.assign(salt->begin(), salt->end());
    phc.hash.resize(hash_size);
    const int result = run_argon2(system_argon2_parameters(password, phc.salt), phc.hash, workspace);
    if (result != ARGON2_OK) {
        return std::unexpected(fmt::format("Error generando hash: {}", argon2_error_text(result)));
    }
    return format_phc_string(phc);
}

bool verify_master_password(std::string_view password, std::string_view verifier) {
    KdfWorkspace workspace;
    return verify_master_password(password, verifier, workspace);
}

bool verify_master_password(std::string_view password, std::string_view verifier, KdfWorkspace& workspace) {
    const auto phc = parse_phc_string(verifier);
    if (!phc || phc->memory_kib > max_verifier_memory_kib || phc->passes > max_verifier_passes) {
        return false;
    }
    std::vector<std::uint8_t> computed(phc->hash.size());
    Argon2Input input;
    input.variant = phc->variant;
    input.version = phc->version;
    input.memory_kib = phc->memory_kib;
    input.passes = phc->passes;
    input.lanes = phc->lanes;
    input.password = password;
    input.salt = phc->salt;
    const bool match = run_argon2(input, computed, workspace) == ARGON2_OK &&
                       CRYPTO_memcmp(computed.data(), phc->hash.data(), computed.size()) == 0;
    OPENSSL_cleanse(computed.data(), computed.size());
    return match;
}

} // namespace brindlex::crypto
