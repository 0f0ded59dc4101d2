#include "channel/json_text.hpp"
#include "channel/replies.hpp"
#include "channel/reply_script.hpp"
#include "support/reply_scripts.hpp"
#include "wire_host/recording_responder.hpp"
#include "wire_host/reply_reader.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::channel {
namespace {

using testing::reply_script_for;
using testing::write_json;
using wire::RecordingResponder;

constexpr std::uint64_t success_id = 3'000'000'001;
constexpr std::uint64_t error_id = 17;

struct Sent {
    std::uint64_t function_id;
    std::string json_text;
    bool through_parse;
};

// Runs `send` with a fresh reply means and reads back the one script it produced.
template <class Send> Sent sent_by(Send send) {
    RecordingResponder responder;
    send(ReplyMeans(responder, success_id, error_id));
    EXPECT_EQ(responder.scripts.size(), 1u);
    if (responder.scripts.size() != 1) {
        return {};
    }
    const auto reply = wire::read_reply(responder.scripts.front());
    EXPECT_TRUE(reply.has_value()) << responder.scripts.front();
    if (!reply) {
        return {};
    }
    return {reply->function_id, reply->json_text, reply->through_parse};
}

commands::CredentialPlaintext sample_credential() {
    commands::CredentialPlaintext credential;
    credential.id = 7;
    credential.service = "Correo";
    credential.username = "ana";
    credential.password = "s3cr3t";
    credential.favorite = true;
    credential.created_at = -5;
    credential.updated_at = 1'700'000'000;
    return credential;
}

TEST(Replies, EachReplyFunctionWritesItsSuccessValue) {
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_flag(std::move(m), true); }).json_text, "true");
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_flag(std::move(m), false); }).json_text, "false");
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_null(std::move(m), {}); }).json_text, "null");
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_text(std::move(m), std::string("otpauth://x")); }).json_text,
              "\"otpauth://x\"");
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_id(std::move(m), std::int64_t{42}); }).json_text, "42");
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_id(std::move(m), std::int64_t{-9}); }).json_text, "-9");
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_credential(std::move(m), sample_credential()); }).json_text,
              R"({"id":7,"service":"Correo","username":"ana","password":"s3cr3t","url":null,"notes":null,)"
              R"("favorite":true,"collection":null,"created_at":-5,"updated_at":1700000000})");
    EXPECT_EQ(sent_by([](ReplyMeans m) {
                  reply_collection_counts(
                      std::move(m), std::vector<commands::CollectionCount>{{"Trabajo", 2}, {"Casa", 0}});
              }).json_text,
              R"([["Trabajo",2],["Casa",0]])");
    EXPECT_EQ(
        sent_by([](ReplyMeans m) {
            reply_collections(std::move(m), std::vector<commands::Collection>{{1, "Trabajo", "blue", 10}});
        }).json_text,
        R"([{"id":1,"name":"Trabajo","color":"blue","created_at":10}])");
    for (const auto& sent : {
             sent_by([](ReplyMeans m) {
                 reply_credentials(std::move(m), std::vector<commands::CredentialPlaintext>{});
             }),
             sent_by(
                 [](ReplyMeans m) { reply_collections(std::move(m), std::vector<commands::Collection>{}); }),
             sent_by([](ReplyMeans m) {
                 reply_collection_counts(std::move(m), std::vector<commands::CollectionCount>{});
             }),
         }) {
        EXPECT_EQ(sent.json_text, "[]");
        EXPECT_EQ(sent.function_id, success_id);
    }
}

TEST(Replies, SuccessCallsTheCallbackAndErrorsCallTheErrorFunction) {
    EXPECT_EQ(sent_by([](ReplyMeans m) { reply_flag(std::move(m), true); }).function_id, success_id);
    const Sent error = sent_by([](ReplyMeans m) {
        reply_flag(std::move(m), std::unexpected(error_reply_value("Contraseña incorrecta")));
    });
    EXPECT_EQ(error.function_id, error_id);
    EXPECT_EQ(error.json_text, "\"Contraseña incorrecta\""); // the ñ as it is
    const Sent sent_error =
        sent_by([](ReplyMeans m) { send_error_reply(std::move(m), ErrorValue("invalid args `id` …")); });
    EXPECT_EQ(sent_error.function_id, error_id);
    EXPECT_EQ(sent_error.json_text, "\"invalid args `id` …\"");
    const Sent rejected = sent_by([](ReplyMeans m) { reject(std::move(m), "command  not found"); });
    EXPECT_EQ(rejected.function_id, error_id);
    EXPECT_EQ(rejected.json_text, "\"command  not found\"");
    for (const auto& failure : {
             sent_by([](ReplyMeans m) { reply_null(std::move(m), std::unexpected(error_reply_value("x"))); }),
             sent_by([](ReplyMeans m) { reply_id(std::move(m), std::unexpected(error_reply_value("x"))); }),
             sent_by([](ReplyMeans m) { reply_text(std::move(m), std::unexpected(error_reply_value("x"))); }),
             sent_by([](ReplyMeans m) {
                 reply_credentials(std::move(m), std::unexpected(error_reply_value("x")));
             }),
         }) {
        EXPECT_EQ(failure.function_id, error_id);
        EXPECT_EQ(failure.json_text, "\"x\"");
    }
}

TEST(Replies, AReplyMeansCarriesOneReplyOnly) {
    RecordingResponder responder;
    ReplyMeans means(responder, 1, 2);
    reply_flag(std::move(means), true);
    reply_flag(std::move(means), false); // moved from: nothing is sent
    ReplyMeans second(responder, 1, 2);
    second.deliver("first");
    EXPECT_FALSE(second.usable());
    second.deliver("second");
    EXPECT_EQ(responder.scripts.size(), 2u);
}

// The argument that the reply script for a compact JSON text hands to the page function.
std::string page_argument(std::string_view json_text, std::size_t parse_call_limit = max_parse_call_bytes) {
    const auto reply = wire::read_reply(reply_script_for(1, json_text, parse_call_limit));
    EXPECT_TRUE(reply.has_value()) << json_text.substr(0, 100);
    return reply ? reply->argument : std::string();
}

// A JSON text of exactly `size` bytes: an array holding one string.
std::string array_text_of_size(std::size_t size) {
    std::string text;
    text.reserve(size);
    text += "[\"";
    text.append(size - 4, 'a');
    text += "\"]";
    return text;
}

TEST(Replies, LongObjectAndArrayTextsGoThroughJsonParse) {
    const std::string exact = array_text_of_size(max_plain_argument_bytes);
    ASSERT_EQ(exact.size(), 10'240u);
    EXPECT_EQ(page_argument(exact), exact);

    const std::string longer = array_text_of_size(max_plain_argument_bytes + 1);
    EXPECT_EQ(page_argument(longer), "JSON.parse('" + longer + "')");

    const std::string object = "{\"k\":\"" + std::string(20'000, 'x') + "\"}";
    EXPECT_EQ(page_argument(object), "JSON.parse('" + object + "')");

    // Strings, numbers and literals stay plain at any length.
    const std::string long_string = "\"" + std::string(20'000, 'x') + "\"";
    EXPECT_EQ(page_argument(long_string), long_string);
    EXPECT_EQ(page_argument("null"), "null");
}

TEST(Replies, TheJsonParseFormEscapesBackslashesAndSingleQuotes) {
    const Json value = Json::array({std::string(11'000, 'n') + "it's a \\ back\"slash 'q' \\\\"});
    const std::string json_text = write_json(value);
    const std::string argument = page_argument(json_text);
    ASSERT_TRUE(argument.starts_with("JSON.parse('"));
    // Inside the single-quoted literal every backslash and single quote has a backslash before it.
    const std::string_view literal = std::string_view(argument).substr(12, argument.size() - 14);
    std::string unescaped;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\'') {
            ADD_FAILURE() << "bare single quote at " << i;
        }
        if (literal[i] == '\\') {
            ASSERT_LT(i + 1, literal.size());
            ASSERT_TRUE(literal[i + 1] == '\\' || literal[i + 1] == '\'') << "at " << i;
            ++i;
        }
        unescaped += literal[i];
    }
    EXPECT_EQ(unescaped, json_text);
    EXPECT_EQ(read_json(unescaped).value(), value);
}

TEST(Replies, AParseCallOfTheLimitSizeOrLongerKeepsThePlainText) {
    EXPECT_EQ(max_parse_call_bytes, 1'073'741'822u);
    // "JSON.parse('" (12 bytes) + the escaped text + "')" (2 bytes) must stay below the limit; a
    // limit just above the plain size stands in for 2^30 - 2, which would need a gigabyte of text.
    const std::size_t limit = 20'000;
    const std::string at_limit = array_text_of_size(limit - 14);
    EXPECT_EQ(page_argument(at_limit, limit), at_limit);
    const std::string below = array_text_of_size(limit - 15);
    const std::string call = page_argument(below, limit);
    EXPECT_EQ(call.size(), limit - 1);
    EXPECT_EQ(call, "JSON.parse('" + below + "')");
    // Escapes count towards the call's size.
    std::string quoted = array_text_of_size(limit - 15);
    quoted[5] = '\'';
    EXPECT_EQ(page_argument(quoted, limit), quoted);
}

TEST(Replies, TheScriptCallsThePageFunctionOrWarnsNamingTheId) {
    const std::string script = reply_script_for(4'294'967'295, "[1]");
    EXPECT_EQ(script, "(function(){var f=window[\"_4294967295\"];if(typeof f===\"function\"){f([1])}else{"
                      "console.warn(\"[Brindlex] no page function _4294967295 in this window; the page was "
                      "reloaded while its command ran\")}})()");
    const auto read = wire::read_reply(script);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->function_id, 4'294'967'295u);
    EXPECT_EQ(read->argument, "[1]");
}

TEST(Replies, ConsoleEntriesAreWrittenAsJsonStrings) {
    EXPECT_EQ(console_error_script("JSON error: bad \"x\"\n"), R"(console.error("JSON error: bad \"x\"\n"))");
}

} // namespace
} // namespace brindlex::channel
