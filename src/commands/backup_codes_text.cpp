/*
 * Writes the codes as a JSON array in two passes: the first counts the exact length so the string
 * is reserved once, and the second writes it, stopping at the first refused byte.
 */
#include "commands/backup_codes_text.hpp"

#include "commands/secret_text.hpp"

namespace brindlex::commands {
namespace {

bool needs_escape(char c) {
    return c == '"' || c == '\\';
}

bool printable_ascii(char c) {
    return c >= 0x20 && c < 0x7f;
}

} // namespace

std::expected<std::string, std::string> backup_codes_text(std::span<const std::string> codes) {
    // Two brackets and a comma between codes, then for each code two quotes, its bytes and one
    // backslash per escaped byte: two 8-digit codes give 2 + 1 + 10 + 10 = 23.
    std::size_t size = 2 + (codes.empty() ? 0 : codes.size() - 1);
    for (const std::string& code : codes) {
        size += code.size() + 2;
        for (const char c : code) {
            size += needs_escape(c) ? 1 : 0;
        }
    }
    std::string text;
    text.reserve(size);
    text += '[';
    for (std::size_t i = 0; i < codes.size(); ++i) {
        text += i == 0 ? "\"" : ",\"";
        for (const char c : codes[i]) {
            if (!printable_ascii(c)) {
                wipe_text(text);
                return std::unexpected(std::string("Código de respaldo con un carácter no admitido"));
            }
            if (needs_escape(c)) {
                text += '\\';
            }
            text += c;
        }
        text += '"';
    }
    text += ']';
    return text;
}

} // namespace brindlex::commands
