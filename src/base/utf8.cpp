#include "base/utf8.hpp"

#include <cstring>

namespace brindlex::base {

std::size_t ascii_run(std::string_view text, std::size_t from) {
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    std::size_t i = from;
    for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & high_bits) != 0) {
            break;
        }
    }
    return i - from;
}

std::optional<Utf8Error> first_utf8_error(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        i += ascii_run(text, i);
        if (i == text.size()) {
            break;
        }
        const Utf8Read read = read_utf8(text, i);
        if (read.fault != Utf8Fault::none) {
            return Utf8Error{i, read.fault};
        }
        i += read.length;
    }
    return std::nullopt;
}

} // namespace brindlex::base
