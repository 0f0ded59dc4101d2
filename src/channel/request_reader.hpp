#pragma once

#include "channel/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brindlex::channel {

// The key of the per-run channel token in every message.
inline constexpr std::string_view token_key = "__APP_IPC_TOKEN__";
// The key that would name a script-API module of the shell; no page of ours sends it.
inline constexpr std::string_view module_key = "__APP_MODULE__";

// One page message as read, before any check.
struct WireRequest {
    std::string cmd;
    std::uint64_t callback = 0;
    std::uint64_t error = 0;
    std::optional<std::string> token; // absent when the message carries none
    std::optional<Json> module;       // the shell's module key, when the message carries it
    Json args = Json::object();       // every other top-level key, in text order
};

// Why a text is not a request. `text` is the reader's own words for the page's console; it can quote
// the message (a value, the token read so far), so it never goes to the log. `reason` names only
// the check that failed, in fixed words that hold nothing of the message: the log's.
struct RequestError {
    std::string text;
    std::string_view reason;
};

// Reads the text as a request: a JSON object with `cmd` a string, `callback` and `error` non-negative
// integers and the token, when present, a string. Keys are checked in text order, then the missing
// ones; the first problem is the error.
[[nodiscard]] std::expected<WireRequest, RequestError> read_request(std::string_view text);

} // namespace brindlex::channel
