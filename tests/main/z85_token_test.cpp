/*
 * Checks the Z85 encoder against fixed inputs and refused lengths, and checks that make_ipc_token
 * gives twenty Z85 characters and a different token on each of 64 calls.
 */
#include "main/ipc_token.hpp"
#include "main/z85.hpp"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string_view>
#include <vector>

namespace brindlex::app {
namespace {

constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85, EncodesTheZeroMqReferenceVector) {
    const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
}

// Each four-byte group is read as one big-endian number and written as five base-85 digits: 85 is
// 1 × 85 + 0, so 0,0,0,85 gives the digits 0,0,0,1,0, and an empty input gives empty text.
TEST(Z85, EncodesTheExtremesOfAGroup) {
    const struct {
        std::vector<std::uint8_t> bytes;
        std::string_view text;
    } cases[] = {
        {{}, ""},
        {{0, 0, 0, 0}, "00000"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
        {{0, 0, 0, 1}, "00001"},
        {{0, 0, 0, 85}, "00010"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, "%nSc000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(z85_encode(c.bytes), c.text);
    }
}

// Z85 encodes only whole four-byte groups, so any other length gives nullopt, not padded text.
TEST(Z85, RefusesLengthsThatAreNotAMultipleOfFour) {
    for (std::size_t size : {1u, 2u, 3u, 5u, 15u, 17u}) {
        const std::vector<std::uint8_t> bytes(size, 0x41);
        EXPECT_EQ(z85_encode(bytes), std::nullopt) << size;
    }
}

// Twenty characters are four five-character groups, that is sixteen bytes; 64 entries in the set
// mean no call repeated a token.
TEST(IpcToken, IsTwentyCharactersOfZ85AndNewEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        auto token = make_ipc_token();
        ASSERT_TRUE(token.has_value());
        ASSERT_EQ(token->size(), 20u);
        for (char c : *token) {
            EXPECT_NE(z85_alphabet.find(c), std::string_view::npos) << *token;
        }
        seen.insert(*token);
    }
    EXPECT_EQ(seen.size(), 64u);
}

} // namespace
} // namespace brindlex::app
