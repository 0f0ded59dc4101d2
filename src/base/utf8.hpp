#pragma once

// The one reader of UTF-8 in the program (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF). Each caller words its own faults; this only says where a text stops being text and how.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brindlex::base {

// The well-formed UTF-8 sequence that a byte of 0x80 or more starts: its length, 2 to 4, or 0 when
// the byte starts none; and the bounds of its second byte, which rule out overlong forms, surrogates
// and values above U+10FFFF. The later bytes are always 0x80..0xBF.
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

// Why a sequence is not well-formed.
enum class Utf8Fault : std::uint8_t {
    none,
    bad_lead,  // the first byte starts no sequence (a trail byte, 0xC0, 0xC1, 0xF5..0xFF)
    bad_trail, // a later byte does not fit, and is read again on its own
    cut_short, // the text ends before the sequence does
};

// How far one sequence reaches: its length when well-formed; for a malformed one the longest start
// of it that could still have begun a well-formed sequence (at least one byte), so that every
// malformed stretch reads as one piece per maximal ill-formed subpart.
struct Utf8Extent {
    std::size_t length = 1;
    Utf8Fault fault = Utf8Fault::none;
};

// The extent of the sequence that starts at `at` (< text.size()).
constexpr Utf8Extent utf8_extent(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80) {
        return {1, Utf8Fault::none};
    }
    const auto [length, low, high] = utf8_lead(lead);
    if (length == 0) {
        return {1, Utf8Fault::bad_lead};
    }
    const std::size_t present = std::min(length, text.size() - at);
    for (std::size_t k = 1; k < present; ++k) {
        const auto next = static_cast<std::uint8_t>(text[at + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return {k, Utf8Fault::bad_trail};
        }
    }
    return {present, present == length ? Utf8Fault::none : Utf8Fault::cut_short};
}

// One sequence read: its extent and its code point, negative for a malformed sequence.
struct Utf8Read {
    std::int32_t code_point = -1;
    std::size_t length = 1;
};

// Reads the sequence that starts at `at` (< text.size()).
constexpr Utf8Read read_utf8(std::string_view text, std::size_t at) {
    const Utf8Extent extent = utf8_extent(text, at);
    if (extent.fault != Utf8Fault::none) {
        return {-1, extent.length};
    }
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (extent.length == 1) {
        return {lead, 1};
    }
    std::int32_t value = lead & (0x7F >> extent.length);
    for (std::size_t k = 1; k < extent.length; ++k) {
        value = (value << 6) | (static_cast<std::uint8_t>(text[at + k]) & 0x3F);
    }
    return {value, extent.length};
}

// How many bytes from `from` on are ASCII, counted eight at a time, so that the validators skip such
// runs (sealed field texts and most stored texts are ASCII throughout). May stop short of the end of
// the run by up to seven bytes.
std::size_t ascii_run(std::string_view text, std::size_t from);

struct Utf8Error {
    std::size_t at = 0; // where the malformed sequence starts
    Utf8Fault fault = Utf8Fault::bad_lead;
};

// The first malformed sequence of `text`, or nullopt when all of it is well-formed.
std::optional<Utf8Error> first_utf8_error(std::string_view text);

inline bool is_valid_utf8(std::string_view text) {
    return !first_utf8_error(text).has_value();
}

// Calls visit(code_point, start, length) for each sequence of `text` in order, `start` and `length`
// in bytes, as read_utf8 reads them: a malformed sequence is one call with a negative code point.
template <class Visit> void for_each_code_point(std::string_view text, Visit&& visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Read read = read_utf8(text, at);
        visit(read.code_point, at, read.length);
        at += read.length;
    }
}

} // namespace brindlex::base
