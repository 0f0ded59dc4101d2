/*
 * Generates passwords and numeric backup codes from the calling thread's generator. A password
 * gets three characters of each class before any free choice, so every class appears even in the
 * shortest one. The final shuffle scatters those guaranteed characters, so their positions carry
 * nothing.
 */
#include "crypto/password_gen.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace brindlex::crypto {
namespace {

// Four classes times three picks is also twelve, so the guaranteed characters alone reach this
// length.
constexpr std::size_t minimum_length = 12;
constexpr std::size_t picks_per_class = 3;
constexpr std::array<std::string_view, 4> character_classes = {password_upper, password_lower,
                                                               password_digits, password_symbols};
constexpr std::size_t backup_code_digits = 8;

char pick(ThreadRng& rng, std::string_view characters) {
    return characters[static_cast<std::size_t>(rng.uniform_below(characters.size()))];
}

} // namespace

std::string generate_password(std::size_t length) {
    ThreadRng& rng = thread_rng();
    std::string password;
    password.reserve(std::max(length, minimum_length));
    for (const std::string_view characters : character_classes) {
        for (std::size_t i = 0; i < picks_per_class; ++i) {
            password.push_back(pick(rng, characters));
        }
    }
    // A free character draws its class first and then a character within it. A given digit is
    // therefore likelier than a given capital: 1/4 × 1/8 = 1/32 against 1/4 × 1/24 = 1/96.
    while (password.size() < length) {
        // The class first, each with probability one quarter whatever its size.
        password.push_back(pick(
            rng, character_classes[static_cast<std::size_t>(rng.uniform_below(character_classes.size()))]));
    }
    rng.shuffle(std::span<char>(password));
    return password;
}

std::vector<std::string> generate_backup_codes(std::size_t count) {
    ThreadRng& rng = thread_rng();
    std::vector<std::string> codes;
    codes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        codes.push_back(generate_backup_code(rng));
    }
    return codes;
}

std::string generate_backup_code(ThreadRng& rng) {
    std::string code;
    code.reserve(backup_code_digits);
    for (std::size_t i = 0; i < backup_code_digits; ++i) {
        code += random_digit(rng);
    }
    return code;
}

std::string random_digit(ThreadRng& rng) {
    return std::string(1, static_cast<char>('0' + rng.uniform_below(10)));
}

} // namespace brindlex::crypto
