// Which messages reach which command: exact names, the channel token, the state check.

#include "dispatch/dispatcher.hpp"
#include "dispatch/routing.hpp"
#include "support/write_json.hpp"
#include "wire_fixture.hpp"
#include "wire_host/recording_responder.hpp"

#include <algorithm>
#include <set>

namespace brindlex::testing {
namespace {

using NamesTest = WireTest;

// The twenty-one command names the routing table must hold; the tests below look each one up and,
// with a state-less session, post each one.
const char* const command_names[] = {
    "cmd_has_vault",           "cmd_initialize_vault",
    "cmd_verify_otp_setup",    "cmd_login",
    "cmd_verify_login_otp",    "cmd_logout",
    "cmd_get_session_status",  "cmd_keep_alive",
    "cmd_get_credentials",     "cmd_search_credentials",
    "cmd_add_credential",      "cmd_update_credential",
    "cmd_delete_credential",   "cmd_toggle_favorite",
    "cmd_assign_collection",   "cmd_get_collections",
    "cmd_get_all_collections", "cmd_create_collection",
    "cmd_rename_collection",   "cmd_delete_collection",
    "cmd_generate_password",
};

TEST(RoutingTable, HoldsTheTwentyOneCommandsEachFoundByItsWholeName) {
    std::set<const dispatch::Route*> rows;
    for (const char* name : command_names) {
        // Each name must find a row whose own name equals it, and the set of row pointers then
        // shows that no two names share a row.
        const dispatch::Route* row = dispatch::find_route(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->name, name);
        rows.insert(row);
    }
    EXPECT_EQ(rows.size(), 21u);
}

TEST_F(NamesTest, ANameMatchesOnlyWhenItIsExactlyACommandName) {
    // Each near miss differs from a real name by case, a leading or trailing space or newline, a
    // character too few or too many, a prefix or suffix, or a look-alike letter, so only an exact
    // match may route.
    const char* const near_misses[] = {
        "cmd_verify_login",
        "CMD_LOGIN",
        "cmd_login ",
        " cmd_login",
        "cmd_Login",
        "cmd_login\n",
        "cmd_logi",
        "cmd_loginx",
        "cmd_login_otp",
        "cmd_get_all_collections_",
        "cmd_generate_passwords",

        "cmd_hаs_vault", // Cyrillic а
        "generate_password",
        "login",
        "_",
        "cmd_",
    };
    for (const char* name : near_misses) {
        // The refusal embeds the name exactly as received, so "cmd_logi" must give "command
        // cmd_logi not found".
        EXPECT_EQ(error_of(name), std::string("command ") + name + " not found") << name;
    }
    // An empty name routes nowhere and leaves two spaces between the words.
    EXPECT_EQ(error_of(""), "command  not found");
    // A name with a NUL inside is compared whole as well.
    EXPECT_EQ(error_of(std::string_view("cmd_login\0x", 11)),
              "command " + std::string("cmd_login\0x", 11) + " not found");
    // Unknown names decode nothing and touch no state, whatever the arguments.
    EXPECT_EQ(error_of("cmd_nothing", R"({"id":2.5,"req":5})"), "command cmd_nothing not found");
}

TEST_F(NamesTest, MessagesWithoutThisRunsTokenGetNoReplyAndRunNothing) {
    open_session();
    const long long changes = total_changes();
    // The closing brace is left off so that each variant below can append its own token member, or
    // none.
    const std::string create =
        R"({"cmd":"cmd_create_collection","callback":1,"error":2,"name":"X","color":"c")";
    // Five variants: no token, a different token, an empty token, and wire_token with its last
    // character dropped or with one extra character; each must be dropped with no script.
    for (const std::string& text : {
             create + "}",
             create + R"(,"__APP_IPC_TOKEN__":"0000000000earlierrun"})",
             create + R"(,"__APP_IPC_TOKEN__":""})",
             page_message("cmd_logout", "{}", "vQ8!xT0=Lr^b3.Kp*w/"),
             page_message("cmd_logout", "{}", "vQ8!xT0=Lr^b3.Kp*w/ZZ"),
         }) {
        const Posted posted = post(text);
        EXPECT_EQ(posted.outcome.status, channel::AcceptStatus::dropped) << text;
        EXPECT_TRUE(posted.scripts.empty()) << text;
    }
    // No dropped message may have written a row, so the connection's change count is unchanged.
    EXPECT_EQ(total_changes(), changes);
    // The dropped creates left no collection behind.
    EXPECT_TRUE(call("cmd_get_all_collections").value.empty());
    EXPECT_EQ(call("cmd_get_session_status").value, true); // the logout never ran
}

TEST_F(NamesTest, GeneratePasswordAnswersThirtyTwoCharactersInAnyState) {
    // Each call must succeed with a 32-character string; a non-string value fails the test and
    // yields an empty string so the later comparisons still run.
    const auto check = [&](std::string_view args) -> std::string {
        const PageReply reply = call("cmd_generate_password", args);
        EXPECT_TRUE(reply.success);
        if (!reply.value.is_string()) {
            ADD_FAILURE() << reply.json_text;
            return {};
        }
        EXPECT_EQ(reply.value.get<std::string>().size(), 32u);
        return reply.value.get<std::string>();
    };
    const std::string no_vault = check("{}");
    // A length of 8 and an unrelated member do not change the result: it is still 32 characters.
    const std::string with_arguments = check(R"({"length":8,"state":1})");
    open_session();
    const std::string signed_in = check("{}");
    // Successive answers differ, so the generator does not return a fixed string.
    EXPECT_NE(no_vault, with_arguments);
    EXPECT_NE(with_arguments, signed_in);

    // A session built without state still answers this command through the callback, whose id
    // appears in the one reply script.
    auto without_state = wire::WireSession::without_state(wire_token);
    std::vector<std::string> scripts;
    without_state.post(page_message("cmd_generate_password"), scripts);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("_" + std::to_string(callback_id)), std::string::npos);
}

// A session built without_state answers every other command with one script calling the error
// function with the state error.
TEST(StateNotManaged, EveryCommandThatTakesTheStateAnswersWithTheStateError) {
    auto session = wire::WireSession::without_state(wire_token);
    for (const char* name : command_names) {
        // Skipped because it answers without state, as the test above shows.
        if (std::string_view(name) == "cmd_generate_password") {
            continue;
        }
        std::vector<std::string> scripts;
        // Arguments that decode, so that the state is what is missing.
        const char* args =
            R"({"masterPassword":"x","code":"1","query":"q","name":"n","color":"c","newName":"m",)"
            R"("id":1,"req":["s","u","p",null,null,null]})";
        session.post(page_message(name, args), scripts);
        ASSERT_EQ(scripts.size(), 1u) << name;
        const std::string expected = std::string("state not managed for field `state` on command `") + name +
                                     "`. You must call `.manage()` before using this command";
        EXPECT_NE(scripts[0].find("_" + std::to_string(error_id)), std::string::npos) << name;
        // The expected text is written as JSON so that it matches the way the reply script encodes
        // it.
        EXPECT_NE(scripts[0].find(write_json(channel::Json(expected))), std::string::npos) << scripts[0];
    }
    // An argument that fails is still reported first: the state is taken after the arguments.
    std::vector<std::string> scripts;
    // A boolean id cannot decode as an integer, so the reply names the argument rather than the
    // missing state.
    session.post(page_message("cmd_delete_credential", R"({"id":true})"), scripts);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("invalid args `id`"), std::string::npos);
}

} // namespace
} // namespace brindlex::testing

namespace brindlex::testing {
namespace {

// Both dispatch entries are driven through accept_message with a context holding the token, a
// container managing the open session's state and the handler under test, and their recorded
// scripts are compared.
TEST_F(NamesTest, TheConsumingEntryAnswersLikeTheOther) {
    open_session();
    auto container = std::make_shared<channel::StateContainer>();
    // The container manages the same state that the fixture's session uses, so both passes act on
    // one vault.
    container->manage(session_->state());
    const auto answers = [&](channel::InvokeHandler handler) {
        channel::AcceptContext context;
        context.ipc_token = wire_token;
        context.state = container;
        context.invoke = std::move(handler);
        wire::RecordingResponder responder;
        for (const auto& [cmd, args] : std::vector<std::pair<std::string, std::string>>{
                 {"cmd_get_session_status", "{}"},
                 {"cmd_create_collection", R"({"name":"Uno","color":"red"})"},
                 {"cmd_create_collection", R"({"name":"Uno","color":"red"})"},
                 {"cmd_delete_credential", R"({"id":2.5})"},
                 {"cmd_nope", "{}"},
             }) {
            // Five messages, including the unknown cmd_nope and the non-integer id 2.5, must leave
            // five scripts in the responder.
            channel::accept_message(page_message(cmd, args), "brindlex://localhost/", context, responder);
        }
        // Deleting the first listed collection after each pass lets the second pass create "Uno"
        // from the same starting rows.
        call("cmd_delete_collection",
             R"({"id":)" + call("cmd_get_all_collections").value[0]["id"].dump() + "}");
        return responder.scripts;
    };
    const auto by_value =
        answers([](channel::CommandRequest request) { dispatch::dispatch_command(std::move(request)); });
    const auto consuming =
        answers([](channel::CommandRequest request) { dispatch::dispatch_command_once(std::move(request)); });
    ASSERT_EQ(by_value.size(), 5u);
    // The ids of the two new collections differ; everything else is the same.
    for (std::size_t i : {0u, 2u, 3u, 4u}) {
        EXPECT_EQ(by_value[i], consuming[i]) << i;
    }
    EXPECT_EQ(consuming.size(), 5u);
}

} // namespace
} // namespace brindlex::testing
