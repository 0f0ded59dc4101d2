#include "commands/password_rules.hpp"

#include "base/utf8.hpp"

#include <unicode/uchar.h>

namespace brindlex::commands {

std::optional<std::string_view> master_password_rule_failure(std::string_view password) {
    std::size_t code_points = 0;
    bool upper = false;
    bool lower = false;
    bool digit = false;
    bool symbol = false;

    base::for_each_code_point(password, [&](UChar32 c, std::size_t, std::size_t) {
        ++code_points; // a malformed sequence counts as one character and has no property
        if (c < 0) {
            return;
        }
        // The binary properties, not u_isupper/u_islower: those follow the general category and
        // miss letters such as "ª" and "º" that are Lowercase without being Ll.
        upper = upper || u_hasBinaryProperty(c, UCHAR_UPPERCASE) != 0;
        lower = lower || u_hasBinaryProperty(c, UCHAR_LOWERCASE) != 0;
        digit = digit || (c >= '0' && c <= '9');
        symbol = symbol ||
                 (c < 0x80 && master_password_symbols.find(static_cast<char>(c)) != std::string_view::npos);
    });

    if (code_points < 12) {
        return "La contraseña debe tener al menos 12 caracteres";
    }
    if (!upper) {
        return "La contraseña debe contener al menos una mayúscula";
    }
    if (!lower) {
        return "La contraseña debe contener al menos una minúscula";
    }
    if (!digit) {
        return "La contraseña debe contener al menos un número";
    }
    if (!symbol) {
        return "La contraseña debe contener al menos un símbolo";
    }
    return std::nullopt;
}

} // namespace brindlex::commands
