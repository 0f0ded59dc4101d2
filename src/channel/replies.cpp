#include "channel/replies.hpp"

#include "channel/json_text.hpp"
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

// Writes the success or error value straight into the reply script and sends it.
template <class Write> void send_written(ReplyMeans means, bool success, std::size_t size_hint, Write write) {
    if (!means.usable()) {
        return;
    }
    ReplyScriptBuilder script(success ? means.callback() : means.error(), size_hint);
    JsonWriter writer(script.json());
    write(writer);
    means.deliver(std::move(script).finish());
}

void send_error(ReplyMeans means, const ErrorValue& error) {
    send_written(std::move(means), false, error.text().size() + 2,
                 [&](JsonWriter& writer) { writer.string(error.text()); });
}

template <class T, class Write>
void reply_with(ReplyMeans means, const Outcome<T>& outcome, std::size_t size_hint, Write write) {
    if (!outcome) {
        send_error(std::move(means), outcome.error());
        return;
    }
    send_written(std::move(means), true, size_hint, [&](JsonWriter& writer) { write(writer, *outcome); });
}

template <class Record> std::size_t list_size_estimate(const std::vector<Record>& records) {
    std::size_t size = 2;
    for (const Record& record : records) {
        size += size_estimate(record) + 1;
    }
    return size + size / 16; // room for escapes
}

// A list reply: the records' JSON forms in list order. The list is released once written.
template <class Record> void reply_list(ReplyMeans means, Outcome<std::vector<Record>> outcome) {
    const std::size_t hint = outcome ? list_size_estimate(*outcome) : 0;
    reply_with(std::move(means), outcome, hint,
               [](JsonWriter& writer, const std::vector<Record>& records) { write_list(writer, records); });
}

} // namespace

void reply_collections(ReplyMeans means, Outcome<std::vector<commands::Collection>> outcome) {
    reply_list(std::move(means), std::move(outcome));
}

void reply_credentials(ReplyMeans means, Outcome<std::vector<commands::CredentialPlaintext>> outcome) {
    reply_list(std::move(means), std::move(outcome));
}

void reply_lent_credentials(ReplyMeans means, Outcome<commands::LentCredentials> outcome) {
    const std::size_t hint = outcome ? list_size_estimate(outcome->list()) : 0;
    reply_with(
        std::move(means), outcome, hint,
        [](JsonWriter& writer, const commands::LentCredentials& lent) { write_list(writer, lent.list()); });
}

void reply_collection_counts(ReplyMeans means, Outcome<std::vector<commands::CollectionCount>> outcome) {
    reply_list(std::move(means), std::move(outcome));
}

void reply_text(ReplyMeans means, Outcome<std::string> outcome) {
    reply_with(std::move(means), outcome, outcome ? outcome->size() + 2 : 0,
               [](JsonWriter& writer, const std::string& text) { writer.string(text); });
}

void reply_credential(ReplyMeans means, Outcome<commands::CredentialPlaintext> outcome) {
    reply_with(std::move(means), outcome, outcome ? size_estimate(*outcome) : 0,
               [](JsonWriter& writer, const commands::CredentialPlaintext& record) {
                   write_record(writer, record);
               });
}

void reply_flag(ReplyMeans means, Outcome<bool> outcome) {
    reply_with(std::move(means), outcome, 5, [](JsonWriter& writer, bool flag) { writer.boolean(flag); });
}

void reply_null(ReplyMeans means, Outcome<void> outcome) {
    if (!outcome) {
        send_error(std::move(means), outcome.error());
        return;
    }
    send_written(std::move(means), true, 4, [](JsonWriter& writer) { writer.null(); });
}

void reply_id(ReplyMeans means, Outcome<std::int64_t> outcome) {
    reply_with(std::move(means), outcome, 20,
               [](JsonWriter& writer, std::int64_t id) { writer.integer(id); });
}

ErrorValue error_reply_value(std::string text) {
    return ErrorValue(std::move(text));
}

void send_error_reply(ReplyMeans means, ErrorValue error) {
    send_error(std::move(means), error);
}

void reject(ReplyMeans means, std::string_view text) {
    send_written(std::move(means), false, text.size() + 2, [&](JsonWriter& writer) { writer.string(text); });
}

void send_reply(ReplyMeans means, bool success, const Json& value) {
    if (!means.usable()) {
        return;
    }
    ReplyScriptBuilder script(success ? means.callback() : means.error(), 0);
    script.json() += write_json(value);
    means.deliver(std::move(script).finish());
}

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

std::string argument_text(std::string json_text) {
    return argument_text(std::move(json_text), max_parse_call_bytes);
}

std::string argument_text(std::string json_text, std::size_t parse_call_limit) {
    std::string text(parse_open.size(), ' ');
    text += json_text;
    make_argument(text, parse_open.size(), parse_call_limit);
    return text;
}

std::string reply_script(std::uint64_t function_id, std::string_view argument) {
    // The id is a decimal number, so it can stand inside the script text as it is.
    std::string script = script_head(function_id);
    script += argument;
    script += script_tail(function_id);
    return script;
}

std::string console_error_script(std::string_view text) {
    std::string script = "console.error(";
    JsonWriter(script).string(text);
    script += ')';
    return script;
}

} // namespace brindlex::channel
