#include "channel/value_description.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::channel {
namespace {

struct DescriptionCase {
    std::string json_text; // as the page would send it
    std::string description;
};

class ParsedValueDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ParsedValueDescription, NamesTheValueAsTheRefusalsDo) {
    const auto& [json_text, description] = GetParam();
    EXPECT_EQ(describe_value(Json::parse(json_text)), description);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ParsedValueDescription,
    ::testing::Values(
        DescriptionCase{"null", "null"}, DescriptionCase{"true", "boolean `true`"},
        DescriptionCase{"false", "boolean `false`"}, DescriptionCase{"5", "integer `5`"},
        DescriptionCase{"-3", "integer `-3`"}, DescriptionCase{"0", "integer `0`"},
        DescriptionCase{"-9223372036854775808", "integer `-9223372036854775808`"},
        DescriptionCase{"9223372036854775808", "integer `9223372036854775808`"},
        DescriptionCase{"18446744073709551615", "integer `18446744073709551615`"},
        // One past the unsigned range is no longer an integer.
        DescriptionCase{"18446744073709551616", "floating point `18446744073709552000.0`"},
        DescriptionCase{"2.5", "floating point `2.5`"}, DescriptionCase{"1.0", "floating point `1.0`"},
        DescriptionCase{"1e3", "floating point `1000.0`"}, DescriptionCase{"-0.0", "floating point `-0.0`"},
        DescriptionCase{"0.1", "floating point `0.1`"},
        DescriptionCase{"1.5e-7", "floating point `0.00000015`"},
        DescriptionCase{"123456.789", "floating point `123456.789`"},
        DescriptionCase{"1e300", "floating point `1" + std::string(300, '0') + ".0`"},
        DescriptionCase{R"("")", R"(string "")"}, DescriptionCase{R"("hola")", R"(string "hola")"},
        DescriptionCase{R"("di \"sí\"")", R"(string "di \"sí\"")"},
        DescriptionCase{R"("a\\b")", R"(string "a\\b")"},
        DescriptionCase{R"("l1\nl2\tx\r")", R"(string "l1\nl2\tx\r")"},
        DescriptionCase{R"("\u0000\u001b\u007f")", R"(string "\0\u{1b}\u{7f}")"},
        DescriptionCase{R"("\u0085")", R"(string "\u{85}")"}, DescriptionCase{R"("ñ€😀")", R"(string "ñ€😀")"},
        DescriptionCase{"[]", "sequence"}, DescriptionCase{"[1,2]", "sequence"}, DescriptionCase{"{}", "map"},
        DescriptionCase{R"({"a":1})", "map"}));

TEST(ValueDescription, NegativeZeroHeldAsAFloatIsTheFloatingPointMinusZero) {
    // The channel hands "-0" over as the float -0.0; it must not read as integer 0.
    EXPECT_EQ(describe_value(Json(-0.0)), "floating point `-0.0`");
    EXPECT_EQ(describe_value(Json(0.0)), "floating point `0.0`");
}

TEST(ValueDescription, ShortestRoundTripDigits) {
    EXPECT_EQ(describe_float_digits(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(describe_float_digits(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(describe_float_digits(-2.5), "-2.5");
    EXPECT_EQ(describe_float_digits(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(ValueDescription, BytesThatAreNotUtf8AreNamedNotCopied) {
    // The description is sent inside a JSON reply, which must stay valid UTF-8.
    const std::string description = describe_value(Json(std::string("a\xff"
                                                                    "b")));
    EXPECT_EQ(description, R"(string "a\x{ff}b")");
    EXPECT_NO_THROW((void)Json(description).dump());
}

} // namespace
} // namespace brindlex::channel
