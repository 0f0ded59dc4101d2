// Every routing row with valid arguments, with each argument missing, and with each argument of a wrong
// kind: exactly one reply every time, and a failed decode changes nothing because no body runs.

#include "commands/app_state.hpp"
#include "dispatch/routing.hpp"
#include "support/record_json.hpp"
#include "support/vault_key_bytes.hpp"
#include "support/write_json.hpp"
#include "wire_fixture.hpp"

#include <set>

namespace brindlex::testing {
namespace {

struct Argument {
    const char* key;
    const char* valid;      // a value that decodes (as JSON text)
    const char* wrong_kind; // a value of a kind the decoder refuses
    bool optional = false;  // a missing key is absent, not a failure
};

struct Row {
    const char* name;
    std::vector<Argument> arguments;
};

// The ids 1 below are filled in with a real credential or collection id where one is needed.
const std::vector<Row>& rows() {
    static const Argument text_master{"masterPassword", R"("Contraseña")", "null"};
    static const std::vector<Row> table = {
        {"cmd_has_vault", {}},
        {"cmd_initialize_vault", {text_master}},
        {"cmd_verify_otp_setup", {{"code", R"("000000")", "123456"}}},
        {"cmd_login", {text_master}},
        {"cmd_verify_login_otp", {{"code", R"("000000")", "[]"}}},
        {"cmd_get_session_status", {}},
        {"cmd_keep_alive", {}},
        {"cmd_get_credentials", {}},
        {"cmd_add_credential",
         {{"req",
           R"({"service":"Nuevo","username":"u","password":"p","url":null,"notes":null,"collection":null})",
           "5"}}},
        {"cmd_update_credential",
         {{"id", "CREDENTIAL", "2.5"},
          {"req", R"({"service":"Cambiado","username":"u","password":"p"})", R"("req")"}}},
        {"cmd_search_credentials", {{"query", R"("a")", "{}"}}},
        {"cmd_toggle_favorite", {{"id", "CREDENTIAL", "true"}}},
        {"cmd_assign_collection", {{"id", "CREDENTIAL", "-0"}, {"collection", R"("Trabajo")", "5", true}}},
        {"cmd_get_collections", {}},
        {"cmd_get_all_collections", {}},
        {"cmd_create_collection", {{"name", R"("Nueva")", "false"}, {"color", R"("red")", "[\"red\"]"}}},
        {"cmd_rename_collection",
         {{"id", "COLLECTION", "9223372036854775808"}, {"newName", R"("Casa")", "1"}}},
        {"cmd_generate_password", {}},
        {"cmd_delete_credential", {{"id", "CREDENTIAL", R"("1")"}}},
        {"cmd_delete_collection", {{"id", "COLLECTION", "1e0"}}},
        {"cmd_logout", {}},
    };
    return table;
}

// What each argument key is decoded as, named the way a refusal names it.
std::string expected_kind(std::string_view key) {
    if (key == "id") {
        return "i64";
    }
    if (key == "req") {
        return "struct CreateCredentialRequest";
    }
    return "a string";
}

class RoutingProperty : public WireTest {
protected:
    void SetUp() override {
        open_session();
        const PageReply collection = call("cmd_create_collection", R"({"name":"Trabajo","color":"blue"})");
        ASSERT_TRUE(collection.success);
        collection_id_ = collection.json_text;
        const PageReply credential =
            call("cmd_add_credential",
                 R"({"req":{"service":"Correo","username":"u","password":"p","collection":"Trabajo"}})");
        ASSERT_TRUE(credential.success);
        credential_id_ = std::to_string(credential.value["id"].get<std::int64_t>());
    }

    std::string value_text(const char* value) const {
        const std::string_view text = value;
        if (text == "CREDENTIAL") {
            return credential_id_;
        }
        if (text == "COLLECTION") {
            return collection_id_;
        }
        return value;
    }

    // The arguments of `row`, leaving out `skip` or giving `wrong` its wrong kind.
    std::string arguments(const Row& row, const char* skip, const char* wrong) const {
        std::string text = "{";
        for (const Argument& argument : row.arguments) {
            if (skip != nullptr && std::string_view(argument.key) == skip) {
                continue;
            }
            const bool is_wrong = wrong != nullptr && std::string_view(argument.key) == wrong;
            if (text.size() > 1) {
                text += ",";
            }
            text += write_json(channel::Json(argument.key)) + ":" +
                    (is_wrong ? std::string(argument.wrong_kind) : value_text(argument.valid));
        }
        return text + "}";
    }

    // What a body could change: the rows and the session.
    struct Snapshot {
        long long changes;
        std::string cache;
        bool unlocked;
        std::int64_t login_time;
        std::int64_t last_activity;
        bool key_held;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        const long long changes = total_changes();
        auto session = session_->state()->session->lock();
        channel::Json cache = session->credential_cache;
        return {changes,
                write_json(cache),
                session->unlocked,
                session->login_time,
                session->last_activity,
                !testing::is_all_zero(session->vault_key)};
    }

    std::string credential_id_;
    std::string collection_id_;
};

TEST_F(RoutingProperty, TheRowsCoverEveryCommandOfTheTable) {
    std::set<const dispatch::Route*> covered;
    for (const Row& row : rows()) {
        const dispatch::Route* route = dispatch::find_route(row.name);
        ASSERT_NE(route, nullptr) << row.name;
        covered.insert(route);
    }
    EXPECT_EQ(covered.size(), 21u); // the table's own count
}

TEST_F(RoutingProperty, AMissingArgumentOrAWrongKindIsTheWholeReplyAndRunsNoBody) {
    for (const Row& row : rows()) {
        for (const Argument& argument : row.arguments) {
            const std::string prefix =
                std::string("invalid args `") + argument.key + "` for command `" + row.name + "`: ";
            // Wrong kind.
            const Snapshot before = snapshot();
            const std::string wrong = arguments(row, nullptr, argument.key);
            const PageReply refused = call(row.name, wrong);
            EXPECT_FALSE(refused.success) << row.name << " " << wrong;
            const std::string refusal = refused.value.get<std::string>();
            EXPECT_TRUE(refusal.starts_with(prefix + "invalid ") &&
                        refusal.ends_with(", expected " + expected_kind(argument.key)))
                << row.name << " " << wrong << " -> " << refused.json_text;
            EXPECT_EQ(snapshot(), before) << row.name << " " << wrong;

            // Missing.
            const std::string missing = arguments(row, argument.key, nullptr);
            if (argument.optional) {
                continue; // absent, and the body runs: covered by the valid calls
            }
            const PageReply absent = call(row.name, missing);
            EXPECT_FALSE(absent.success) << row.name << " " << missing;
            EXPECT_EQ(absent.value.get<std::string>(),
                      prefix + "command " + row.name + " missing required key " + argument.key)
                << row.name << " " << missing;
            EXPECT_EQ(snapshot(), before) << row.name << " " << missing;
        }
    }
}

TEST_F(RoutingProperty, ValidArgumentsRunTheBodyAndGetExactlyOneReply) {
    // In table order, ending with the deletions and the sign-out; each reply is the body's own.
    for (const Row& row : rows()) {
        const std::string args = arguments(row, nullptr, nullptr);
        const PageReply reply = call(row.name, args); // fails the test unless exactly one reply
        if (!reply.success) {
            const std::string text = reply.value.get<std::string>();
            EXPECT_FALSE(text.starts_with("invalid args")) << row.name << " " << args << " -> " << text;
            EXPECT_FALSE(text.ends_with("not found") && text.starts_with("command ")) << row.name;
        }
    }
    EXPECT_EQ(call("cmd_get_session_status").json_text, "false"); // the last row signed out
}

TEST_F(RoutingProperty, ArgumentsAreDecodedInRowOrderWhateverTheirOrderInTheMessage) {
    for (const Row& row : rows()) {
        if (row.arguments.size() < 2 || row.arguments[1].optional) {
            continue;
        }
        // Both wrong, the second written first: the first of the row is reported.
        const Argument& first = row.arguments[0];
        const Argument& second = row.arguments[1];
        const std::string args = std::string("{") + write_json(channel::Json(second.key)) + ":" +
                                 second.wrong_kind + "," + write_json(channel::Json(first.key)) + ":" +
                                 first.wrong_kind + "}";
        const PageReply reply = call(row.name, args);
        EXPECT_TRUE(
            reply.value.get<std::string>().starts_with(std::string("invalid args `") + first.key + "`"))
            << row.name << " " << reply.json_text;
    }
}

} // namespace
} // namespace brindlex::testing
