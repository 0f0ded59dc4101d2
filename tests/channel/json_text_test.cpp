#include "channel/json_text.hpp"
#include "support/write_json.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brindlex::channel {
namespace {

using testing::write_json;

Json read_ok(std::string_view text) {
    auto value = read_json(text);
    EXPECT_TRUE(value.has_value()) << text << ": " << (value ? "" : value.error());
    return value ? *value : Json();
}

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(JsonText, ObjectsKeepTheKeyOrderOfTheText) {
    const Json value = read_ok(R"({"zeta":1,"alpha":2,"mid":{"b":1,"a":2}})");
    EXPECT_EQ(keys_of(value), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(keys_of(value["mid"]), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(write_json(value), R"({"zeta":1,"alpha":2,"mid":{"b":1,"a":2}})");
}

TEST(JsonText, ARepeatedKeyKeepsItsFirstPlaceAndItsLastValue) {
    const Json value = read_ok(R"({"a":1,"b":2,"a":{"x":[1]},"c":3,"a":"last"})");
    EXPECT_EQ(write_json(value), R"({"a":"last","b":2,"c":3})");

    // Also past the size where the reader indexes an object's keys.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) {
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    text += R"("k3":"again","k39":"end","new":0})";
    const Json big = read_ok(text);
    ASSERT_EQ(big.size(), 41u);
    EXPECT_EQ(keys_of(big)[3], "k3");
    EXPECT_EQ(big["k3"], "again");
    EXPECT_EQ(keys_of(big)[39], "k39");
    EXPECT_EQ(big["k39"], "end");
    EXPECT_EQ(keys_of(big)[40], "new");
}

TEST(JsonText, IntegersInEitherSixtyFourBitRangeStayIntegers) {
    struct Case {
        const char* text;
        Json::value_t kind;
    };
    const Case cases[] = {
        {"0", Json::value_t::number_unsigned},
        {"5", Json::value_t::number_unsigned},
        {"-3", Json::value_t::number_integer},
        {"9223372036854775807", Json::value_t::number_unsigned},
        {"9223372036854775808", Json::value_t::number_unsigned},
        {"18446744073709551615", Json::value_t::number_unsigned},
        {"-9223372036854775808", Json::value_t::number_integer},
        {"18446744073709551616", Json::value_t::number_float},
        {"-9223372036854775809", Json::value_t::number_float},
        {"1.0", Json::value_t::number_float},
        {"2.5", Json::value_t::number_float},
        {"1e2", Json::value_t::number_float},
        {"-0.0", Json::value_t::number_float},
        {"-0e0", Json::value_t::number_float},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_ok(c.text).type(), c.kind) << c.text;
    }
    EXPECT_EQ(read_ok("18446744073709551615").get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_EQ(read_ok("-9223372036854775808").get<std::int64_t>(), INT64_MIN);
}

TEST(JsonText, MinusZeroIsTheFloatingPointNegativeZero) {
    const Json zero = read_ok("-0");
    ASSERT_TRUE(zero.is_number_float());
    EXPECT_EQ(zero.get<double>(), 0.0);
    EXPECT_TRUE(std::signbit(zero.get<double>()));

    // Only the number tokens written "-0" change; strings, other zeros and later numbers do not.
    const Json mixed = read_ok(R"([0,-0,"-0",{"k\"-0":-0,"n":-0.5e1},-10,-0,"a\\",-0 ,3])");
    ASSERT_TRUE(mixed.is_array());
    EXPECT_TRUE(mixed[0].is_number_unsigned());
    EXPECT_TRUE(mixed[1].is_number_float() && std::signbit(mixed[1].get<double>()));
    EXPECT_TRUE(mixed[2].is_string());
    EXPECT_TRUE(mixed[3]["k\"-0"].is_number_float() && std::signbit(mixed[3]["k\"-0"].get<double>()));
    EXPECT_EQ(mixed[3]["n"].get<double>(), -5.0);
    EXPECT_TRUE(mixed[4].is_number_integer() && mixed[4].get<std::int64_t>() == -10);
    EXPECT_TRUE(mixed[5].is_number_float() && std::signbit(mixed[5].get<double>()));
    EXPECT_EQ(mixed[6], "a\\");
    EXPECT_TRUE(mixed[7].is_number_float() && std::signbit(mixed[7].get<double>()));
    EXPECT_TRUE(mixed[8].is_number_unsigned() && mixed[8].get<std::uint64_t>() == 3);
}

TEST(JsonText, LeadingZerosAndOtherNonJsonNumbersAreRefused) {
    for (const char* text : {"-01", "01", "+1", ".5", "1.", "-", "--0", "NaN", "Infinity", "0x10", "1e400"}) {
        EXPECT_FALSE(read_json(text).has_value()) << text;
    }
}

TEST(JsonText, RefusesWhatIsNotExactlyOneJsonValue) {
    for (const char* text : {"", " ", "{", "{\"a\":1", "{\"a\":1}x", "{\"a\":1} {}", "[1,]", "{'a':1}",
                             "{\"a\":1,}", "// c\n{}", "\"\\ud800\"", "\"\x80\"", "tru"}) {
        const auto value = read_json(text);
        EXPECT_FALSE(value.has_value()) << text;
        if (!value) {
            // The reader's own words, without the library's tag.
            EXPECT_FALSE(value.error().empty());
            EXPECT_NE(value.error().front(), '[') << value.error();
        }
    }
    EXPECT_TRUE(read_json(" {} \n\t").has_value());
}

TEST(JsonText, ReadsTheTextToItsFullLengthThroughNulBytes) {
    using namespace std::string_literals;
    // A NUL after the value is a byte after the value like any other.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{\"a\":1}\0{{{x"s, "parse error at line 1, column 8: syntax error while parsing value - invalid "
                             "literal; last read: '1}<U+0000>'; expected end of input"},
        {"{\"a\":1}\0"s, "parse error at line 1, column 8: syntax error while parsing value - invalid "
                         "literal; last read: '1}<U+0000>'; expected end of input"},
        {"[1] \n \0"s, "parse error at line 2, column 2: syntax error while parsing value - invalid literal; "
                       "last read: '1] <U+000A> <U+0000>'; expected end of input"},
        // Within the value the reader refuses it as it always did.
        {"\"a\0b\""s, "parse error at line 1, column 3: syntax error while parsing value - invalid string: "
                      "control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"a<U+0000>'"},
    };
    for (const auto& c : cases) {
        const auto value = read_json(c.text);
        ASSERT_FALSE(value.has_value()) << c.text;
        EXPECT_EQ(value.error(), c.error);
    }
    // The same words as for another byte after the value.
    const auto garbage = read_json("{\"a\":1}\x01");
    ASSERT_FALSE(garbage.has_value());
    EXPECT_EQ(garbage.error(), "parse error at line 1, column 8: syntax error while parsing value - invalid "
                               "literal; last read: '1}<U+0001>'; expected end of input");
}

TEST(JsonText, NestingIsLimited) {
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_TRUE(read_json(nested(max_json_depth)).has_value());
    const auto too_deep = read_json(nested(max_json_depth + 1));
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_EQ(too_deep.error(), "recursion limit exceeded");
    // Far deeper texts are refused the same way, without exhausting the stack.
    EXPECT_FALSE(read_json(std::string(1'000'000, '[')).has_value());
    EXPECT_FALSE(read_json(std::string(500'000, '{') + "}").has_value());
}

// The tests' writer (support/write_json.hpp), which the direct writer's tests hold the replies against.
TEST(JsonText, WritesCompactUtf8WithLettersOutsideAsciiAsTheyAre) {
    const Json value =
        read_ok(R"({ "a" : [ 1 , true , null ] , "t" : "Contraseña incorrecta \u00f1 \u20ac" })");
    EXPECT_EQ(write_json(value), "{\"a\":[1,true,null],\"t\":\"Contraseña incorrecta ñ €\"}");
    EXPECT_EQ(write_json(Json("quote \" backslash \\ line\nend \x01")),
              R"("quote \" backslash \\ line\nend \u0001")");
    EXPECT_EQ(write_json(read_ok("-0")), "-0.0");
    EXPECT_EQ(write_json(Json(std::int64_t{-42})), "-42");
}

TEST(JsonText, WritingNeverThrowsOnTextThatIsNotUtf8) {
    std::string written;
    EXPECT_NO_THROW(written = write_json(Json(std::string("bad \xff byte"))));
    EXPECT_TRUE(read_json(written).has_value()) << written;
}

} // namespace
} // namespace brindlex::channel
