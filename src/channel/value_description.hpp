#pragma once

#include "channel/json.hpp"

#include <string>
#include <string_view>

namespace brindlex::channel {

// How a received JSON value is named inside the "invalid type: {}, expected …" and
// "invalid value: {}, expected …" refusals. Shared by the request and record readers and the
// argument decoders, so that all of them word a wrong value the same way.
//
//   null                 -> null
//   true / false         -> boolean `true`
//   integer              -> integer `-5`
//   other number         -> floating point `2.5` (shortest round-trip, whole numbers end in ".0")
//   string               -> string "te\"xt" (quotes, backslashes and control characters escaped)
//   array / object       -> sequence / map
std::string describe_value(const Json& value);

// The two refusals built on it: "invalid type: <value>, expected <expected>" and
// "invalid value: <value>, expected <expected>".
std::string invalid_type(const Json& value, std::string_view expected);
std::string invalid_value(const Json& value, std::string_view expected);

// The floating-point part on its own: "2.5", "1.0", "-0.0", "1e300" written out in full.
std::string describe_float_digits(double value);

// The string part on its own: the text in double quotes with its escapes.
std::string describe_string_literal(const std::string& text);

} // namespace brindlex::channel
