// The UTF-8 reader against ICU's U8_NEXT, which the case mapping and the rest of ICU read with, and
// the validator against the reader.

#include "base/utf8.hpp"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <unicode/utf8.h>
#include <vector>

namespace brindlex::base {
namespace {

using Step = std::tuple<std::int32_t, std::size_t, std::size_t>; // code point, start, length

std::vector<Step> walk(std::string_view text) {
    std::vector<Step> steps;
    for_each_code_point(text, [&](std::int32_t c, std::size_t start, std::size_t length) {
        steps.emplace_back(c, start, length);
    });
    return steps;
}

std::vector<Step> icu_walk(std::string_view text) {
    std::vector<Step> steps;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        steps.emplace_back(c < 0 ? -1 : c, static_cast<std::size_t>(start),
                           static_cast<std::size_t>(i - start));
    }
    return steps;
}

// Reads `text` both ways and checks the validator says what the reader says.
void expect_read_as_icu_reads(const std::string& text) {
    const auto steps = walk(text);
    ASSERT_EQ(steps, icu_walk(text)) << ::testing::PrintToString(text);
    std::optional<std::size_t> first_bad;
    for (const auto& [c, start, length] : steps) {
        if (c < 0) {
            first_bad = start;
            break;
        }
    }
    const auto error = first_utf8_error(text);
    ASSERT_EQ(error ? std::optional(error->at) : std::nullopt, first_bad) << ::testing::PrintToString(text);
    ASSERT_EQ(is_valid_utf8(text), !first_bad.has_value());
}

TEST(Utf8Reader, ReadsEveryTwoByteTextAsIcuDoes) {
    // Every pair, alone and followed by a byte of each kind; with an ASCII lead-in long enough for
    // the validator's eight-byte skip.
    for (int first = 0; first < 256; ++first) {
        expect_read_as_icu_reads(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            expect_read_as_icu_reads(pair);
            expect_read_as_icu_reads("0123456789" + pair + "\x80z");
        }
    }
}

TEST(Utf8Reader, ReadsLongerSequencesAsIcuDoes) {
    // Each byte that bounds a class of the well-formed table (ASCII, trail ranges split at 0x8F,
    // 0x9F, the leads with narrowed second bytes and those that lead nothing), in every combination
    // of up to four bytes.
    constexpr std::array<std::uint8_t, 26> bytes{0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                                 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                                 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFF};
    std::string text(4, '\0');
    for (const auto a : bytes) {
        for (const auto b : bytes) {
            for (const auto c : bytes) {
                text.assign({char(a), char(b), char(c)});
                expect_read_as_icu_reads(text);
                for (const auto d : bytes) {
                    text.assign({char(a), char(b), char(c), char(d)});
                    expect_read_as_icu_reads(text);
                }
            }
        }
    }
}

TEST(Utf8Reader, GivesTheCodePointsOfWellFormedText) {
    EXPECT_EQ(walk("añ€😀"), (std::vector<Step>{{'a', 0, 1}, {0xF1, 1, 2}, {0x20AC, 3, 3}, {0x1F600, 6, 4}}));
    EXPECT_EQ(walk("\xF4\x8F\xBF\xBF"), (std::vector<Step>{{0x10FFFF, 0, 4}}));
    EXPECT_TRUE(walk("").empty());
}

TEST(Utf8Validator, TellsTextFromOtherBytes) {
    for (std::string_view text : {"", "vault.db", "/home/José/.brindlex", "\xE2\x82\xAC", "\xF0\x9F\x94\x92",
                                  "\x7F", "\xEE\x80\x80"}) {
        EXPECT_TRUE(is_valid_utf8(text)) << text;
    }
    for (std::string_view text : {"\xFF", "perfil-\xFF", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\x80", "a\xE2\x82"}) {
        EXPECT_FALSE(is_valid_utf8(text)) << ::testing::PrintToString(text);
    }
}

TEST(Utf8Validator, SaysWhereAndWhyTheTextStops) {
    struct Case {
        std::string text;
        std::size_t at;
        Utf8Fault fault;
    };
    const Case cases[] = {
        {"\x80", 0, Utf8Fault::bad_lead},
        {"abcdefghijkl\xC0\x80", 12, Utf8Fault::bad_lead},
        {"ok\xF5\x80\x80\x80", 2, Utf8Fault::bad_lead},
        {"\xC3(", 0, Utf8Fault::bad_trail},
        {"x\xED\xA0\x80", 1, Utf8Fault::bad_trail},  // a surrogate: the second byte is out of bounds
        {"ñ\xF0\x9F\x94(", 2, Utf8Fault::bad_trail}, // the last byte does not fit
        {"\xE0\x80\x80", 0, Utf8Fault::bad_trail},   // overlong
        {"ok\xC3", 2, Utf8Fault::cut_short},
        {"01234567\xF0\x9F\x94", 8, Utf8Fault::cut_short},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const auto error = first_utf8_error(c.text);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->at, c.at);
        EXPECT_EQ(error->fault, c.fault);
    }
}

} // namespace
} // namespace brindlex::base
