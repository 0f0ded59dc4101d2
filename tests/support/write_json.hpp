#pragma once

// Compact JSON as the JSON library writes it. The channel writes its replies through its own
// direct writer; tests build page messages with this and hold the writer's bytes against it.
// Header-only and free of the test framework, so that fuzz targets can use it too.

#include "channel/json.hpp"

#include <string>

namespace brindlex::testing {

// Letters outside ASCII as they are; never throws: a text that is not UTF-8 has its bad bytes
// replaced.
inline std::string write_json(const channel::Json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, channel::Json::error_handler_t::replace);
}

} // namespace brindlex::testing
