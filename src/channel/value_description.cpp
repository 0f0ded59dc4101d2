#include "channel/value_description.hpp"

#include "base/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <string_view>
#include <system_error>

namespace brindlex::channel {
namespace {

// Appends the escape of one code point that must not appear raw inside the quoted text.
void append_escaped_code_point(std::string& out, std::int32_t code_point) {
    switch (code_point) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case 0:
        out += "\\0";
        return;
    default:
        out += fmt::format("\\u{{{:x}}}", code_point);
        return;
    }
}

bool needs_escape(std::int32_t code_point) {
    return code_point == '"' || code_point == '\\' || code_point < 0x20 || code_point == 0x7f ||
           (code_point >= 0x80 && code_point <= 0x9f);
}

} // namespace

std::string describe_float_digits(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // Shortest round-trip digits in scientific form ("d.ddde±x"), then written out positionally:
    // the description never uses an exponent.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    if (ec != std::errc{}) {
        return "0.0"; // cannot happen with 64 bytes of room; keeps the function total
    }
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e_pos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_pos)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    const std::string_view exponent_text = text.substr(e_pos + 1);
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);

    std::string out = std::signbit(value) ? "-" : "";
    if (exponent >= 0) {
        const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integer_digits) {
            out += digits;
            out.append(integer_digits - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, integer_digits);
            out += '.';
            out += digits.substr(integer_digits);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

std::string describe_string_literal(const std::string& text) {
    std::string out = "\"";
    base::for_each_code_point(text, [&](std::int32_t code_point, std::size_t start, std::size_t length) {
        if (code_point < 0) {
            // Not UTF-8: name the bytes rather than pass them on, since the description ends
            // up inside a JSON reply that must stay valid UTF-8.
            for (std::size_t j = start; j < start + length; ++j) {
                out += fmt::format("\\x{{{:02x}}}", static_cast<std::uint8_t>(text[j]));
            }
        } else if (needs_escape(code_point)) {
            append_escaped_code_point(out, code_point);
        } else {
            out.append(text, start, length);
        }
    });
    out += '"';
    return out;
}

std::string describe_value(const Json& value) {
    using value_t = Json::value_t;
    switch (value.type()) {
    case value_t::null:
        return "null";
    case value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case value_t::number_integer:
        return fmt::format("integer `{}`", value.get<std::int64_t>());
    case value_t::number_unsigned:
        return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case value_t::number_float:
        return fmt::format("floating point `{}`", describe_float_digits(value.get<double>()));
    case value_t::string: {
        // Appended rather than `"string " + …`, which g++ 12 misreads as an overlapping copy.
        std::string out = "string ";
        out += describe_string_literal(value.get_ref<const std::string&>());
        return out;
    }
    case value_t::array:
        return "sequence";
    case value_t::object:
        return "map";
    case value_t::binary:
        return "byte array";
    case value_t::discarded:
        break;
    }
    return "unit value";
}

std::string invalid_type(const Json& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_value(value), expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe_value(value), expected);
}

} // namespace brindlex::channel
