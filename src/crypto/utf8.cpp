/*
 * Finds the offset of the first byte that breaks UTF-8, skipping ASCII text eight bytes at a time.
 */
#include "crypto/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace brindlex::crypto {

// Returns a multiple of eight, counting only whole words with no high bit set. A shorter tail is
// left for the caller to check byte by byte. memcpy reads each word whatever its alignment.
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

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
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
        // A length of 0 marks a byte that cannot lead a sequence. low and high bound only the
        // first continuation byte; later continuation bytes must lie in 0x80..0xBF.
        const auto [length, low, high] = utf8_lead(lead);
        if (length == 0) {
            return i;
        }
        // A sequence cut off at the end of the text is reported at its lead byte, as every other
        // failure is.
        if (text.size() - i < length) {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<std::uint8_t>(text[i + k]);
            const std::uint8_t min = k == 1 ? low : std::uint8_t{0x80};
            const std::uint8_t max = k == 1 ? high : std::uint8_t{0xBF};
            if (byte < min || byte > max) {
                return i;
            }
        }
        i += length;
    }
    return std::nullopt;
}

} // namespace brindlex::crypto
