#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brindlex::crypto {

// Byte offset of the first byte that does not start a well-formed UTF-8 sequence (no overlong forms,
// no surrogates, nothing above U+10FFFF), or nullopt when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// The well-formed UTF-8 sequence that a byte of 0x80 or more starts (RFC 3629): its length, 2 to 4,
// or 0 when the byte starts none; and the bounds of its second byte, which rule out overlong forms,
// surrogates and values above U+10FFFF. The later bytes are always 0x80..0xBF.
struct Utf8Lead {
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

constexpr Utf8Lead utf8_lead(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, std::uint8_t(lead == 0xE0 ? 0xA0 : 0x80), std::uint8_t(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, std::uint8_t(lead == 0xF0 ? 0x90 : 0x80), std::uint8_t(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

// How many bytes from `from` on are ASCII, counted eight at a time: the validators skip such runs
// (sealed field texts and most stored texts are ASCII throughout). May stop short of the end of the
// run by up to seven bytes.
std::size_t ascii_run(std::string_view text, std::size_t from);

} // namespace brindlex::crypto
