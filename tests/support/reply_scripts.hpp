#pragma once

// Reply scripts for values that the JSON library writes, framed by the channel's own reply-script
// builder, as the reply functions frame the values they write directly.

#include "channel/json.hpp"
#include "channel/reply_script.hpp"
#include "channel/request.hpp"
#include "support/write_json.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace brindlex::testing {

// The script that calls page function `function_id` with a compact JSON text.
inline std::string reply_script_for(std::uint64_t function_id, std::string_view json_text,
                                    std::size_t parse_call_limit = channel::max_parse_call_bytes) {
    channel::ReplyScriptBuilder script(function_id, json_text.size(), parse_call_limit);
    script.json() += json_text;
    return std::move(script).finish();
}

// Sends `value` through `means` to the page's success function, or to its error function.
inline void send_json_reply(channel::ReplyMeans means, bool success, const channel::Json& value) {
    const std::uint64_t function_id = success ? means.callback() : means.error();
    means.deliver(reply_script_for(function_id, write_json(value)));
}

} // namespace brindlex::testing
