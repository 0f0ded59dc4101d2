#include "database/utf8_fault_text.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace brindlex::database {
namespace {

struct Utf8Case {
    std::string bytes;
    std::optional<std::string> fault;
};

TEST(Utf8FaultText, WellFormedAndFaultyTexts) {
    const Utf8Case cases[] = {
        {"", std::nullopt},
        {"plain ascii", std::nullopt},
        {"contraseña ñandú €", std::nullopt},
        {"\xF0\x9F\x94\x91", std::nullopt},     // U+1F511
        {"\xF4\x8F\xBF\xBF", std::nullopt},     // U+10FFFF, the last code point
        {"\xEE\x80\x80", std::nullopt},         // U+E000, just past the surrogates
        {std::string("a\0b", 3), std::nullopt}, // NUL is a character
        {"\x80", "invalid UTF-8 lead byte 0x80 at byte 0"},
        {"ab\xBF", "invalid UTF-8 lead byte 0xBF at byte 2"},
        {"\xC0\x80", "invalid UTF-8 lead byte 0xC0 at byte 0"},   // overlong NUL
        {"\xC1\xBF", "invalid UTF-8 lead byte 0xC1 at byte 0"},   // overlong
        {"\xE0\x80\x80", "invalid UTF-8 sequence at byte 0"},     // overlong 3-byte
        {"\xF0\x80\x80\x80", "invalid UTF-8 sequence at byte 0"}, // overlong 4-byte
        {"x\xED\xA0\x80", "invalid UTF-8 sequence at byte 1"},    // surrogate U+D800
        {"\xF4\x90\x80\x80", "invalid UTF-8 sequence at byte 0"}, // above U+10FFFF
        {"\xF5\x80\x80\x80", "invalid UTF-8 lead byte 0xF5 at byte 0"},
        {"\xFF", "invalid UTF-8 lead byte 0xFF at byte 0"},
        {"\xC3(", "invalid UTF-8 sequence at byte 0"},
        {"\xE2\x82(", "invalid UTF-8 sequence at byte 0"},
        {"ok\xC3", "incomplete UTF-8 sequence at byte 2"},
        {"\xE2\x82", "incomplete UTF-8 sequence at byte 0"},
        {"\xF0\x9F\x94", "incomplete UTF-8 sequence at byte 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utf8_fault_text(c.bytes), c.fault);
    }
}

} // namespace
} // namespace brindlex::database
