#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::crypto {

// RFC 4648 Base32 (A–Z, 2–7). Writing: upper case, no "=" padding, the last character filled with
// zero bits. Reading: upper or lower case, an optional run of "=" at the end; any other character
// (non-ASCII included) makes the text unreadable. Bits left over after the last whole byte are ignored.
struct Base32Error {
    std::size_t position = 0; // byte offset of the first unreadable character
};

std::string base32_encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, Base32Error> base32_decode(std::string_view text);
// The same into `bytes`, whose storage is reused (its contents are replaced).
[[nodiscard]] std::expected<void, Base32Error> base32_decode_into(std::string_view text,
                                                                  std::vector<std::uint8_t>& bytes);

} // namespace brindlex::crypto
