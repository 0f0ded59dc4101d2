/*
 * Derives the vault key, and makes and checks the master-password verifier, all with Argon2
 * through run_argon2 in the caller's workspace. The key and a new verifier use the fixed parameter
 * set. Verification takes the variant, version, parameters and salt from the parsed PHC string,
 * after bounding its memory and passes. hasher_failure splits libargon2 result codes into two
 * kinds. Running out of memory or an internal fault is reported as a failure. A refused input
 * becomes a plain error or a no match.
 */
#include "crypto/kdf.hpp"

#include "crypto/argon2_raw.hpp"
#include "crypto/phc.hpp"
#include "crypto/random.hpp"

#include <argon2.h>
#include <array>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <optional>
#include <utility>
#include <vector>

namespace brindlex::crypto {
namespace {

// Argon2id, version 19 (ARGON2_VERSION_13), 64 MiB, 3 passes, 4 lanes.
constexpr Argon2Parameters system_parameters{.variant = Argon2Variant::Argon2id,
                                             .version = ARGON2_VERSION_13,
                                             .memory_kib = 65536,
                                             .passes = 3,
                                             .lanes = 4};
constexpr std::size_t hash_size = 32;
// Ties the header's bounds to these parameters: 16 × 65536 KiB is 1 GiB, and 16 × 3 is 48 passes.
static_assert(max_verifier_memory_kib == 16 * system_parameters.memory_kib &&
              max_verifier_passes == 16 * system_parameters.passes);

// The failure of the hasher itself that an Argon2 result code tells; none for success and for the
// codes that refuse an input (lengths, costs, lanes, version, variant).
std::optional<HasherFailure> hasher_failure(int result) {
    // Checked first, because an allocation failure is none of the refused-input codes below.
    if (result == ARGON2_MEMORY_ALLOCATION_ERROR) {
        return HasherFailure::OutOfMemory;
    }
    // libargon2's codes are negative, so this range takes every code from output too short down to
    // too many lanes. Any other code outside it and the two named here counts as a fault.
    const bool refused_input = (result <= ARGON2_OUTPUT_TOO_SHORT && result >= ARGON2_LANES_TOO_MANY) ||
                               result == ARGON2_INCORRECT_PARAMETER || result == ARGON2_INCORRECT_TYPE;
    if (result == ARGON2_OK || refused_input) {
        return std::nullopt;
    }
    return HasherFailure::Fault;
}

} // namespace

std::string hasher_failure_text(HasherFailure failure) {
    return failure == HasherFailure::OutOfMemory ? "Memoria insuficiente" : "Fallo interno de Argon2";
}

// The secret and the associated data are left empty.
Argon2Input system_argon2_parameters(std::string_view password, std::span<const std::uint8_t> salt) {
    return Argon2Input{.parameters = system_parameters,
                       .password = password,
                       .salt = salt,
                       .secret = {},
                       .associated_data = {}};
}

std::expected<VaultKey, std::string> derive_key(std::string_view password,
                                                std::span<const std::uint8_t, vault_salt_size> salt,
                                                KdfWorkspace& workspace) {
    VaultKey key;
    // The key's bytes set the output length, and Argon2 writes into them in place.
    const int result = run_argon2(system_argon2_parameters(password, salt), key.mutable_bytes(), workspace);
    if (const auto failure = hasher_failure(result)) {
        return std::unexpected(hasher_failure_text(*failure));
    }
    // Only refused inputs reach here, since success and hasher failures are handled above.
    if (result != ARGON2_OK) {
        return std::unexpected(std::string("Error derivando clave"));
    }
    return key;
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
    PhcString phc{.parameters = system_parameters,
                  .salt = {salt->begin(), salt->end()},
                  .hash = std::vector<std::uint8_t>(hash_size)};
    // phc.hash was sized to 32 bytes, which sets the tag length. The input refers to phc's salt,
    // and phc lives to the end of the function.
    const int result = run_argon2(argon2_input(phc, password), phc.hash, workspace);
    if (result != ARGON2_OK) {
        return std::unexpected(fmt::format("Error generando hash: {}", argon2_error_text(result)));
    }
    return format_phc_string(phc);
}

std::expected<PasswordMatch, HasherFailure>
verify_master_password(std::string_view password, std::string_view verifier, KdfWorkspace& workspace) {
    const auto phc = parse_phc_string(verifier);
    // A verifier that does not parse, or that asks for more than 1 GiB or 48 passes, is no match,
    // and Argon2 never runs.
    if (!phc || phc->parameters.memory_kib > max_verifier_memory_kib ||
        phc->parameters.passes > max_verifier_passes) {
        return PasswordMatch::NoMatch;
    }
    // The output length follows the stored hash, so the comparison below is over equal lengths.
    std::vector<std::uint8_t> computed(phc->hash.size());
    const int result = run_argon2(argon2_input(*phc, password), computed, workspace);
    // CRYPTO_memcmp takes the same time wherever the bytes differ; a run that did not succeed
    // never matches.
    const bool match =
        result == ARGON2_OK && CRYPTO_memcmp(computed.data(), phc->hash.data(), computed.size()) == 0;
    // Wiped before any return, match or not.
    OPENSSL_cleanse(computed.data(), computed.size());
    // A hasher failure takes precedence over the comparison. A refused input gives no failure here
    // and ends as NoMatch.
    if (const auto failure = hasher_failure(result)) {
        return std::unexpected(*failure);
    }
    return match ? PasswordMatch::Match : PasswordMatch::NoMatch;
}

} // namespace brindlex::crypto
