// Lower-casing against ICU's UTF-16 case mapping over the whole text, the oracle: any bytes, malformed
// ones included, and the final sigma's context at every length.

#include "commands/text_case.hpp"
#include "support/lower_case.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <unicode/ustring.h>

namespace brindlex::commands {
namespace {

using testing::lower_case;

// The text through UTF-16 in one piece: malformed UTF-8 replaced by U+FFFD, then u_strToLower in the
// root locale, then back. Small texts only (32-bit lengths).
std::string oracle_lower_case(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t wide_size = 0;
    std::u16string wide(text.size(), u'\0');
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &wide_size,
                         text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    wide.resize(static_cast<std::size_t>(wide_size));

    std::u16string lowered(wide.size() * 3 + 1, u'\0');
    status = U_ZERO_ERROR;
    const int32_t lowered_size = u_strToLower(
        reinterpret_cast<UChar*>(lowered.data()), static_cast<int32_t>(lowered.size()),
        reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), "", &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    lowered.resize(static_cast<std::size_t>(lowered_size));

    std::string out(lowered.size() * 3 + 1, '\0');
    int32_t out_size = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_size,
                reinterpret_cast<const UChar*>(lowered.data()), static_cast<int32_t>(lowered.size()),
                &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.resize(static_cast<std::size_t>(out_size));
    return out;
}

// Pieces that meet in every order: cased and uncased letters, sigmas, case-ignorable marks, texts
// that grow or shrink when lowered, and malformed bytes of every kind.
const std::string_view pieces[] = {"A",
                                   "b",
                                   "Z",
                                   " ",
                                   ".",
                                   "1",
                                   "Σ",
                                   "σ",
                                   "ς",
                                   "'",
                                   "\u0301",
                                   "\u00AD",
                                   ":",
                                   "İ",
                                   "I",
                                   "ẞ",
                                   "Ⱥ",
                                   "\u212A",
                                   "Ω",
                                   "ᾈ",
                                   "Ñ",
                                   "😀",
                                   "𐐀",
                                   std::string_view("\0", 1),
                                   "\xff",
                                   "\x80",
                                   "\xC3",
                                   "\xC0\xAF",
                                   "\xE0\x80\x80",
                                   "\xED\xA0\x80",
                                   "\xE2\x82",
                                   "\xF0\x9F\x98",
                                   "\xF4\x90\x80\x80",
                                   "\xF5"};

// Up to `most` pieces in a random order.
std::string random_text(std::mt19937& random, int most) {
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::string text;
    for (int i = std::uniform_int_distribution<int>(0, most)(random); i > 0; --i) {
        text += pieces[piece(random)];
    }
    return text;
}

TEST(LowerCase, GivesWhatIcuGivesOverUtf16ForAnyBytes) {
    std::mt19937 random(20260);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(random, 24);
        ASSERT_EQ(lower_case(text), oracle_lower_case(text)) << ::testing::PrintToString(text);
    }
}

TEST(LowerCaser, OneCaseMapLowersTextAfterTextAsIcuDoesEach) {
    // Texts one after another through one case map and one result text: longer, shorter, growing
    // and shrinking when lowered, malformed or empty, each independent of the ones before it.
    LowerCaser caser;
    std::mt19937 random(20261);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(random, 40);
        ASSERT_EQ(caser.lower(text), oracle_lower_case(text)) << ::testing::PrintToString(text);
    }
}

TEST(LowerCase, LongTextsOfSigmasAndMarksKeepEveryContext) {
    std::string mixed;
    for (int i = 0; i < 12; ++i) {
        mixed += "ΟΔΟΣ ΣΑΣ Αλφα'Σ. İSTANBUL CAFÉ ΣΣ a\xff"
                 "B ΑΣ\u0301Β ΑΣ\u0301 ΣΑ:ΣΑ ẞ😀Σ ";
        mixed += std::string(static_cast<std::size_t>(i), 'X');
    }
    const std::string lowered = lower_case(mixed);
    EXPECT_EQ(lowered, oracle_lower_case(mixed));
    EXPECT_NE(lowered.find("οδος σας"), std::string::npos);

    // Nothing but sigmas: only the last one ends a word.
    std::string sigmas;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        sigmas += "Σ";
        expected += i + 1 < 3000 ? "σ" : "ς";
    }
    EXPECT_EQ(lower_case(sigmas), expected);
}

// A service of 64 MiB and more, with a sigma near the 2^26th byte and case-ignorable marks running
// across it: the sigma is final or not by what lies beyond the marks, hundreds of bytes away.
TEST(LowerCase, TheFinalSigmaSeesAcrossTheTwoTo26thByte) {
    constexpr std::size_t seam = std::size_t{1} << 26;
    constexpr std::size_t run = 600; // apostrophes, case-ignorable, straddling the seam
    constexpr std::size_t lead = seam - run / 2;
    const std::string marks(run, '\'');
    const struct {
        const char* name;
        std::string tail;
        std::string lowered_tail;
    } cases[] = {
        // A cased letter after the marks: the sigma does not end the word.
        {"sigma before the seam, a letter after it", "Σ" + marks + "B", "σ" + marks + "b"},
        // A cased letter before the marks and none after: the sigma ends the word.
        {"sigma after the seam, a letter before it", marks + "Σ ", marks + "ς "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        text.reserve(lead + c.tail.size());
        text.append(lead, 'A');
        text += c.tail;

        const std::string lowered = lower_case(text);
        ASSERT_EQ(lowered.size(), text.size());
        EXPECT_EQ(lowered.find_first_not_of('a'), lead);
        EXPECT_EQ(lowered.substr(lead), c.lowered_tail);
    }
}

} // namespace
} // namespace brindlex::commands
