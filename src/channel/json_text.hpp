#pragma once

#include "channel/json.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace brindlex::channel {

// Deepest nesting of arrays and objects a message may have. Deeper texts are refused while reading,
// which keeps every later walk over a value shallow.
inline constexpr std::size_t max_json_depth = 128;

// Reads one JSON text with the channel's rules:
//  - objects keep the key order of the text; a key written twice keeps its first place and its
//    last value;
//  - integers in the signed or the unsigned 64-bit range stay integers, every other number is a
//    floating-point number; "-0" is the floating-point -0.0, not the integer 0;
//  - nothing may follow the value but blanks.
// The error is the reader's message (without the library's exception tag).
[[nodiscard]] std::expected<Json, std::string> read_json(std::string_view text);

} // namespace brindlex::channel
