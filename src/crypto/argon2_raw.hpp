#pragma once

#include "crypto/kdf_workspace.hpp"
#include "crypto/phc.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brindlex::crypto {

// One raw Argon2 computation: every lane on the calling thread, the version given explicitly (16 or
// 19). The building block of the key derivation and the verifier.
struct Argon2Input {
    Argon2Parameters parameters;
    std::string_view password;
    std::span<const std::uint8_t> salt;
    std::span<const std::uint8_t> secret;          // empty: none
    std::span<const std::uint8_t> associated_data; // empty: none
};

// Who computes it. libargon2 (Debian's build is the scalar reference code) stays the reference and
// the fallback; our own block fill gives the same output bit for bit.
enum class Argon2Engine {
    Reference,          // libargon2's argon2_ctx with its own allocation
    ReferenceHugePages, // libargon2's argon2_ctx, working memory on huge pages
    Ssse3,              // our fill on 128-bit registers, huge pages
    Avx2,               // our fill on 256-bit registers, huge pages
};

// Whether this processor can run `engine` (the two libargon2 ones always).
bool argon2_engine_available(Argon2Engine engine);

// The fastest available engine, chosen once from the processor's features: AVX2, else SSSE3, else
// libargon2 on huge pages.
Argon2Engine fastest_argon2_engine();

// Fills `out` (its length is the tag length) with the fastest engine, working in `workspace` so that
// derivations in a row fault in and zero their memory only once. Returns libargon2's result code, 0
// on success.
int run_argon2(const Argon2Input& input, std::span<std::uint8_t> out, KdfWorkspace& workspace);

// The same with a given engine; one this processor cannot run is replaced by libargon2 on huge pages.
// libargon2's engines, which take no memory from outside, keep their own allocation.
int run_argon2_with(Argon2Engine engine, const Argon2Input& input, std::span<std::uint8_t> out,
                    KdfWorkspace& workspace);

// The input for the variant, version, parameters and salt written in `phc`, over `password`. Refers
// to `phc`'s salt, so `phc` must outlive it.
Argon2Input argon2_input(const PhcString& phc, std::string_view password);

// libargon2's number for the variant (argon2_type), which Argon2 also hashes into its first block.
int argon2_type_code(Argon2Variant variant);

// libargon2's text for a result code.
std::string argon2_error_text(int result);

} // namespace brindlex::crypto
