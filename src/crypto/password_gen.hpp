#pragma once

#include "crypto/random.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::crypto {

// The four character classes, one after another in a table of 63 characters.
inline constexpr std::string_view password_upper = "ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr std::string_view password_lower = "abcdefghjkmnpqrstuvwxyz";
inline constexpr std::string_view password_digits = "23456789";
inline constexpr std::string_view password_symbols = "!@#$%^&*";

// max(length, 12) characters: three of each class, then classes chosen uniformly, then shuffled.
std::string generate_password(std::size_t length);

// `count` codes of eight decimal digits, all from one handle on the thread's generator.
std::vector<std::string> generate_backup_codes(std::size_t count);
std::string generate_backup_code(ThreadRng& rng);

// One decimal digit, uniform over 0..9, as a one-character text.
std::string random_digit(ThreadRng& rng);

} // namespace brindlex::crypto
