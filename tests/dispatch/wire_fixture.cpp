/*
 * Builds page messages and drives one WireSession over a vault in a temporary directory, turning
 * its reply scripts into PageReply values. The constructor opens the session with wire_token. post
 * hands raw text to the session and collects every script. call builds a message with
 * page_message, posts it, requires exactly one script and reads it with read_reply. open_session
 * seeds the vault under the database lock, holds its key in the session and then signs in through
 * cmd_verify_login_otp, so tests that need an unlocked vault call it first.
 */
#include "wire_fixture.hpp"

#include "commands/app_state.hpp"
#include "support/otp_codes.hpp"
#include "support/write_json.hpp"
#include "wire_host/reply_reader.hpp"

#include <sqlite3.h>
#include <stdexcept>

namespace brindlex::testing {

std::string page_message(std::string_view cmd, std::string_view args, std::string_view token) {
    std::string text = "{\"cmd\":" + write_json(channel::Json(std::string(cmd))) +
                       ",\"callback\":" + std::to_string(callback_id) +
                       ",\"error\":" + std::to_string(error_id) +
                       ",\"__APP_IPC_TOKEN__\":" + write_json(channel::Json(std::string(token)));
    // The arguments as written, so that numbers such as -0 or 2^63 reach the reader untouched.
    const auto open = args.find('{');
    const auto close = args.rfind('}');
    const std::string_view members = args.substr(open + 1, close - open - 1);
    // Arguments of only spaces or tabs, as in the default {}, add no comma, which keeps the
    // message valid JSON.
    if (members.find_first_not_of(" \t") != std::string_view::npos) {
        text += ",";
        text += members;
    }
    text += "}";
    return text;
}

WireTest::WireTest() {
    auto opened = wire::WireSession::open(dir_.path(), wire_token);
    // A session that cannot open throws, failing the test before its body runs.
    if (!opened) {
        throw std::runtime_error(opened.error());
    }
    session_.emplace(std::move(*opened));
}

Posted WireTest::post(std::string_view text) {
    Posted posted;
    posted.outcome = session_->post(text, posted.scripts);
    return posted;
}

PageReply WireTest::call(std::string_view cmd, std::string_view args) {
    const std::string text = page_message(cmd, args);
    const Posted posted = post(text);
    EXPECT_EQ(posted.scripts.size(), 1u) << text;
    // Any other count has already failed the test; an empty PageReply, with success false, lets
    // the caller continue.
    if (posted.scripts.size() != 1) {
        return {};
    }
    const auto read = wire::read_reply(posted.scripts.front());
    EXPECT_TRUE(read.has_value()) << posted.scripts.front();
    if (!read) {
        return {};
    }
    EXPECT_TRUE(read->function_id == callback_id || read->function_id == error_id);
    // success is true only when the script calls the callback id; any other id has already been
    // flagged just above.
    return PageReply{read->function_id == callback_id, read->value, read->json_text, read->through_parse,
                     posted.scripts.front()};
}

std::string WireTest::error_of(std::string_view cmd, std::string_view args) {
    const PageReply reply = call(cmd, args);
    EXPECT_FALSE(reply.success) << cmd << " " << args << " -> " << reply.json_text;
    // A non-string error value is returned as its JSON text so that the comparison still shows it.
    return reply.value.is_string() ? reply.value.get<std::string>() : reply.json_text;
}

void WireTest::seed_vault() {
    auto db = session_->state()->db->lock();
    secrets_.emplace(testing::seed_vault(*db));
}

void WireTest::open_session() {
    seed_vault();
    {
        auto session = session_->state()->session->lock();
        commands::hold_vault_key(*session, secrets_->key.copy());
    }
    const PageReply reply =
        call("cmd_verify_login_otp", "{\"code\":\"" + current_code(secrets_->otp_secret) + "\"}");
    ASSERT_TRUE(reply.success) << reply.json_text;
    ASSERT_TRUE(reply.value.is_array());
}

// sqlite3_total_changes64 counts the rows changed on this connection since it opened, so equal
// values before and after a call show that the call wrote nothing.
long long WireTest::total_changes() {
    auto db = session_->state()->db->lock();
    return sqlite3_total_changes64(db->handle());
}

} // namespace brindlex::testing
