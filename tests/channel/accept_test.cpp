/*
 * Drives accept_message through a Channel that holds this run's token and an invoke handler which
 * records each command and answers true. Each case checks the outcome's status, its text or
 * reason, the scripts sent back through the recording responder and what reached the handler. The
 * cases follow the outcomes in turn: JSON of the wrong shape gets only a console entry, a missing
 * or wrong token is dropped with no script at all, and the page-load notice is taken without a
 * reply. Another origin, shell-module names and plug-in names are answered on the error callback,
 * and everything else goes to the dispatcher. Each case builds a fresh Channel, so recorded
 * scripts and commands never carry over between cases.
 */
#include "channel/accept.hpp"
#include "channel/replies.hpp"
#include "channel/reply_script.hpp"
#include "support/write_json.hpp"
#include "wire_host/recording_responder.hpp"
#include "wire_host/reply_reader.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brindlex::channel {
namespace {

using testing::write_json;
using wire::RecordingResponder;

// Every message built by `message` carries this value under __APP_IPC_TOKEN__, and the
// dropped-message cases vary it around these exact bytes.
constexpr const char* token = "rT5#k}Lq9=w.Xz!0aB+c";
// An address on the accepted origin. It is the sending page unless a case passes another.
constexpr const char* page = "brindlex://localhost/index.html";

// One invocation as the handler saw it. The arguments are written back to JSON text, so their
// order can be compared as a plain string.
struct Seen {
    std::string cmd;
    std::string args;
};

// Acceptance with an invoke handler that records what reached it and answers `true`.
class Channel {
public:
    // The handler answers through the request's own reply. Each dispatched command therefore
    // leaves exactly one script in `responder`, which later cases read back to find the callback
    // it went to.
    Channel() {
        context.ipc_token = token;
        context.state = std::make_shared<StateContainer>();
        context.invoke = [this](CommandRequest request) {
            seen.push_back({request.cmd, write_json(request.args)});
            reply_flag(std::move(request.reply), true);
        };
    }

    // Posts `text` as if it came from `url`, using the shared context and the recording responder,
    // and returns what acceptance decided.
    AcceptOutcome post(std::string_view text, std::string_view url = page) {
        return accept_message(text, url, context, responder);
    }

    // Public, so a case can change the handler, as the last test does by clearing `invoke`.
    AcceptContext context;
    RecordingResponder responder;
    std::vector<Seen> seen;
};

// A message with the right token, callback 11 and error 12.
std::string message(std::string_view cmd, std::string_view extra = "") {
    // `extra` goes in just before the closing brace, so it must start with a comma. When it is
    // empty, the object holds only cmd, callback 11, error 12 and the token.
    return std::string(R"({"cmd":)") + write_json(Json(std::string(cmd))) + R"(,"callback":11,"error":12,)" +
           R"("__APP_IPC_TOKEN__":)" + write_json(Json(token)) + std::string(extra) + "}";
}

// JSON of the wrong shape gets exactly one script, a console entry quoting the outcome's text, and
// reaches no handler. The entry names the first problem met.
TEST(Accept, UnreadableMessagesGetAConsoleEntryAndNothingElse) {
    const struct {
        const char* text;
        const char* entry;
    } cases[] = {
        {R"([1,2])", "JSON error: invalid type: sequence, expected a map"},
        {R"("cmd")", "JSON error: invalid type: string \"cmd\", expected a map"},
        {R"({"callback":1,"error":2})", "JSON error: missing field `cmd`"},
        {R"({"cmd":5,"callback":1,"error":2})", "JSON error: invalid type: integer `5`, expected a string"},
        {R"({"cmd":"cmd_login","error":2})", "JSON error: missing field `callback`"},
        {R"({"cmd":"cmd_login","callback":1})", "JSON error: missing field `error`"},
        {R"({"cmd":"cmd_login","callback":-1,"error":2})",
         "JSON error: invalid value: integer `-1`, expected a non-negative integer"},
        {R"({"cmd":"cmd_login","callback":1.5,"error":2})",
         "JSON error: invalid type: floating point `1.5`, expected a non-negative integer"},
        {R"({"cmd":"cmd_login","callback":1,"error":"2"})",
         "JSON error: invalid type: string \"2\", expected a non-negative integer"},
        {R"({"cmd":"cmd_login","callback":1,"error":2,"__APP_IPC_TOKEN__":7})",
         "JSON error: invalid type: integer `7`, expected a string"},
        // Keys are checked in text order before missing ones.
        {R"({"error":null})", "JSON error: invalid type: null, expected a non-negative integer"},
    };
    for (const auto& c : cases) {
        Channel channel;
        const AcceptOutcome outcome = channel.post(c.text);
        EXPECT_EQ(outcome.status, AcceptStatus::json_error) << c.text;
        EXPECT_EQ(outcome.text, c.entry) << c.text;
        ASSERT_EQ(channel.responder.scripts.size(), 1u) << c.text;
        EXPECT_EQ(channel.responder.scripts[0], console_error_script(c.entry));
        EXPECT_TRUE(channel.seen.empty());
    }
    using namespace std::string_literals;
    // Text that does not parse at all gets a parse-error entry. Only its prefix is checked here,
    // not the wording after it.
    for (const std::string& text : {""s, "not json"s, "{\"cmd\":"s, "{\"cmd\":\"x\"} trailing"s,
                                    // A valid message followed by a NUL and more is not a valid message.
                                    message("cmd_login") + "\0{{{x"s, message("cmd_login") + "\0"s}) {
        Channel channel;
        const AcceptOutcome outcome = channel.post(text);
        EXPECT_EQ(outcome.status, AcceptStatus::json_error) << text;
        EXPECT_TRUE(outcome.text.starts_with("JSON error: parse error")) << outcome.text;
        EXPECT_EQ(channel.responder.scripts.size(), 1u);
        EXPECT_TRUE(channel.seen.empty());
    }
}

// The reason goes to the log, the console entry to the page: only the entry may quote the message,
// whose values can be a master password (a lone surrogate in one makes the whole text unreadable).
TEST(Accept, AnUnreadableMessagesReasonHoldsNothingOfItsText) {
    // Each case hides the secret somewhere different: inside a value, as a wrong-typed field, or
    // beside a missing field. The reason must stay one of the fixed phrases either way.
    const std::string secret = "Maestra#2026xy";
    const struct {
        std::string text;
        std::string_view reason;
    } cases[] = {
        {message("cmd_login", R"(,"masterPassword":")" + secret + R"(\ud83d")"), "its text is not JSON"},
        {R"({"masterPassword":")" + secret + "\xff\"}", "its text is not JSON"},
        {R"(")" + secret + R"(")", "it is not a JSON object"},
        {R"({"cmd":[")" + secret + R"("],"callback":1,"error":2})", "its `cmd` is not a string"},
        {R"({"cmd":"x","callback":")" + secret + R"(","error":2})",
         "its `callback` is not a non-negative integer"},
        {R"({"cmd":"x","callback":1,"error":")" + secret + R"("})",
         "its `error` is not a non-negative integer"},
        {R"({"cmd":"x","callback":1,"error":2,"__APP_IPC_TOKEN__":[")" + secret + R"("]})",
         "its channel token is not a string"},
        {R"({"masterPassword":")" + secret + R"(","callback":1,"error":2})", "it has no `cmd`"},
        {R"({"cmd":"x","masterPassword":")" + secret + R"(","error":2})", "it has no `callback`"},
        {R"({"cmd":"x","callback":1,"masterPassword":")" + secret + R"("})", "it has no `error`"},
    };
    for (const auto& c : cases) {
        Channel channel;
        const AcceptOutcome outcome = channel.post(c.text);
        EXPECT_EQ(outcome.status, AcceptStatus::json_error) << c.text;
        EXPECT_EQ(outcome.reason, c.reason) << c.text;
        // The search uses only the secret's opening characters, so even a partial quote of the
        // message in the reason fails the case.
        EXPECT_EQ(outcome.reason.find("Maestra"), std::string_view::npos) << c.text;
    }
}

// A token that is missing, empty, one byte longer, one byte shorter, under a key in another case,
// or different only in its last byte drops the message. There is no reply and no dispatch, only a
// warning text.
TEST(Accept, MessagesWithoutThisRunsTokenAreDroppedSilently) {
    const std::string tokenless = R"({"cmd":"cmd_logout","callback":1,"error":2})";
    const std::string old_token =
        R"({"cmd":"cmd_logout","callback":1,"error":2,"__APP_IPC_TOKEN__":"0123456789abcdefghij"})";
    const std::string empty_token = R"({"cmd":"cmd_logout","callback":1,"error":2,"__APP_IPC_TOKEN__":""})";
    const std::string longer =
        R"({"cmd":"cmd_logout","callback":1,"error":2,"__APP_IPC_TOKEN__":")" + std::string(token) + R"(x"})";
    const std::string other_case =
        R"({"cmd":"cmd_logout","callback":1,"error":2,"__app_ipc_token__":")" + std::string(token) + R"("})";
    // The token's bytes but its last, and the same length with only the last byte changed.
    const std::string run_token(token);
    const std::string prefix = R"({"cmd":"cmd_logout","callback":1,"error":2,"__APP_IPC_TOKEN__":")" +
                               run_token.substr(0, run_token.size() - 1) + R"("})";
    const std::string last_byte = R"({"cmd":"cmd_logout","callback":1,"error":2,"__APP_IPC_TOKEN__":")" +
                                  run_token.substr(0, run_token.size() - 1) + R"(d"})";
    // Even from another origin and for names the shell answers itself, the token comes first.
    const std::string plugin = R"({"cmd":"plugin:x","callback":1,"error":2})";
    for (const std::string& text :
         {tokenless, old_token, empty_token, longer, other_case, prefix, last_byte, plugin}) {
        // A foreign origin would otherwise earn an error reply. Getting no script from it shows
        // that the token is checked first.
        for (const char* url : {page, "https://example.com/"}) {
            Channel channel;
            const AcceptOutcome outcome = channel.post(text, url);
            EXPECT_EQ(outcome.status, AcceptStatus::dropped) << text;
            EXPECT_FALSE(outcome.text.empty());
            EXPECT_EQ(outcome.text.find(token), std::string::npos); // the warning never shows a token
            EXPECT_TRUE(channel.responder.scripts.empty()) << text;
            EXPECT_TRUE(channel.seen.empty()) << text;
        }
    }
}

// The notice's text is the message's own `url` field, not the sending page's address, and it is
// empty when that field is absent. The notice is taken even from another origin.
TEST(Accept, ThePageLoadNoticeIsTakenWithoutReply) {
    Channel channel;
    AcceptOutcome outcome = channel.post(message("__initialized", R"(,"url":"brindlex://localhost/")"));
    EXPECT_EQ(outcome.status, AcceptStatus::initialized);
    EXPECT_EQ(outcome.text, "brindlex://localhost/");
    EXPECT_TRUE(channel.responder.scripts.empty());
    EXPECT_TRUE(channel.seen.empty());
    Channel elsewhere;
    outcome = elsewhere.post(message("__initialized"), "https://example.com/");
    EXPECT_EQ(outcome.status, AcceptStatus::initialized);
    EXPECT_EQ(outcome.text, "");
    EXPECT_TRUE(elsewhere.responder.scripts.empty());
    EXPECT_TRUE(elsewhere.seen.empty());
}

// A refusal is a reply to the error callback (12) whose value is the outcome's text. These
// addresses are refused: a port, user info, a longer host, another scheme, the scheme in upper
// case, an empty address, and the origin appearing only later in the path.
TEST(Accept, PagesFromAnotherOriginAreRefusedWithAnErrorReply) {
    for (const char* url :
         {"https://example.com/", "brindlex://localhost.evil/", "brindlex://localhost:8080/",
          "brindlex://user@localhost/", "http://localhost/", "BRINDLEX://localhost/", "about:blank", "",
          "brindlex://evil/brindlex://localhost/"}) {
        Channel channel;
        const AcceptOutcome outcome = channel.post(message("cmd_has_vault"), url);
        EXPECT_EQ(outcome.status, AcceptStatus::answered) << url;
        EXPECT_TRUE(channel.seen.empty()) << url;
        ASSERT_EQ(channel.responder.scripts.size(), 1u) << url;
        const auto reply = wire::read_reply(channel.responder.scripts[0]);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->function_id, 12u);
        EXPECT_EQ(reply->value, Json(outcome.text));
        EXPECT_TRUE(outcome.text.starts_with("command cmd_has_vault refused: the page at ")) << outcome.text;
    }
    // The bare host passes, and so does the host followed by a path, a query or a fragment.
    for (const char* url :
         {"brindlex://localhost", "brindlex://localhost/", "brindlex://localhost/index.html?x#y",
          "brindlex://localhost?q", "brindlex://localhost#f"}) {
        Channel channel;
        EXPECT_EQ(channel.post(message("cmd_has_vault"), url).status, AcceptStatus::dispatched) << url;
    }
}

// These answers also go to callback 12 and never reach the handler. A plug-in's name is the text
// after the prefix up to the first bar, so "plugin:a|b|c" names a, and an empty name leaves two
// spaces in the text.
TEST(Accept, ShellModuleAndPluginNamesAreAnsweredByTheChannel) {
    const struct {
        std::string text;
        const char* reply;
    } cases[] = {
        {message("cmd_has_vault", R"(,"__APP_MODULE__":"Fs")"), "shell module Fs not found"},
        {message("plugin:clipboard|write"), "plugin clipboard not found"},
        {message("plugin:a|b|c"), "plugin a not found"},
        {message("plugin:"), "plugin  not found"},
        {message("plugin:nobar"), "plugin nobar not found"},
        // The module key is looked at before the plug-in route.
        {message("plugin:x", R"(,"__APP_MODULE__":5)"), "shell module integer `5` not found"},
    };
    for (const auto& c : cases) {
        Channel channel;
        const AcceptOutcome outcome = channel.post(c.text);
        EXPECT_EQ(outcome.status, AcceptStatus::answered) << c.text;
        EXPECT_EQ(outcome.text, c.reply);
        ASSERT_EQ(channel.responder.scripts.size(), 1u);
        const auto reply = wire::read_reply(channel.responder.scripts[0]);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->function_id, 12u);
        EXPECT_EQ(reply->value, Json(c.reply));
        EXPECT_TRUE(channel.seen.empty());
    }
    // "Plugin:" is not the prefix: it goes on to the dispatcher.
    Channel channel;
    EXPECT_EQ(channel.post(message("Plugin:x")).status, AcceptStatus::dispatched);
}

// The arguments are every key except cmd, callback, error and the token, kept in text order. A
// repeated key keeps its first position but takes its last value, so zeta ends up holding "again".
// -0 comes back written as -0.0.
TEST(Accept, EverythingElseReachesTheDispatcherWithItsArgumentsInTextOrder) {
    Channel channel;
    const std::string text = R"({"zeta":1,"cmd":"cmd_any","callback":4294967295,"b":{"y":1,"x":2},"error":0,)"
                             R"("__APP_IPC_TOKEN__":")" +
                             std::string(token) + R"(","a":-0,"b2":"ñ","zeta":"again"})";
    const AcceptOutcome outcome = channel.post(text);
    EXPECT_EQ(outcome.status, AcceptStatus::dispatched);
    ASSERT_EQ(channel.seen.size(), 1u);
    EXPECT_EQ(channel.seen[0].cmd, "cmd_any");
    EXPECT_EQ(channel.seen[0].args, R"({"zeta":"again","b":{"y":1,"x":2},"a":-0.0,"b2":"ñ"})");
    ASSERT_EQ(channel.responder.scripts.size(), 1u);
    // The handler answered true, so the reply goes to the success callback, and the largest value,
    // 4294967295, comes through whole.
    EXPECT_EQ(wire::read_reply(channel.responder.scripts[0])->function_id, 4294967295u);

    // Names are handed on as sent, whatever they are.
    for (const char* name : {"", " cmd_login", "CMD_LOGIN", "__initialized ", "plugin"}) {
        Channel other;
        // Nothing is trimmed or case-folded. Even the page-load notice's name with a trailing
        // space is an ordinary command.
        EXPECT_EQ(other.post(message(name)).status, AcceptStatus::dispatched) << name;
        ASSERT_EQ(other.seen.size(), 1u);
        EXPECT_EQ(other.seen[0].cmd, name);
    }
}

// With no handler set, a command that passes the token and origin checks is answered with one "not
// found" script instead of being dispatched.
TEST(Accept, WithoutAnInvokeHandlerEveryCommandIsNotFound) {
    Channel channel;
    channel.context.invoke = nullptr;
    const AcceptOutcome outcome = channel.post(message("cmd_login"));
    EXPECT_EQ(outcome.status, AcceptStatus::answered);
    EXPECT_EQ(outcome.text, "command cmd_login not found");
    EXPECT_EQ(channel.responder.scripts.size(), 1u);
}

} // namespace
} // namespace brindlex::channel
