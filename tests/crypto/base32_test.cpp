/*
 * Checks base32_encode and base32_decode. The encoder writes upper-case RFC 4648 text with no
 * padding. The decoder accepts that text unpadded, padded or in lower case; it reports the
 * position of the first character it refuses, and keeps only whole bytes when the bits do not fill
 * one.
 */
#include "crypto/base32.hpp"
#include "crypto/random.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

namespace brindlex {
namespace {

using crypto::base32_decode;
using crypto::base32_encode;
using testing::bytes_of;

// One known byte string with its unpadded and padded Base32 forms; the decoder must accept both.
struct Rfc4648Case {
    std::string_view bytes;
    std::string_view written; // our form: no padding
    std::string_view padded;  // the RFC's form
};

// RFC 4648, section 10.
constexpr Rfc4648Case rfc4648_cases[] = {
    {"", "", ""},
    {"f", "MY", "MY======"},
    {"fo", "MZXQ", "MZXQ===="},
    {"foo", "MZXW6", "MZXW6==="},
    {"foob", "MZXW6YQ", "MZXW6YQ="},
    {"fooba", "MZXW6YTB", "MZXW6YTB"},
    {"foobar", "MZXW6YTBOI", "MZXW6YTBOI======"},
};

TEST(Base32, WritesRfc4648VectorsUpperCaseWithoutPadding) {
    for (const auto& c : rfc4648_cases) {
        EXPECT_EQ(base32_encode(bytes_of(c.bytes)), c.written) << c.bytes;
    }
}

TEST(Base32, ReadsRfc4648VectorsUnpaddedPaddedAndLowerCase) {
    for (const auto& c : rfc4648_cases) {
        std::string lower(c.padded);
        for (char& ch : lower) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        for (const std::string_view text : {c.written, c.padded, std::string_view(lower)}) {
            const auto decoded = base32_decode(text);
            ASSERT_TRUE(decoded) << text;
            EXPECT_EQ(*decoded, bytes_of(c.bytes)) << text;
        }
    }
}

// Positions are byte offsets into the text: a two-byte UTF-8 character is reported at its first
// byte. Once padding starts, any later character other than '=' is refused where it stands, e.g.
// "MZ=XW" at 3.
TEST(Base32, RefusesEveryCharacterOutsideTheAlphabetAndSaysWhere) {
    struct Case {
        std::string_view text;
        std::size_t position;
    };
    const Case cases[] = {
        {"MZXW0", 4},
        {"MZXW1", 4},
        {"8ZXW6", 0},
        {"MZ9W6", 2},
        {"MZ-W6", 2},
        {"MZ W6", 2},
        {"MZXW6\n", 5},
        {"MZ\xC3\x91W6", 2},
        {"MZ=XW", 3},
        {"MZXW6=A", 6},
        {"MZXW6==\xC3\xA9", 7},
        {"+", 0},
        {"/", 0},
        {std::string_view("MZXW6\0", 6), 5},
    };
    for (const auto& c : cases) {
        const auto decoded = base32_decode(c.text);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error().position, c.position) << c.text;
    }
}

TEST(Base32, CharacterCountFollowsFiveBitsPerCharacterAndBytesRoundTrip) {
    auto& rng = crypto::thread_rng();
    for (std::size_t length = 0; length <= 70; ++length) {
        std::vector<std::uint8_t> bytes(length);
        rng.fill(bytes);
        const std::string text = base32_encode(bytes);
        // Rounds 8·length/5 up, e.g. 1 byte is 12/5 = 2 characters and 5 bytes are 44/5 = 8.
        EXPECT_EQ(text.size(), (length * 8 + 4) / 5);
        const auto decoded = base32_decode(text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, bytes);
    }
}

TEST(Base32, DecodesWholeBytesOnlyIgnoringLeftoverBits) {
    // 19 characters carry 95 bits: 11 whole bytes; 20 carry 100 bits: 12 bytes.
    EXPECT_EQ(base32_decode(std::string(19, 'A'))->size(), 11U);
    EXPECT_EQ(base32_decode(std::string(20, 'A'))->size(), 12U);
    // One character carries 5 bits, less than a byte: the result is empty, not an error.
    EXPECT_EQ(base32_decode("A")->size(), 0U);
}

} // namespace
} // namespace brindlex
