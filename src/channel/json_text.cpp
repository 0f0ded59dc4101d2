#include "channel/json_text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brindlex::channel {
namespace {

using Entries = Json::object_t;

// An object's entries in text order. The reader keeps its own index of the keys and appends with the
// entries' emplace_back, instead of the map's emplace, which searches every entry for every key.
Entries& entries_of(Json& object) {
    return object.get_ref<Entries&>();
}

Json& value_at(Entries& entries, std::size_t slot) {
    return entries.begin()[static_cast<std::ptrdiff_t>(slot)].second;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The ordinals (0, 1, 2, … in text order) of the number tokens written exactly "-0". Only numbers
// are counted, so the ordinals line up with the reader's number events for any text it accepts;
// for a text it refuses they do not matter.
std::vector<std::size_t> negative_zero_ordinals(std::string_view text) {
    std::vector<std::size_t> found;
    if (text.find("-0") == std::string_view::npos) {
        return found;
    }
    std::size_t ordinal = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            continue;
        }
        const std::size_t start = i;
        while (i + 1 < text.size() && (is_digit(text[i + 1]) || text[i + 1] == '.' || text[i + 1] == 'e' ||
                                       text[i + 1] == 'E' || text[i + 1] == '+' || text[i + 1] == '-')) {
            ++i;
        }
        if (text.substr(start, i - start + 1) == "-0") {
            found.push_back(ordinal);
        }
        ++ordinal;
    }
    return found;
}

// Builds the value from the reader's events.
class Builder : public nlohmann::json_sax<Json> {
public:
    explicit Builder(std::vector<std::size_t> negative_zeros) : negative_zeros_(std::move(negative_zeros)) {}

    bool null() override { return place(Json(nullptr)); }
    bool boolean(bool value) override { return place(Json(value)); }
    bool number_integer(number_integer_t value) override {
        return next_is_negative_zero() ? place(Json(-0.0)) : place(Json(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return next_is_negative_zero() ? place(Json(-0.0)) : place(Json(value));
    }
    bool number_float(number_float_t value, const string_t&) override {
        next_is_negative_zero();
        return place(Json(value));
    }
    bool string(string_t& value) override { return place(Json(std::move(value))); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        Entries& entries = entries_of(frame.value);
        if (const auto slot = find_key(frame, name)) {
            frame.slot = *slot; // written twice: first place, last value
            return true;
        }
        entries.emplace_back(name, Json());
        frame.slot = entries.size() - 1;
        if (!frame.index.empty()) {
            frame.index.emplace(std::move(name), frame.slot);
        }
        return true;
    }
    bool end_object() override { return close(); }

    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) override {
        std::string message = error.what();
        // "[json.exception.parse_error.101] parse error at …": keep the reader's own words.
        if (!message.empty() && message.front() == '[') {
            if (const auto end = message.find("] "); end != std::string::npos) {
                message.erase(0, end + 2);
            }
        }
        return fail(std::move(message));
    }

    [[nodiscard]] std::expected<Json, std::string> result() && {
        if (!error_.empty()) {
            return std::unexpected(std::move(error_));
        }
        return std::move(root_);
    }

private:
    struct Frame {
        Json value;
        std::size_t slot = 0;                               // objects: the entry the next value goes to
        std::unordered_map<std::string, std::size_t> index; // objects with many keys only
    };

    static constexpr std::size_t index_from = 16;

    std::optional<std::size_t> find_key(Frame& frame, const std::string& name) {
        const Entries& entries = entries_of(frame.value);
        if (entries.size() < index_from) {
            std::size_t i = 0;
            for (const auto& [key, value] : entries) {
                if (key == name) {
                    return i;
                }
                ++i;
            }
            return std::nullopt;
        }
        if (frame.index.empty()) {
            std::size_t i = 0;
            for (const auto& [key, value] : entries) {
                frame.index.emplace(key, i++);
            }
        }
        if (const auto found = frame.index.find(name); found != frame.index.end()) {
            return found->second;
        }
        return std::nullopt;
    }

    bool next_is_negative_zero() {
        const std::size_t ordinal = number_count_++;
        if (next_zero_ < negative_zeros_.size() && negative_zeros_[next_zero_] == ordinal) {
            ++next_zero_;
            return true;
        }
        return false;
    }

    bool open(Json container) {
        if (frames_.size() >= max_json_depth) {
            return fail("recursion limit exceeded");
        }
        frames_.push_back(Frame{std::move(container), 0, {}});
        return true;
    }

    bool close() {
        Json finished = std::move(frames_.back().value);
        frames_.pop_back();
        return place(std::move(finished));
    }

    bool place(Json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.value.is_array()) {
            frame.value.get_ref<Json::array_t&>().push_back(std::move(value));
        } else {
            value_at(entries_of(frame.value), frame.slot) = std::move(value);
        }
        return true;
    }

    bool fail(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return false;
    }

    std::vector<std::size_t> negative_zeros_;
    std::size_t next_zero_ = 0;
    std::size_t number_count_ = 0;
    std::vector<Frame> frames_;
    Json root_;
    std::string error_;
};

[[nodiscard]] std::expected<Json, std::string> read_value(std::string_view text) {
    Builder builder(negative_zero_ordinals(text));
    const bool accepted = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                                          /*strict=*/true, /*ignore_comments=*/false);
    auto result = std::move(builder).result();
    if (!accepted && result) {
        return std::unexpected(std::string("invalid JSON text"));
    }
    return result;
}

} // namespace

std::expected<Json, std::string> read_json(std::string_view text) {
    auto result = read_value(text);
    const auto nul = text.find('\0');
    if (!result || nul == std::string_view::npos) {
        return result;
    }
    // The library's reader takes a NUL byte for the end of the text, so a value that ended before
    // one was accepted with whatever followed it. The NUL is a byte after the value like any other:
    // refuse it as the reader refuses such a byte, in its own words, naming the NUL.
    std::string probe(text.substr(0, nul));
    probe += '\x01';
    auto refused = read_value(probe);
    std::string message = refused ? std::string("invalid JSON text") : std::move(refused.error());
    static constexpr std::string_view probe_name = "<U+0001>";
    if (const auto at = message.rfind(probe_name); at != std::string::npos) {
        message.replace(at, probe_name.size(), "<U+0000>");
    }
    return std::unexpected(std::move(message));
}

} // namespace brindlex::channel
