#pragma once

#include "crypto/argon2_raw.hpp"
#include "crypto/kdf_workspace.hpp"
#include "crypto/vault_key.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace brindlex::crypto {

inline constexpr std::size_t vault_salt_size = 32;
inline constexpr std::size_t verifier_salt_size = 32;

// The one Argon2 parameter set of the key and the verifier over `password` and `salt` (32 bytes).
Argon2Input system_argon2_parameters(std::string_view password, std::span<const std::uint8_t> salt);

// Argon2 itself could not run: its working memory could not be had, or a fault of the hasher that no
// input causes. Unlike an input Argon2 refuses, this says nothing about the password or the verifier.
enum class HasherFailure { OutOfMemory, Fault };

// Its short text: "Memoria insuficiente" or "Fallo interno de Argon2".
std::string hasher_failure_text(HasherFailure failure);

// Argon2id, version 19, m = 65536 KiB, t = 3, p = 4 (computed on the calling thread), 32-byte output,
// in the caller's `workspace` (see KdfWorkspace), left wiped. Deterministic in password and salt.
// Fails with "Error derivando clave" when Argon2 refuses the input (a password of 2^32 bytes or more),
// and with the hasher failure's text when Argon2 cannot run (the 64 MiB of working memory unavailable).
[[nodiscard]] std::expected<VaultKey, std::string>
derive_key(std::string_view password, std::span<const std::uint8_t, vault_salt_size> salt,
           KdfWorkspace& workspace);

// The master-password verifier: a 118-character PHC string with a fresh 32-byte salt of its own,
// computed in `workspace`, left wiped. Failure texts: "Salt inválido: {}" and "Error generando hash: {}".
[[nodiscard]] std::expected<std::string, std::string> hash_master_password(std::string_view password,
                                                                           KdfWorkspace& workspace);

// The most a stored verifier may ask for: 16 times the memory and the passes this program writes. A
// tampered vault could otherwise ask for 4 TiB and 2^32 - 1 passes and hold the window for hours.
inline constexpr std::uint32_t max_verifier_memory_kib = 16 * 65536;
inline constexpr std::uint32_t max_verifier_passes = 16 * 3;

// What checking a password against a verifier found, when the hasher could run.
enum class PasswordMatch { Match, NoMatch };

// Whether `password` matches `verifier`, using the variant, version, parameters and salt written in
// the verifier. Any verifier that cannot be used is simply no match, among them one asking for more
// than the bounds above (refused before any derivation) and one whose parameters Argon2 refuses. A
// hasher that cannot run is a failure, never a no match: it would tell the right password it is
// wrong. Works in `workspace`, grown when the verifier asks for more memory; left wiped.
[[nodiscard]] std::expected<PasswordMatch, HasherFailure>
verify_master_password(std::string_view password, std::string_view verifier, KdfWorkspace& workspace);

} // namespace brindlex::crypto
