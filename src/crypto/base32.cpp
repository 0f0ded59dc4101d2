/*
 * Converts bytes to RFC 4648 Base32 text and back, using a compile-time table that gives each
 * byte's 5-bit value. Encoding shifts each byte into a small bit buffer and takes out 5 bits at a
 * time. Decoding first rejects anything but "=" after the first "=". It then reads whole groups of
 * eight characters into one 40-bit word, and the remaining characters bit by bit. base32_decode is
 * base32_decode_into with a fresh vector.
 */
#include "crypto/base32.hpp"

#include <algorithm>
#include <array>

namespace brindlex::crypto {
namespace {

constexpr std::string_view base32_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Above every valid value (0 to 31), so its high bit marks a bad character in the group check
// below.
constexpr std::uint8_t not_base32 = 0xFF;

// The 5-bit value of each byte, or not_base32.
constexpr std::array<std::uint8_t, 256> symbol_values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(not_base32);
    for (int c = 'A'; c <= 'Z'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A');
        values[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<std::uint8_t>(c - 'A');
    }
    for (int c = '2'; c <= '7'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '2' + 26);
    }
    return values;
}();

} // namespace

std::string base32_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds 8n/5 up; for one byte, (8 + 4) / 5 = 2 characters.
    text.reserve((bytes.size() * 8 + 4) / 5);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const std::uint8_t byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text.push_back(base32_alphabet[(buffer >> bits) & 0x1F]);
        }
        // Keeps only the bits not yet written, at most 4, so the buffer never passes 12 bits.
        // Example: byte 0x61 writes 0x61 >> 3 = 12 ("M") and keeps the value 1 in 3 bits.
        buffer &= (1U << bits) - 1;
    }
    if (bits > 0) {
        // Fills the leftover bits with zeros on the right: the 3 bits 001 above become 00100 = 4,
        // "E", giving "ME".
        text.push_back(base32_alphabet[(buffer << (5 - bits)) & 0x1F]);
    }
    return text;
}

std::expected<std::vector<std::uint8_t>, Base32Error> base32_decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    if (auto decoded = base32_decode_into(text, bytes); !decoded) {
        return std::unexpected(decoded.error());
    }
    return bytes;
}

std::expected<void, Base32Error> base32_decode_into(std::string_view text, std::vector<std::uint8_t>& bytes) {
    // find returns npos when there is no "=", and the min turns that into the whole length.
    const std::size_t data_end = std::min(text.find('='), text.size());
    for (std::size_t i = data_end; i < text.size(); ++i) {
        if (text[i] != '=') {
            // Padding only ends a text; data after it is not Base32.
            return std::unexpected(Base32Error{i});
        }
    }

    // Every sealed field passes through here at sign-in: whole groups of eight characters (five
    // bytes) at a time, the bytes written in place.
    bytes.resize(data_end * 5 / 8);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t* out = bytes.data();
    std::size_t i = 0;
    for (; i + 8 <= data_end; i += 8) {
        // Checked once per group: a character outside the alphabet sets the high bit.
        std::uint64_t group = 0;
        std::uint8_t seen = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            const std::uint8_t value = symbol_values[in[i + k]];
            seen |= value;
            group = (group << 5) | (value & 0x1F);
        }
        if ((seen & 0x80) != 0) {
            // The group's high bit proves a bad character is among its eight, so this scan stops
            // inside the group.
            std::size_t k = 0;
            while (symbol_values[in[i + k]] != not_base32) {
                ++k;
            }
            return std::unexpected(Base32Error{i + k});
        }
        // The 40-bit group holds exactly five bytes, written from the highest down.
        for (int k = 4; k >= 0; --k) {
            *out++ = static_cast<std::uint8_t>(group >> (8 * k));
        }
    }
    std::uint32_t buffer = 0;
    int bits = 0;
    for (; i < data_end; ++i) {
        const std::uint8_t value = symbol_values[in[i]];
        if (value == not_base32) {
            return std::unexpected(Base32Error{i});
        }
        buffer = (buffer << 5) | value;
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            *out++ = static_cast<std::uint8_t>(buffer >> bits);
            // As in encoding, only the unread bits stay; up to 4 bits left at the end are dropped,
            // matching the size set above.
            buffer &= (1U << bits) - 1;
        }
    }
    return {};
}

} // namespace brindlex::crypto
