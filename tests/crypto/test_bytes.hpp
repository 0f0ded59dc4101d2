/*
 * Byte helpers shared by the crypto tests: conversion from hex to bytes and back, a text's
 * characters as a byte vector, and a check that a buffer is all zero.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::testing {

inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
    auto nibble = [](char c) {
        // Digits map by subtraction. Any other character is lowered by setting bit 0x20, so 'F'
        // (0x46) becomes 'f' (0x66) and yields 15.
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    std::vector<std::uint8_t> bytes;
    // Two characters make one byte; a final odd character is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return bytes;
}

inline std::string to_hex(const auto& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const auto byte : bytes) {
        // The cast makes a signed char such as -1 index as 255, giving "ff", and the high nibble
        // is taken before the low one.
        hex.push_back(digits[static_cast<std::uint8_t>(byte) >> 4]);
        hex.push_back(digits[static_cast<std::uint8_t>(byte) & 0x0F]);
    }
    return hex;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Whether every byte is zero; compared a piece at a time, so scanning 64 MiB stays quick in a debug build.
inline bool all_zero(std::span<const std::uint8_t> bytes) {
    // A static zeroed 64 KiB block is compared against each piece of the input. An empty span
    // never enters the loop and counts as all zero.
    static constexpr std::array<std::uint8_t, 65536> zeros{};
    for (std::size_t at = 0; at < bytes.size(); at += zeros.size()) {
        // The last piece is shorter when the size isn't a multiple of 65536.
        const std::size_t length = std::min(zeros.size(), bytes.size() - at);
        if (std::memcmp(bytes.data() + at, zeros.data(), length) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace brindlex::testing
