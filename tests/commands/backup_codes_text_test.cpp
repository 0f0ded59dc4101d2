#include "commands/backup_codes_text.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brindlex::commands {
namespace {

using namespace std::string_literals;

TEST(BackupCodesText, WritesTheCompactJsonArrayOfTheCodes) {
    const struct {
        std::vector<std::string> codes;
        std::string text;
    } cases[] = {
        {{}, "[]"},
        {{"12345678"}, R"(["12345678"])"},
        {{"12345678", "00000000", "98765432"}, R"(["12345678","00000000","98765432"])"},
        {{"ABCD-1234", ""}, R"(["ABCD-1234",""])"},
        // What JSON escapes, escaped as JSON writers escape it.
        {{"a\"b", "c\\d", "~ !"}, R"(["a\"b","c\\d","~ !"])"},
    };
    for (const auto& c : cases) {
        const auto text = backup_codes_text(c.codes);
        ASSERT_TRUE(text.has_value()) << c.text;
        EXPECT_EQ(*text, c.text);
    }
}

TEST(BackupCodesText, RefusesABytePlainJsonCannotCarryAsItIs) {
    for (const std::string& bad : {"1234\n5678"s, "1234\x01"s, "\x7f"s, "12\0"s, "ñ"s, "\xff"s}) {
        const auto text = backup_codes_text(std::vector<std::string>{"12345678", bad});
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), "Código de respaldo con un carácter no admitido");
    }
}

} // namespace
} // namespace brindlex::commands
