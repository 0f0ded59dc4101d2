#pragma once

#include "crypto/argon2_raw.hpp"
#include "crypto/kdf_workspace.hpp"

#include <cstdint>
#include <span>

namespace brindlex::testing {

// One Argon2 run in a workspace of its own, as a derivation with none before it: the engines' answers
// compared here must not depend on memory another run left mapped.
inline int run_argon2_fresh(crypto::Argon2Engine engine, const crypto::Argon2Input& input,
                            std::span<std::uint8_t> out) {
    crypto::KdfWorkspace workspace;
    return crypto::run_argon2_with(engine, input, out, workspace);
}

// The same with the engine the program uses.
inline int run_argon2_fresh(const crypto::Argon2Input& input, std::span<std::uint8_t> out) {
    return run_argon2_fresh(crypto::fastest_argon2_engine(), input, out);
}

} // namespace brindlex::testing
