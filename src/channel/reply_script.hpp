#pragma once

// The scripts the channel hands to the page: the reply frame that calls one of the page's one-shot
// functions with a JSON value (plain, or through JSON.parse for a long object or array), and a
// console entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brindlex::channel {

// JSON texts longer than this that start with "{" or "[" reach the page through JSON.parse.
inline constexpr std::size_t max_plain_argument_bytes = 10'240;
// A JSON.parse call this long or longer is not built; the plain text is passed instead.
inline constexpr std::size_t max_parse_call_bytes = (std::size_t{1} << 30) - 2;

// Builds the script that calls window["_" + function_id] with a JSON value, or warns in the page's
// console, naming the id, when the page has no such function (it was reloaded while the command
// ran). One text: the frame's head, then the compact JSON text written in place by the caller,
// turned into the argument where it stands (the plain text, or JSON.parse('…') with backslashes and
// single quotes escaped; no copy of a long text is made), then the tail.
class ReplyScriptBuilder {
public:
    // `json_size_hint`: about how long the JSON text will be, so that the text is sized once.
    // `parse_call_limit` stands in for max_parse_call_bytes where a test needs a small one.
    ReplyScriptBuilder(std::uint64_t function_id, std::size_t json_size_hint,
                       std::size_t parse_call_limit = max_parse_call_bytes);

    // The text to append the compact JSON text to.
    std::string& json() { return script_; }

    // The finished script; the builder is used up.
    std::string finish() &&;

private:
    std::uint64_t function_id_;
    std::size_t parse_call_limit_;
    std::size_t json_begin_;
    std::string script_;
};

// A script that writes `text` as an error entry to the page's console.
std::string console_error_script(std::string_view text);

} // namespace brindlex::channel
