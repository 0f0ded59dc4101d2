/*
 * Reads and writes Argon2 hashes in PHC string form. parse_phc_string splits the text at each '$'
 * and maps the first field to a variant. It then takes an optional v= field, hands the cost field
 * to parse_parameters, and decodes the salt and hash with base64_decode_unpadded. Any failed step
 * returns nullopt. format_phc_string goes the other way: it checks the salt's length through
 * encode_phc_salt before writing every field.
 */
#include "crypto/phc.hpp"

#include <charconv>
#include <fmt/format.h>
#include <iterator>
#include <utility>

namespace brindlex::crypto {
namespace {

constexpr std::string_view base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Sixty-four characters of unpadded Base64 carry exactly 48 bytes, the largest salt that
// encode_phc_salt accepts.
constexpr std::size_t max_salt_field = 64;
constexpr std::size_t min_hash_bytes = 10;
constexpr std::size_t max_hash_bytes = 64;

// The inverse of base64_alphabet: 'A' gives 0, 'a' gives 26 and '0' gives 52. Any other character,
// '=' included, gives -1, so padded text is refused.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

std::optional<Argon2Variant> variant_from_id(std::string_view id) {
    if (id == "argon2id") {
        return Argon2Variant::Argon2id;
    }
    if (id == "argon2i") {
        return Argon2Variant::Argon2i;
    }
    if (id == "argon2d") {
        return Argon2Variant::Argon2d;
    }
    return std::nullopt;
}

std::string_view variant_id(Argon2Variant variant) {
    switch (variant) {
    case Argon2Variant::Argon2d:
        return "argon2d";
    case Argon2Variant::Argon2i:
        return "argon2i";
    case Argon2Variant::Argon2id:
        // Argon2id, and any value the switch does not name, reaches the return below.
        break;
    }
    return "argon2id";
}

// A PHC decimal: digits only, no sign, no leading zero, within 32 bits.
std::optional<std::uint32_t> parse_decimal(std::string_view text) {
    // A lone "0" passes, but "07" fails, so each number has only one spelling.
    if (text.empty() || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports an error above 4294967295, so "4294967296" is refused instead of
    // wrapping.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "m=..,t=..,p=..": the three in the order Argon2's strings always have, nothing else.
bool parse_parameters(std::string_view field, PhcString& phc) {
    // Each prefix is paired with the field it fills, and the loop consumes them strictly in this
    // order.
    const std::pair<std::string_view, std::uint32_t*> entries[] = {
        {"m=", &phc.parameters.memory_kib}, {"t=", &phc.parameters.passes}, {"p=", &phc.parameters.lanes}};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const auto& [prefix, target] = entries[i];
        const bool last = i + 1 == std::size(entries);
        const std::size_t comma = field.find(',');
        // Every entry but the last must end at a comma, and the last must have none. "m=1,t=2"
        // fails at t for lacking a comma, and "m=1,t=2,p=3,x=4" fails at p for having one.
        if (last != (comma == std::string_view::npos)) {
            return false;
        }
        const std::string_view entry = field.substr(0, comma);
        if (!entry.starts_with(prefix)) {
            return false;
        }
        const auto value = parse_decimal(entry.substr(prefix.size()));
        if (!value) {
            return false;
        }
        *target = *value;
        // The last entry consumes the rest of the field; each earlier one is dropped together with
        // its comma.
        field.remove_prefix(last ? field.size() : comma + 1);
    }
    return true;
}

} // namespace

std::string base64_encode_unpadded(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Four characters per three bytes, rounded up: 1 byte gives 2, 2 give 3, 3 give 4. This is
    // exactly what the loop and the tail push.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text.push_back(base64_alphabet[(group >> 18) & 0x3F]);
        text.push_back(base64_alphabet[(group >> 12) & 0x3F]);
        text.push_back(base64_alphabet[(group >> 6) & 0x3F]);
        text.push_back(base64_alphabet[group & 0x3F]);
    }
    // A leftover byte gives two characters (8 bits in 12), and two leftover bytes give three (16
    // bits in 18). No '=' is written.
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        text.push_back(base64_alphabet[(group >> 18) & 0x3F]);
        text.push_back(base64_alphabet[(group >> 12) & 0x3F]);
    } else if (rest == 2) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        text.push_back(base64_alphabet[(group >> 18) & 0x3F]);
        text.push_back(base64_alphabet[(group >> 12) & 0x3F]);
        text.push_back(base64_alphabet[(group >> 6) & 0x3F]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode_unpadded(std::string_view text) {
    if (text.size() % 4 == 1) {
        return std::nullopt; // six bits cannot end a byte string
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = base64_value(c);
        if (value < 0) {
            return std::nullopt;
        }
        // Bits gather six at a time. Once eight are present, the top byte is emitted and masked
        // off, so fewer than eight bits remain between characters.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
            buffer &= (1U << bits) - 1;
        }
    }
    // For example, "AB" yields one zero byte but leaves the low bits 0001, so it is refused, while
    // "AA" is accepted.
    if (buffer != 0) {
        return std::nullopt; // non-canonical: the unused low bits must be zero
    }
    return bytes;
}

std::optional<PhcString> parse_phc_string(std::string_view text) {
    if (text.empty() || text.front() != '$') {
        return std::nullopt;
    }
    std::vector<std::string_view> fields;
    text.remove_prefix(1);
    // The loop always pushes at least one field, so fields[0] exists even for "$". A trailing '$'
    // adds an empty last field.
    while (true) {
        const std::size_t dollar = text.find('$');
        fields.push_back(text.substr(0, dollar));
        if (dollar == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dollar + 1);
    }

    PhcString phc;
    const auto variant = variant_from_id(fields[0]);
    if (!variant) {
        return std::nullopt;
    }
    phc.parameters.variant = *variant;

    // When there is no v= field, the version keeps the default of 19 from Argon2Parameters.
    std::size_t next = 1;
    if (next < fields.size() && fields[next].starts_with("v=")) {
        const auto version = parse_decimal(fields[next].substr(2));
        if (!version || (*version != 16 && *version != 19)) {
            return std::nullopt;
        }
        phc.parameters.version = *version;
        ++next;
    }
    // The field after the id and optional version must be the costs; a salt in that place fails
    // here.
    if (next >= fields.size() || fields[next].find('=') == std::string_view::npos ||
        !parse_parameters(fields[next], phc)) {
        return std::nullopt;
    }
    ++next;
    // Exactly a salt and a hash must follow, both non-empty; the salt field holds at most 64 characters.
    if (fields.size() - next != 2 || fields[next].empty() || fields[next].size() > max_salt_field ||
        fields[next + 1].empty()) {
        return std::nullopt;
    }
    auto salt = base64_decode_unpadded(fields[next]);
    auto hash = base64_decode_unpadded(fields[next + 1]);
    // The salt needs no byte bound of its own, because the 64-character limit caps it at 48 bytes.
    if (!salt || !hash || hash->size() < min_hash_bytes || hash->size() > max_hash_bytes) {
        return std::nullopt;
    }
    phc.salt = std::move(*salt);
    phc.hash = std::move(*hash);
    return phc;
}

std::expected<std::string, std::string> encode_phc_salt(std::span<const std::uint8_t> salt) {
    std::string field = base64_encode_unpadded(salt);
    // For example, a 48-byte salt encodes to 64 characters and is accepted, while 49 bytes give 66
    // and are refused.
    if (field.size() > max_salt_field) {
        return std::unexpected(
            fmt::format("Salt inválido: {}", fmt::format("salt too long: {} Base64 characters, at most {}",
                                                         field.size(), max_salt_field)));
    }
    return field;
}

std::expected<std::string, std::string> format_phc_string(const PhcString& phc) {
    const auto salt = encode_phc_salt(phc.salt);
    if (!salt) {
        return std::unexpected(salt.error());
    }
    // The v= field is always written, so a string that was read without one comes back with v=19.
    return fmt::format("${}$v={}$m={},t={},p={}${}${}", variant_id(phc.parameters.variant),
                       phc.parameters.version, phc.parameters.memory_kib, phc.parameters.passes,
                       phc.parameters.lanes, *salt, base64_encode_unpadded(phc.hash));
}

} // namespace brindlex::crypto
