#pragma once

// A direct writer of the reply values' JSON forms: it appends compact JSON to a text, byte for byte
// as the JSON library's compact dump writes the same value (strings in UTF-8 with only the escapes
// JSON requires, a byte that is not UTF-8 replaced by U+FFFD), without building a JSON value first.

#include "commands/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::channel {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void null() { out_ += "null"; }
    void boolean(bool value) { out_ += value ? "true" : "false"; }
    void integer(std::int64_t value);
    void string(std::string_view text);
    void optional_string(const std::optional<std::string>& text);
    // Punctuation and object keys known to need no escape.
    void raw(std::string_view text) { out_ += text; }

private:
    std::string& out_;
};

// The JSON forms of the records, in the key order of their declarations.
void write_record(JsonWriter& writer, const commands::CredentialPlaintext& record);
void write_record(JsonWriter& writer, const commands::Collection& record);
void write_record(JsonWriter& writer, const commands::CollectionCount& record);

// A list as a JSON array of its records' forms, in list order.
template <class Record> void write_list(JsonWriter& writer, const std::vector<Record>& records) {
    writer.raw("[");
    bool first = true;
    for (const Record& record : records) {
        if (!first) {
            writer.raw(",");
        }
        first = false;
        write_record(writer, record);
    }
    writer.raw("]");
}

// About how many bytes a record's form takes, to size the text before writing.
std::size_t size_estimate(const commands::CredentialPlaintext& record);
std::size_t size_estimate(const commands::Collection& record);
std::size_t size_estimate(const commands::CollectionCount& record);

} // namespace brindlex::channel
