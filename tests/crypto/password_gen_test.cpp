/*
 * Checks the password and backup-code generators against their character tables and their draws.
 * Passwords use four classes of characters without look-alikes, are never shorter than twelve,
 * hold at least three of each class, and are shuffled so the fixed picks have no set place. Extra
 * characters pick a class before a character, and the digit share tells this apart from a uniform
 * draw over the table. Backup codes are eight decimal digits with leading zeros kept, and single
 * digits are drawn evenly.
 */
#include "crypto/password_gen.hpp"

#include <gtest/gtest.h>
#include <set>

namespace brindlex {
namespace {

using crypto::generate_password;

struct ClassCounts {
    int upper = 0, lower = 0, digits = 0, symbols = 0, other = 0;
};

// Tables are tried in order, and the first that holds the character wins. other counts any
// character in none of them, which the length test expects to stay zero.
ClassCounts count_classes(std::string_view password) {
    ClassCounts counts;
    for (const char c : password) {
        if (crypto::password_upper.find(c) != std::string_view::npos) {
            ++counts.upper;
        } else if (crypto::password_lower.find(c) != std::string_view::npos) {
            ++counts.lower;
        } else if (crypto::password_digits.find(c) != std::string_view::npos) {
            ++counts.digits;
        } else if (crypto::password_symbols.find(c) != std::string_view::npos) {
            ++counts.symbols;
        } else {
            ++counts.other;
        }
    }
    return counts;
}

TEST(PasswordGenerator, TableHasSixtyThreeCharactersWithoutLookAlikes) {
    const std::string table = std::string(crypto::password_upper) + std::string(crypto::password_lower) +
                              std::string(crypto::password_digits) + std::string(crypto::password_symbols);
    EXPECT_EQ(table, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789!@#$%^&*");
    EXPECT_EQ(std::set<char>(table.begin(), table.end()).size(), 63U);
}

TEST(PasswordGenerator, LengthIsAtLeastTwelveWithThreeOfEachClass) {
    // Any request under twelve, zero included, gives twelve. At exactly twelve the three-per-class
    // minimum fills every place, so each class has exactly three.
    const std::pair<std::size_t, std::size_t> lengths[] = {{0, 12},  {1, 12},  {11, 12},  {12, 12},
                                                           {13, 13}, {32, 32}, {200, 200}};
    for (const auto& [asked, given] : lengths) {
        for (int round = 0; round < 50; ++round) {
            const std::string password = generate_password(asked);
            ASSERT_EQ(password.size(), given) << asked;
            const auto counts = count_classes(password);
            EXPECT_EQ(counts.other, 0) << password;
            EXPECT_GE(counts.upper, 3) << password;
            EXPECT_GE(counts.lower, 3) << password;
            EXPECT_GE(counts.digits, 3) << password;
            EXPECT_GE(counts.symbols, 3) << password;
            if (given == 12) {
                EXPECT_EQ(counts.upper, 3) << password;
                EXPECT_EQ(counts.lower, 3) << password;
                EXPECT_EQ(counts.digits, 3) << password;
                EXPECT_EQ(counts.symbols, 3) << password;
            }
        }
    }
}

TEST(PasswordGenerator, NeverUsesLookAlikesOrSpaces) {
    std::set<char> used;
    for (int i = 0; i < 300; ++i) {
        const std::string password = generate_password(32);
        used.insert(password.begin(), password.end());
    }
    for (const char c : std::string_view("IOilo01 ")) {
        EXPECT_FALSE(used.contains(c)) << c;
    }
    EXPECT_EQ(used.size(), 63U); // and every character of the table does occur
}

TEST(PasswordGenerator, ExtraCharactersChooseTheClassFirst) {
    // Each of the 188 characters beyond the first twelve is a digit with probability 1/4 (not 8/63):
    // over 100 passwords of 200 that is about 4700 digits beyond the fixed 300.
    int digits = 0;
    constexpr int passwords = 100;
    for (int i = 0; i < passwords; ++i) {
        // Three digits are fixed picks, so only the 188 extra characters per password are counted.
        // The tolerance of 0.03 keeps 0.25 well apart from 8/63, about 0.127.
        digits += count_classes(generate_password(200)).digits - 3;
    }
    const double share = static_cast<double>(digits) / (passwords * 188.0);
    EXPECT_NEAR(share, 0.25, 0.03);
}

TEST(PasswordGenerator, ShuffleMovesTheFixedPicks) {
    std::set<int> first_classes;
    int last_three_symbols = 0;
    constexpr int rounds = 400;
    for (int i = 0; i < rounds; ++i) {
        const std::string password = generate_password(12);
        const auto first = count_classes(password.substr(0, 1));
        first_classes.insert(first.upper ? 0 : first.lower ? 1 : first.digits ? 2 : 3);
        // A twelve-character password has exactly three symbols. Under a uniform shuffle, all
        // three land in the last three places with chance 1 in C(12,3) = 220, far below the bound
        // of 100 in 400.
        last_three_symbols += count_classes(password.substr(9)).symbols == 3 ? 1 : 0;
    }
    EXPECT_EQ(first_classes.size(), 4U);
    EXPECT_LT(last_three_symbols, rounds / 4);
}

TEST(BackupCodes, TenCodesOfEightDigitsWithLeadingZerosOccurring) {
    const auto codes = crypto::generate_backup_codes(10);
    ASSERT_EQ(codes.size(), 10U);
    for (const auto& code : codes) {
        ASSERT_EQ(code.size(), 8U);
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    }
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), 10U);
    EXPECT_TRUE(crypto::generate_backup_codes(0).empty());

    int leading_zero = 0;
    for (const auto& code : crypto::generate_backup_codes(1000)) {
        leading_zero += code.front() == '0' ? 1 : 0;
    }
    // With evenly drawn digits, a leading '0' should come up about 100 times in 1000 codes. None
    // at all would mean the first digit is never zero.
    EXPECT_GT(leading_zero, 0);
}

TEST(BackupCodes, DigitsAreEvenlySpread) {
    auto& rng = crypto::thread_rng();
    std::array<int, 10> counts{};
    constexpr int draws = 50'000;
    for (int i = 0; i < draws; ++i) {
        const std::string digit = crypto::random_digit(rng);
        ASSERT_EQ(digit.size(), 1U);
        ASSERT_TRUE(digit[0] >= '0' && digit[0] <= '9') << digit;
        ++counts[static_cast<std::size_t>(digit[0] - '0')];
    }
    // Chi-square over ten digits with 5000 expected each: nine degrees of freedom give values near
    // 9 for even draws. The bound of 60 leaves wide room, while a clearly skewed digit exceeds it.
    double chi = 0;
    for (const int count : counts) {
        const double d = count - draws / 10.0;
        chi += d * d / (draws / 10.0);
    }
    EXPECT_LT(chi, 60.0);
    EXPECT_EQ(crypto::generate_backup_code(rng).size(), 8U);
}

} // namespace
} // namespace brindlex
