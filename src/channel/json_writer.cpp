#include "channel/json_writer.hpp"

#include "base/utf8.hpp"

#include <array>
#include <charconv>

namespace brindlex::channel {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

// Bytes copied as they are inside a JSON string: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> plain_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) {
        table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    }
    return table;
}();

void escape_control(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        break;
    }
    const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

void JsonWriter::integer(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
}

void JsonWriter::optional_string(const std::optional<std::string>& text) {
    if (text) {
        string(*text);
    } else {
        null();
    }
}

void JsonWriter::string(std::string_view text) {
    out_ += '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // A run of bytes that need nothing goes out in one piece.
        std::size_t run = i;
        while (run < size && plain_bytes[bytes[run]]) {
            ++run;
        }
        out_.append(text.data() + i, run - i);
        i = run;
        if (i == size) {
            break;
        }
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else {
                escape_control(out_, c);
            }
            ++i;
            continue;
        }
        const auto [length, low, high] = base::utf8_lead(c);
        if (length == 0) {
            out_ += replacement; // a byte that starts no character
            ++i;
            continue;
        }
        std::size_t k = 1;
        while (k < length && i + k < size && bytes[i + k] >= (k == 1 ? low : 0x80) &&
               bytes[i + k] <= (k == 1 ? high : 0xBF)) {
            ++k;
        }
        if (k == length) {
            out_.append(text.data() + i, length);
            i += length;
        } else if (i + k == size) {
            out_ += replacement; // cut off by the end of the text
            i = size;
        } else {
            // Broken by the byte at i + k, which is then read again on its own.
            out_ += replacement;
            i += k;
        }
    }
    out_ += '"';
}

namespace {

// One member after the opening brace or a comma: `key` is the key's text with its quotes, colon and
// what comes before it.
void member(JsonWriter& writer, std::string_view key, std::int64_t value) {
    writer.raw(key);
    writer.integer(value);
}
void member(JsonWriter& writer, std::string_view key, const std::string& value) {
    writer.raw(key);
    writer.string(value);
}
void member(JsonWriter& writer, std::string_view key, const std::optional<std::string>& value) {
    writer.raw(key);
    writer.optional_string(value);
}

} // namespace

void write_record(JsonWriter& writer, const commands::CredentialPlaintext& record) {
    member(writer, "{\"id\":", record.id);
    member(writer, ",\"service\":", record.service);
    member(writer, ",\"username\":", record.username);
    member(writer, ",\"password\":", record.password);
    member(writer, ",\"url\":", record.url);
    member(writer, ",\"notes\":", record.notes);
    writer.raw(",\"favorite\":");
    writer.boolean(record.favorite);
    member(writer, ",\"collection\":", record.collection);
    member(writer, ",\"created_at\":", record.created_at);
    member(writer, ",\"updated_at\":", record.updated_at);
    writer.raw("}");
}

void write_record(JsonWriter& writer, const commands::Collection& record) {
    member(writer, "{\"id\":", record.id);
    member(writer, ",\"name\":", record.name);
    member(writer, ",\"color\":", record.color);
    member(writer, ",\"created_at\":", record.created_at);
    writer.raw("}");
}

void write_record(JsonWriter& writer, const commands::CollectionCount& record) {
    writer.raw("[");
    writer.string(record.name);
    writer.raw(",");
    writer.integer(record.count);
    writer.raw("]");
}

namespace {
std::size_t optional_size(const std::optional<std::string>& text) {
    return text ? text->size() : 0;
}
} // namespace

// Keys, punctuation and numbers take about 160 bytes of a credential's form; texts about their size.
std::size_t size_estimate(const commands::CredentialPlaintext& record) {
    return 160 + record.service.size() + record.username.size() + record.password.size() +
           optional_size(record.url) + optional_size(record.notes) + optional_size(record.collection);
}

std::size_t size_estimate(const commands::Collection& record) {
    return 64 + record.name.size() + record.color.size();
}

std::size_t size_estimate(const commands::CollectionCount& record) {
    return 28 + record.name.size();
}

} // namespace brindlex::channel
