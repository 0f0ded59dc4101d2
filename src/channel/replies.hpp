#pragma once

// Replies: every request that reaches the dispatcher is answered through exactly one of these. A reply
// means is moved in and used up, so a second reply for the same request cannot be sent.

#include "channel/error_value.hpp"
#include "channel/json.hpp"
#include "channel/request.hpp"
#include "commands/app_state.hpp"
#include "commands/records.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::channel {

template <class T> using Outcome = std::expected<T, ErrorValue>;

void reply_collections(ReplyMeans means, Outcome<std::vector<commands::Collection>> outcome);
void reply_credentials(ReplyMeans means, Outcome<std::vector<commands::CredentialPlaintext>> outcome);
// The same reply written from a lent list; the list's mutexes are released once the reply is sent.
void reply_lent_credentials(ReplyMeans means, Outcome<commands::LentCredentials> outcome);
void reply_collection_counts(ReplyMeans means, Outcome<std::vector<commands::CollectionCount>> outcome);
void reply_text(ReplyMeans means, Outcome<std::string> outcome);
void reply_credential(ReplyMeans means, Outcome<commands::CredentialPlaintext> outcome);
void reply_flag(ReplyMeans means, Outcome<bool> outcome);
void reply_null(ReplyMeans means, Outcome<void> outcome);
void reply_id(ReplyMeans means, Outcome<std::int64_t> outcome);

// A body's error text as the value of its error reply.
ErrorValue error_reply_value(std::string text);

// Answers an argument that failed to decode.
void send_error_reply(ReplyMeans means, ErrorValue error);

// The shell's rejection: sends `text` as the error reply (unknown names, refused pages, names the
// shell answers itself).
void reject(ReplyMeans means, std::string_view text);

// Sends one reply: `value` to the page's success function, or to its error function.
void send_reply(ReplyMeans means, bool success, const Json& value);

// JSON texts longer than this that start with "{" or "[" reach the page through JSON.parse.
inline constexpr std::size_t max_plain_argument_bytes = 10'240;
// A JSON.parse call this long or longer is not built; the plain text is passed instead.
inline constexpr std::size_t max_parse_call_bytes = (std::size_t{1} << 30) - 2;

// The argument of the page call for a compact JSON text: the text itself, or
// JSON.parse('…') with backslashes and single quotes escaped.
std::string argument_text(std::string json_text);
// The same with another limit for the whole JSON.parse call (tests use a small one).
std::string argument_text(std::string json_text, std::size_t parse_call_limit);

// The script that calls window["_" + function_id] with `argument`, or warns in the page's console,
// naming the id, when the page has no such function (it was reloaded while the command ran).
std::string reply_script(std::uint64_t function_id, std::string_view argument);

// Builds the same script in one text: the frame's head, then the JSON text written in place by the
// caller, turned into the argument where it stands (no copy of a long text is made), then the tail.
class ReplyScriptBuilder {
public:
    // `json_size_hint`: about how long the JSON text will be, so that the text is sized once.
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
