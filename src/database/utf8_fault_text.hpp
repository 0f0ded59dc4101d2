#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlex::database {

// The description that a conversion error carries for a stored text: nothing when `bytes` is
// well-formed UTF-8 (base/utf8.hpp reads it); otherwise the first fault and where it is.
std::optional<std::string> utf8_fault_text(std::string_view bytes);

} // namespace brindlex::database
