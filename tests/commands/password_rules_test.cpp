#include "commands/command_fixture.hpp"
#include "commands/password_rules.hpp"
#include "database/operations.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::commands {
namespace {

constexpr std::string_view too_short = "La contraseña debe tener al menos 12 caracteres";
constexpr std::string_view no_upper = "La contraseña debe contener al menos una mayúscula";
constexpr std::string_view no_lower = "La contraseña debe contener al menos una minúscula";
constexpr std::string_view no_digit = "La contraseña debe contener al menos un número";
constexpr std::string_view no_symbol = "La contraseña debe contener al menos un símbolo";

struct RuleCase {
    const char* name;
    std::string password;
    std::optional<std::string_view> failure;
};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

class MasterPasswordRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MasterPasswordRules, FirstFailingRuleDecides) {
    EXPECT_EQ(master_password_rule_failure(GetParam().password), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MasterPasswordRules,
    ::testing::Values(RuleCase{"eleven_characters", "Abcdefgh1!x", too_short},
                      RuleCase{"twelve_characters", "Abcdefgh1!xy", {}}, RuleCase{"empty", "", too_short},
                      // Twelve code points of many more bytes pass the length rule.
                      RuleCase{"length_counts_code_points", "Ññññññññññ1!", {}},
                      RuleCase{"eleven_code_points_of_many_bytes", "Ñññññññññ1!", too_short},
                      RuleCase{"several_failures_first_wins", "abcdefghijkl", no_upper},
                      RuleCase{"no_upper_and_no_digit", "abcdefghijk!", no_upper},
                      RuleCase{"enye_is_upper_case", "Ñabcdefgh1!x", {}},
                      RuleCase{"accented_upper", "Éabcdefgh1!x", {}},
                      RuleCase{"no_lower", "ABCDEFGH1!XY", no_lower},
                      RuleCase{"small_enye_is_lower_case", "ABCDEFGHñ1!X", {}},
                      // Lowercase by property although not a lower-case letter by category.
                      RuleCase{"ordinal_a_is_lower_case", "ABCDEFGHª1!X", {}},
                      RuleCase{"ordinal_o_is_lower_case", "ABCDEFGHº1!X", {}},
                      RuleCase{"no_digit", "Abcdefghij!x", no_digit},
                      RuleCase{"fullwidth_digit_does_not_count", "Abcdefghij１!", no_digit},
                      RuleCase{"arabic_indic_digit_does_not_count", "Abcdefghij٣!", no_digit},
                      RuleCase{"no_symbol", "Abcdefghij1x", no_symbol},
                      RuleCase{"backslash_is_no_symbol", "Abcdefghij1\\", no_symbol},
                      RuleCase{"backquote_is_no_symbol", "Abcdefghij1`", no_symbol},
                      RuleCase{"tilde_is_no_symbol", "Abcdefghij1~", no_symbol},
                      RuleCase{"space_is_no_symbol", "Abcdefghij1 ", no_symbol},
                      RuleCase{"non_ascii_punctuation_is_no_symbol", "Abcdefghij1¡¿«", no_symbol},
                      RuleCase{"quote_is_a_symbol", "Abcdefghij1\"", {}},
                      RuleCase{"apostrophe_is_a_symbol", "Abcdefghij1'", {}}));

TEST(MasterPasswordRules, EachOfTheTwentyNineSymbolsCounts) {
    EXPECT_EQ(master_password_symbols.size(), 29u);
    for (const char symbol : master_password_symbols) {
        EXPECT_EQ(master_password_rule_failure(std::string("Abcdefghij1") + symbol), std::nullopt) << symbol;
    }
}

// Each class from bound to bound: the password's only member of the class is the character tried,
// and the characters just outside a range do not count for it. The symbols are written out here,
// not taken from the program, so that a changed set is seen.
TEST(MasterPasswordRules, EachClassCountsFromItsFirstToItsLastCharacter) {
    struct ClassCase {
        std::string_view without_class; // eleven characters that meet every other rule
        std::string_view members;
        std::string_view outside;
        std::string_view failure;
    };
    const ClassCase classes[] = {
        {"Abcdefghij!", "09", "/:", no_digit},
        {"bcdefghij1!", "AZ", "@[", no_upper},
        {"BCDEFGHIJ1!", "az", "`{", no_lower},
        {"Abcdefghij1", "!@#$%^&*()_+-=[]{}|;':\",./<>?", "\\`~ ", no_symbol},
    };
    for (const ClassCase& c : classes) {
        for (const char member : c.members) {
            const std::string password = std::string(c.without_class) + member;
            EXPECT_EQ(master_password_rule_failure(password), std::nullopt) << password;
        }
        for (const char outside : c.outside) {
            const std::string password = std::string(c.without_class) + outside;
            EXPECT_EQ(master_password_rule_failure(password), c.failure) << password;
        }
    }
}

TEST(MasterPasswordRules, MalformedBytesCountAsCharactersWithoutProperties) {
    EXPECT_EQ(master_password_rule_failure("Abcdefghij1\xff"), no_symbol);
    EXPECT_EQ(master_password_rule_failure("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"), too_short);
}

TEST(InitializeVault, ABrokenRuleReturnsItsTextAloneAndTouchesNothing) {
    testing::TempDir empty_dir;
    auto empty = testing::open_state(empty_dir.file("vault.db"));
    const auto before = testing::snapshot_session(empty);
    {
        testing::StatementCounter statements(empty);
        EXPECT_EQ(cmd_initialize_vault("Abcdefghij1x", empty), std::unexpected(std::string(no_symbol)));
        EXPECT_EQ(statements.count(), 0);
    }
    EXPECT_EQ(testing::snapshot_session(empty), before);
    EXPECT_EQ(cmd_has_vault(empty), false);
}

} // namespace
} // namespace brindlex::commands
