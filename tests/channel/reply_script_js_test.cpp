// Reply scripts run in a real JavaScript engine (Node), the way the page runs them: every value
// arrives unchanged in both argument forms, only the one page function is called, and no text inside
// a value can end the call early and run code of its own.

#include "channel/json_text.hpp"
#include "channel/reply_script.hpp"
#include "support/reply_scripts.hpp"
#include "support/temp_dir.hpp"
#include "wire_host/recording_responder.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace brindlex::channel {
namespace {

using testing::reply_script_for;
using testing::send_json_reply;
using testing::write_json;
using wire::RecordingResponder;

constexpr std::uint64_t success_id = 11;
constexpr std::uint64_t error_id = 12;

// Runs each script on its own in one global object that has _11 and _12 (and a non-function _13),
// and records what each script did: the calls of the page functions with JSON.stringify of the value,
// the console entries, and a thrown error. A script that breaks out sets `escaped`.
constexpr const char* harness = R"js(
const vm = require('vm');
const fs = require('fs');
const scripts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
globalThis.window = globalThis;
let calls = [];
for (const id of [11, 12]) {
  globalThis['_' + id] = (...args) => calls.push({call: id, count: args.length, value: JSON.stringify(args[0])});
}
globalThis._13 = 'not a function';
console.warn = (...args) => calls.push({warn: args.join(' ')});
console.error = (...args) => calls.push({error: args.join(' ')});
const outcomes = [];
for (const script of scripts) {
  calls = [];
  try { vm.runInThisContext(script); } catch (e) { calls.push({thrown: String(e)}); }
  outcomes.push(calls);
}
fs.writeFileSync(process.argv[3], JSON.stringify({outcomes, escaped: typeof globalThis.escaped}));
)js";

bool node_available() {
    return std::system("command -v node >/dev/null 2>&1") == 0;
}

// Runs the scripts through the harness; returns {"outcomes": [...], "escaped": "..."}.
Json run_in_node(const std::vector<std::string>& scripts) {
    testing::TempDir dir;
    {
        std::ofstream(dir.file("harness.js")) << harness;
        Json list = Json::array();
        for (const std::string& script : scripts) {
            list.push_back(script);
        }
        std::ofstream(dir.file("scripts.json"), std::ios::binary) << write_json(list);
    }
    const std::string command = "node '" + dir.file("harness.js").string() + "' '" +
                                dir.file("scripts.json").string() + "' '" + dir.file("out.json").string() +
                                "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir.file("out.json"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto result = read_json(text);
    EXPECT_TRUE(result.has_value()) << text;
    return result ? *result : Json::object();
}

// Texts that would end a string literal, a call or a script if they were pasted in carelessly, and
// the two characters JSON allows raw but older JavaScript takes as line ends.
const std::vector<std::string>& hostile_texts() {
    static const std::vector<std::string> texts = {
        "line\u2028separator and paragraph\u2029separator",
        "\u2028",
        "</script><script>escaped=1</script>",
        "'); escaped = 1; ('",
        "\"); escaped = 1; (\"",
        "\\'); escaped = 1; //",
        "\\\\'); escaped = 1; //",
        "})(); escaped = 1; (function(){",
        "\\u2028 written as six characters, \\u0027 too",
        std::string("nul \0 and controls \x01\x1f\x7f", 22),
        "Contraseña ñ € 😀 \uFEFF",
        "${escaped = 1}`",
        "<!-- escaped = 1 -->",
    };
    return texts;
}

// The values each reply form is tried with: the text itself, and an object and an array long
// enough to go through JSON.parse.
std::vector<Json> values_of(const std::string& text) {
    Json object = Json::object();
    object["k'\"\u2028"] = text;
    object["pad"] = std::string(11'000, 'p');
    return {Json(text), Json::array({text, 1, true, nullptr}), object,
            Json::array({std::string(11'000, 'a'), text, Json::object({{"n", text}})})};
}

TEST(ReplyScriptInJavaScript, EveryValueArrivesUnchangedAndNothingElseRuns) {
    if (!node_available()) {
        GTEST_SKIP() << "node is not installed";
    }
    std::vector<std::string> scripts;
    std::vector<std::string> expected; // JSON text of the value the page function must receive
    std::vector<std::uint64_t> ids;
    bool saw_parse_form = false;
    for (const std::string& text : hostile_texts()) {
        for (const Json& value : values_of(text)) {
            for (const bool success : {true, false}) {
                RecordingResponder responder;
                send_json_reply(ReplyMeans(responder, success_id, error_id), success, value);
                ASSERT_EQ(responder.scripts.size(), 1u);
                saw_parse_form =
                    saw_parse_form || responder.scripts[0].find("JSON.parse('") != std::string::npos;
                scripts.push_back(responder.scripts[0]);
                expected.push_back(write_json(value));
                ids.push_back(success ? success_id : error_id);
            }
        }
    }
    EXPECT_TRUE(saw_parse_form);

    const Json result = run_in_node(scripts);
    ASSERT_TRUE(result.contains("outcomes")) << write_json(result);
    const Json& outcomes = result["outcomes"];
    ASSERT_EQ(outcomes.size(), scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const Json call = {{"call", ids[i]}, {"count", 1}, {"value", expected[i]}};
        EXPECT_EQ(outcomes[i], Json::array({call})) << scripts[i].substr(0, 300);
    }
    EXPECT_EQ(result["escaped"], "undefined");
}

TEST(ReplyScriptInJavaScript, AMissingPageFunctionOnlyWarnsNamingTheId) {
    if (!node_available()) {
        GTEST_SKIP() << "node is not installed";
    }
    const Json result = run_in_node({reply_script_for(99, "true"), reply_script_for(13, "[1]")});
    const Json& outcomes = result["outcomes"];
    ASSERT_EQ(outcomes.size(), 2u) << write_json(result);
    for (const auto& [outcome, id] : {std::pair{outcomes[0], "_99"}, std::pair{outcomes[1], "_13"}}) {
        ASSERT_EQ(outcome.size(), 1u) << write_json(outcome);
        ASSERT_TRUE(outcome[0].contains("warn")) << write_json(outcome);
        EXPECT_NE(outcome[0]["warn"].get<std::string>().find(id), std::string::npos);
    }
}

TEST(ReplyScriptInJavaScript, ConsoleEntriesArriveAsWritten) {
    if (!node_available()) {
        GTEST_SKIP() << "node is not installed";
    }
    std::vector<std::string> scripts;
    for (const std::string& text : hostile_texts()) {
        scripts.push_back(console_error_script("JSON error: " + text));
    }
    const Json result = run_in_node(scripts);
    const Json& outcomes = result["outcomes"];
    ASSERT_EQ(outcomes.size(), scripts.size()) << write_json(result);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ(outcomes[i], Json::array({Json::object({{"error", "JSON error: " + hostile_texts()[i]}})}))
            << scripts[i];
    }
    EXPECT_EQ(result["escaped"], "undefined");
}

} // namespace
} // namespace brindlex::channel
