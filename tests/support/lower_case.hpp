#pragma once

#include "commands/text_case.hpp"

#include <string>
#include <string_view>

namespace brindlex::testing {

// One text lowered through a case map of its own, as a search lowers its query.
inline std::string lower_case(std::string_view text) {
    commands::LowerCaser caser;
    return std::string(caser.lower(text));
}

} // namespace brindlex::testing
