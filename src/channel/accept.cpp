#include "channel/accept.hpp"

#include "channel/page_origin.hpp"
#include "channel/replies.hpp"
#include "channel/reply_script.hpp"
#include "channel/request_reader.hpp"
#include "channel/value_description.hpp"

#include <array>
#include <exception>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <utility>

namespace brindlex::channel {
namespace {

// Compares in time that depends only on the lengths, so the token cannot be guessed byte by byte.
bool same_token(std::string_view sent, std::string_view expected) {
    return sent.size() == expected.size() && CRYPTO_memcmp(sent.data(), expected.data(), sent.size()) == 0;
}

std::string module_name(const Json& module) {
    return module.is_string() ? module.get<std::string>() : describe_value(module);
}

AcceptOutcome accept(std::string_view text, std::string_view page_url, const AcceptContext& context,
                     Responder& responder) {
    auto read = read_request(text);
    if (!read) {
        std::string entry = fmt::format("JSON error: {}", read.error().text);
        responder.run_script(console_error_script(entry));
        return {AcceptStatus::json_error, std::move(entry), read.error().reason};
    }
    WireRequest& wire = *read;

    if (!wire.token) {
        return {AcceptStatus::dropped, "page message dropped: it carries no channel token"};
    }
    if (!same_token(*wire.token, context.ipc_token)) {
        return {AcceptStatus::dropped, "page message dropped: its channel token is not this run's"};
    }

    if (wire.cmd == "__initialized") {
        std::string address;
        if (wire.args.is_object() && wire.args.contains("url") && wire.args["url"].is_string()) {
            address = wire.args["url"].get<std::string>();
        }
        return {AcceptStatus::initialized, std::move(address)};
    }

    ReplyMeans means(responder, wire.callback, wire.error);

    if (!is_own_origin(page_url)) {
        const std::string_view origin = origin_of(page_url);
        std::string refusal = fmt::format("command {} refused: the page at {} is not served by this program",
                                          wire.cmd, origin.empty() ? page_url : origin);
        reject(std::move(means), refusal);
        return {AcceptStatus::answered, std::move(refusal)};
    }

    if (wire.module) {
        std::string refusal = fmt::format("shell module {} not found", module_name(*wire.module));
        reject(std::move(means), refusal);
        return {AcceptStatus::answered, std::move(refusal)};
    }

    static constexpr std::string_view plugin_prefix = "plugin:";
    if (wire.cmd.starts_with(plugin_prefix)) {
        std::string_view name = std::string_view(wire.cmd).substr(plugin_prefix.size());
        name = name.substr(0, name.find('|'));
        std::string refusal = fmt::format("plugin {} not found", name);
        reject(std::move(means), refusal);
        return {AcceptStatus::answered, std::move(refusal)};
    }

    if (!context.invoke) {
        std::string refusal = fmt::format("command {} not found", wire.cmd);
        reject(std::move(means), refusal);
        return {AcceptStatus::answered, std::move(refusal)};
    }
    context.invoke(
        CommandRequest{std::move(wire.cmd), std::move(wire.args), std::move(means), context.state});
    return {AcceptStatus::dispatched, {}};
}

// How much of the stack below acceptance is overwritten after each message: more than the reading,
// the dispatch and the deepest body (sign-in, vault creation) use together. An optimised build's
// secrets lie within 12 KiB below acceptance; an unoptimised (sanitised) build's frames are several
// times larger. A kibibyte costs about 40 ns.
#ifdef __OPTIMIZE__
constexpr std::size_t stack_scrub_bytes = 48 * 1024;
#else
constexpr std::size_t stack_scrub_bytes = 128 * 1024;
#endif

// Overwrites the stack below the caller's frame. The handling of a message leaves secrets there: a
// short text lives inside the string object itself, and a string on the stack that is moved from
// or destroyed leaves its bytes behind.
// Not instrumented by the address sanitizer: its guard zones around the area would stay unwritten.
[[gnu::noinline, gnu::no_sanitize_address]] void scrub_stack() {
    std::array<unsigned char, stack_scrub_bytes> area;
    OPENSSL_cleanse(area.data(), area.size());
}

AcceptOutcome accept_caught(std::string_view text, std::string_view page_url, const AcceptContext& context,
                            Responder& responder) {
    try {
        return accept(text, page_url, context, responder);
    } catch (const std::exception& failure) {
        // Only exhaustion of memory can get here; the message is lost, the program goes on.
        return {AcceptStatus::json_error, fmt::format("JSON error: {}", failure.what()),
                "the memory to read it ran out"};
    }
}

} // namespace

AcceptOutcome accept_message(std::string_view text, std::string_view page_url, const AcceptContext& context,
                             Responder& responder) {
    AcceptOutcome outcome = accept_caught(text, page_url, context, responder);
    scrub_stack();
    return outcome;
}

} // namespace brindlex::channel
