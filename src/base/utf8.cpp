/*
 * Finds where a text stops being well-formed UTF-8: ascii_run skips ASCII eight bytes at a time,
 * and first_utf8_error checks each longer sequence against utf8_lead's bounds in one pass, asking
 * utf8_extent for the fault only when the sequence fails.
 */
#include "base/utf8.hpp"

#include <cstring>

namespace brindlex::base {

std::size_t ascii_run(std::string_view text, std::size_t from) {
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    std::size_t i = from;
    for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        // A byte of 0x80 or more sets one of these bits, and the whole word is then left to the
        // byte-by-byte loop, so the count returned is always a multiple of eight.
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
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // A whole well-formed sequence is the common case: checked in one pass here, and only a
        // faulty one read again to tell its fault.
        const auto [length, low, high] = utf8_lead(lead);
        bool fits = length != 0 && text.size() - i >= length;
        for (std::size_t k = 1; fits && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            fits = next >= (k == 1 ? low : 0x80) && next <= (k == 1 ? high : 0xBF);
        }
        if (!fits) {
            return Utf8Error{i, utf8_extent(text, i).fault};
        }
        i += length;
    }
    return std::nullopt;
}

} // namespace brindlex::base
