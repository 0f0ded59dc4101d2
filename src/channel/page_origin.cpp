#include "channel/page_origin.hpp"

namespace brindlex::channel {

std::string_view origin_of(std::string_view address) {
    const auto separator = address.find("://");
    if (separator == std::string_view::npos || separator == 0) {
        return {};
    }
    const auto authority_end = address.find_first_of("/?#", separator + 3);
    return address.substr(0, authority_end == std::string_view::npos ? address.size() : authority_end);
}

bool is_own_origin(std::string_view address) {
    return origin_of(address) == own_origin;
}

} // namespace brindlex::channel
