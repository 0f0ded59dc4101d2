#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::crypto {

enum class Argon2Variant { Argon2d, Argon2i, Argon2id };

// The variant, version and costs of one Argon2 computation: what a PHC string writes before its salt.
struct Argon2Parameters {
    Argon2Variant variant = Argon2Variant::Argon2id;
    std::uint32_t version = 19;
    std::uint32_t memory_kib = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 0;
    friend bool operator==(const Argon2Parameters&, const Argon2Parameters&) = default;
};

// One Argon2 PHC string: $<id>[$v=<version>]$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>, salt and
// hash in standard Base64 without "=".
struct PhcString {
    Argon2Parameters parameters;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
    friend bool operator==(const PhcString&, const PhcString&) = default;
};

// Reads a PHC string. Refuses (nullopt) anything but the ids argon2id, argon2i and argon2d; a version
// other than 16 or 19 (19 when absent); parameters other than exactly m, t and p, in that order (the
// one Argon2's strings are written in); a missing salt or hash; a salt field longer than the 64
// characters it holds; a hash outside 10..64 bytes; Base64 that is padded, non-canonical or outside
// the alphabet.
std::optional<PhcString> parse_phc_string(std::string_view text);

// The salt field: the salt as unpadded Base64. Fails with "Salt inválido: {}" when that is longer than
// the 64 characters the field holds.
[[nodiscard]] std::expected<std::string, std::string> encode_phc_salt(std::span<const std::uint8_t> salt);

// Writes a PHC string, always with its version field. Fails as encode_phc_salt does.
[[nodiscard]] std::expected<std::string, std::string> format_phc_string(const PhcString& phc);

// Standard Base64 (RFC 4648 "+/") without padding, as PHC strings use it.
std::string base64_encode_unpadded(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> base64_decode_unpadded(std::string_view text);

} // namespace brindlex::crypto
