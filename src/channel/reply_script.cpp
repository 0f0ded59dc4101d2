#include "channel/reply_script.hpp"

#include "channel/json_writer.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

namespace brindlex::channel {
namespace {

constexpr std::string_view parse_open = "JSON.parse('";
constexpr std::string_view parse_close = "')";

// The two halves of the reply script around its argument.
std::string script_head(std::uint64_t function_id) {
    return fmt::format("(function(){{var f=window[\"_{}\"];if(typeof f===\"function\"){{f(", function_id);
}
std::string script_tail(std::uint64_t function_id) {
    return fmt::format(")}}else{{console.warn(\"[Brindlex] no page function _{} in this window; the page was "
                       "reloaded while its command ran\")}}}})()",
                       function_id);
}

bool needs_parse_escape(char c) {
    return c == '\\' || c == '\'';
}

// `text` holds, from `json_begin`, a compact JSON text, and just before it room for the opening of
// the JSON.parse call. Turns that into the page call's argument where it stands: the plain JSON
// text, or the JSON.parse call with backslashes and single quotes escaped.
void make_argument(std::string& text, std::size_t json_begin, std::size_t parse_call_limit) {
    const std::size_t room_begin = json_begin - parse_open.size();
    const std::size_t json_size = text.size() - json_begin;
    const char first = json_size > 0 ? text[json_begin] : '\0';
    bool parse = json_size > max_plain_argument_bytes && (first == '{' || first == '[');
    std::size_t escapes = 0;
    if (parse) {
        for (std::size_t i = json_begin; i < text.size(); ++i) {
            escapes += needs_parse_escape(text[i]) ? 1 : 0;
        }
        parse = parse_open.size() + json_size + escapes + parse_close.size() < parse_call_limit;
    }
    if (!parse) {
        text.erase(room_begin, parse_open.size());
        return;
    }
    std::copy(parse_open.begin(), parse_open.end(), text.begin() + static_cast<std::ptrdiff_t>(room_begin));
    if (escapes > 0) {
        // Spread the text from its end towards its start, putting a backslash before each byte
        // that needs one; the bytes before the first such byte stay where they are.
        const std::size_t old_size = text.size();
        text.resize(old_size + escapes);
        std::size_t to = text.size();
        for (std::size_t from = old_size; escapes > 0;) {
            const char c = text[--from];
            text[--to] = c;
            if (needs_parse_escape(c)) {
                text[--to] = '\\';
                --escapes;
            }
        }
    }
    text += parse_close;
}

} // namespace

ReplyScriptBuilder::ReplyScriptBuilder(std::uint64_t function_id, std::size_t json_size_hint,
                                       std::size_t parse_call_limit)
    : function_id_(function_id), parse_call_limit_(parse_call_limit), script_(script_head(function_id)) {
    // The frame is about 190 bytes; the JSON.parse form adds its opening and closing.
    script_.reserve(script_.size() + parse_open.size() + json_size_hint + parse_close.size() + 160);
    script_.append(parse_open.size(), ' ');
    json_begin_ = script_.size();
}

std::string ReplyScriptBuilder::finish() && {
    make_argument(script_, json_begin_, parse_call_limit_);
    script_ += script_tail(function_id_);
    return std::move(script_);
}

std::string console_error_script(std::string_view text) {
    std::string script = "console.error(";
    JsonWriter(script).string(text);
    script += ')';
    return script;
}

} // namespace brindlex::channel
