#pragma once

// Reads a reply script back the way the page would see it: which page function it calls and with
// what value. Header-only so that every test binary can use it.

#include "channel/json_text.hpp"
#include "channel/reply_script.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlex::wire {

struct ReadReply {
    std::uint64_t function_id = 0;
    std::string argument;       // the argument text inside the call, as written
    bool through_parse = false; // the JSON.parse('…') form
    std::string json_text;      // the JSON text the page's value comes from
    channel::Json value;
};

// The script must be the channel's reply frame for some id around some argument.
inline std::optional<ReadReply> read_reply(std::string_view script) {
    static constexpr std::string_view head = "(function(){var f=window[\"_";
    if (!script.starts_with(head)) {
        return std::nullopt;
    }
    const std::size_t id_end = script.find('"', head.size());
    if (id_end == std::string_view::npos) {
        return std::nullopt;
    }
    ReadReply reply;
    const std::string id_text(script.substr(head.size(), id_end - head.size()));
    if (id_text.empty() || id_text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    reply.function_id = std::stoull(id_text);
    // Rebuild the frame around an empty argument to find where the argument stands.
    const std::string frame = channel::ReplyScriptBuilder(reply.function_id, 0).finish();
    const std::size_t open = frame.find("f()") + 2;
    const std::size_t tail = frame.size() - open;
    if (script.size() < frame.size() || script.substr(0, open) != std::string_view(frame).substr(0, open) ||
        script.substr(script.size() - tail) != std::string_view(frame).substr(open)) {
        return std::nullopt;
    }
    reply.argument = std::string(script.substr(open, script.size() - tail - open));

    static constexpr std::string_view parse_head = "JSON.parse('";
    static constexpr std::string_view parse_tail = "')";
    std::string_view argument = reply.argument;
    if (argument.starts_with(parse_head) && argument.ends_with(parse_tail)) {
        reply.through_parse = true;
        argument =
            argument.substr(parse_head.size(), argument.size() - parse_head.size() - parse_tail.size());
        for (std::size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '\\' && i + 1 < argument.size()) {
                ++i;
            }
            reply.json_text += argument[i];
        }
    } else {
        reply.json_text = std::string(argument);
    }
    auto value = channel::read_json(reply.json_text);
    if (!value) {
        return std::nullopt;
    }
    reply.value = std::move(*value);
    return reply;
}

} // namespace brindlex::wire
