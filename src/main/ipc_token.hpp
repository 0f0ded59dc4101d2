#pragma once

#include "crypto/random.hpp"

#include <expected>
#include <string>

namespace brindlex::app {

// The per-run channel token: 16 bytes from the operating system's random source as 20 characters of
// Z85. Made once at start and kept only by the shell; never stored.
[[nodiscard]] std::expected<std::string, crypto::RandomSourceError> make_ipc_token();

} // namespace brindlex::app
