// Replies as the page receives them: JSON forms, the JSON.parse form for long texts, texts as they are.

#include "support/otp_codes.hpp"
#include "support/write_json.hpp"
#include "wire_fixture.hpp"

namespace brindlex::testing {
namespace {

using RepliesTest = WireTest;

// Builds a credential req as JSON text, with a fixed username and password, a null url and
// collection, and only the service and notes chosen by the caller.
std::string request_json(std::string_view service, std::string_view notes) {
    channel::Json req = channel::Json::object();
    req["service"] = std::string(service);
    req["username"] = "ana";
    req["password"] = "clave";
    req["url"] = nullptr;
    req["notes"] = std::string(notes);
    req["collection"] = nullptr;
    return write_json(req);
}

TEST_F(RepliesTest, SuccessValuesHaveTheJsonFormOfTheirType) {
    open_session();
    const PageReply created = call("cmd_create_collection", R"({"name":"Trabajo","color":"#ff0000"})");
    ASSERT_TRUE(created.success);
    // The JSON text of the new id is kept as it is, so it can be spliced straight into later
    // argument objects such as {"id":7}.
    EXPECT_TRUE(created.value.is_number_integer()); // a number, never a string
    const std::string collection_id = created.json_text;

    // Before any credential exists, the per-collection list, the credential list and a search all
    // answer with an empty JSON array.
    const PageReply empty_counts = call("cmd_get_collections");
    EXPECT_EQ(empty_counts.json_text, "[]");
    EXPECT_EQ(call("cmd_get_credentials").json_text, "[]");
    EXPECT_EQ(call("cmd_search_credentials", R"({"query":"x"})").json_text, "[]");

    const PageReply added = call("cmd_add_credential", R"({"req":)" + request_json("Correo", "") + "}");
    ASSERT_TRUE(added.success) << added.json_text;
    // The credential id is read as an integer and turned back into text for splicing into later
    // messages.
    const std::string id = std::to_string(added.value["id"].get<std::int64_t>());
    std::vector<std::string> keys;
    for (const auto& [key, value] : added.value.items()) {
        keys.push_back(key);
    }
    // The credential reply carries exactly these ten members, in this order.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "service", "username", "password", "url", "notes",
                                              "favorite", "collection", "created_at", "updated_at"}));

    // Toggling a credential that was not a favorite answers true.
    EXPECT_EQ(call("cmd_toggle_favorite", R"({"id":)" + id + "}").json_text, "true");
    // Assigning by collection name answers JSON null, the form of a command that returns no value.
    EXPECT_EQ(call("cmd_assign_collection", R"({"id":)" + id + R"(,"collection":"Trabajo"})").json_text,
              "null");
    // After the assignment each entry is a collection name paired with its credential count, here
    // one.
    EXPECT_EQ(call("cmd_get_collections").json_text, R"([["Trabajo",1]])");
    const PageReply all = call("cmd_get_all_collections");
    ASSERT_EQ(all.value.size(), 1u);
    EXPECT_EQ(all.value[0]["name"], "Trabajo");
    EXPECT_EQ(call("cmd_rename_collection", R"({"id":)" + collection_id + R"(,"newName":"Casa"})").json_text,
              "null");
    EXPECT_EQ(call("cmd_keep_alive").json_text, "null");
    EXPECT_EQ(call("cmd_delete_credential", R"({"id":)" + id + "}").json_text, "null");
    EXPECT_EQ(call("cmd_delete_collection", R"({"id":)" + collection_id + "}").json_text, "null");
    EXPECT_EQ(call("cmd_logout").json_text, "null");
    // After logout the status is false, and a command that needs the open session is refused.
    EXPECT_EQ(call("cmd_get_session_status").json_text, "false");
    // Every success above went to the callback; a refusal goes to the error function.
    EXPECT_FALSE(call("cmd_get_credentials").success);
}

// Replies whose JSON text is at most 10,240 bytes are passed to the page function directly; longer
// ones are wrapped in JSON.parse with a single-quoted string.
TEST_F(RepliesTest, ATextOfExactly10240BytesIsPlainAndOneByteMoreGoesThroughJsonParse) {
    open_session();
    const PageReply first = call("cmd_add_credential", R"({"req":)" + request_json("Grande", "n") + "}");
    ASSERT_TRUE(first.success) << first.json_text;
    const std::string id = std::to_string(first.value["id"].get<std::int64_t>());
    // The reply of an update is the credential; grow its notes until the text has the wanted size.
    const auto update_to = [&](std::size_t size) {
        // The first reply had a one-character note, so a note of size minus first size plus one
        // characters adds exactly the missing bytes: for a 400-byte first reply and size 10,240
        // the note has 9,841 characters and the reply grows by 9,840 to 10,240, if no other member
        // changed length.
        std::string notes(size - first.json_text.size() + 1, 'n');
        PageReply reply = call("cmd_update_credential",
                               R"({"id":)" + id + R"(,"req":)" + request_json("Grande", notes) + "}");
        if (reply.json_text.size() != size) { // updated_at may have gained a digit; try once more
            // Adding the difference between the wanted and the actual size absorbs the one-byte
            // shift of a longer timestamp.
            notes.resize(notes.size() + size - reply.json_text.size());
            reply = call("cmd_update_credential",
                         R"({"id":)" + id + R"(,"req":)" + request_json("Grande", notes) + "}");
        }
        EXPECT_EQ(reply.json_text.size(), size);
        return reply;
    };
    const PageReply exact = update_to(10'240);
    EXPECT_TRUE(exact.success);
    // At exactly the limit the value is passed directly, as the f({"id": prefix shows.
    EXPECT_FALSE(exact.through_parse);
    EXPECT_NE(exact.script.find("f({\"id\":"), std::string::npos);

    const PageReply longer = update_to(10'241);
    EXPECT_TRUE(longer.success);
    EXPECT_TRUE(longer.through_parse);
    EXPECT_NE(longer.script.find("f(JSON.parse('{\"id\":"), std::string::npos);
    // The parsed form decodes to the same data: its notes are exactly one character longer than in
    // the plain reply.
    EXPECT_EQ(longer.value["notes"].get<std::string>().size(),
              exact.value["notes"].get<std::string>().size() + 1);
}

TEST_F(RepliesTest, SingleQuotesAndBackslashesArriveUnchangedInBothForms) {
    open_session();
    // The note mixes single quotes, lone and doubled backslashes and a backslash-quote pair, the
    // characters a single-quoted JSON.parse string must carry unchanged.
    const std::string note = R"(it's C:\Users\ana\ 'quoted' \\ "double" \' end)";
    const PageReply small =
        call("cmd_add_credential", R"({"req":)" + request_json("O'Brien \\ Co", note) + "}");
    ASSERT_TRUE(small.success) << small.json_text;
    EXPECT_FALSE(small.through_parse);
    EXPECT_EQ(small.value["notes"], note);
    EXPECT_EQ(small.value["service"], "O'Brien \\ Co");

    // Enough credentials for the list to pass 10,240 bytes.
    for (int i = 0; i < 40; ++i) {
        // Each of the 40 notes adds 300 backslashes, which JSON writes as 600 bytes, so the list
        // exceeds 40 × 600 = 24,000 bytes and must take the JSON.parse form.
        const PageReply added = call(
            "cmd_add_credential",
            R"({"req":)" +
                request_json("Servicio " + std::to_string(i) + " 'x'", note + std::string(300, '\\')) + "}");
        ASSERT_TRUE(added.success) << added.json_text;
    }
    const PageReply list = call("cmd_get_credentials");
    ASSERT_TRUE(list.success);
    EXPECT_TRUE(list.through_parse);
    // 41 is the small credential plus the 40 added ones.
    ASSERT_EQ(list.value.size(), 41u);
    bool found = false;
    for (const auto& credential : list.value) {
        if (credential["service"] == "O'Brien \\ Co") {
            found = true;
            EXPECT_EQ(credential["notes"], note);
        } else {
            EXPECT_EQ(credential["notes"], note + std::string(300, '\\'));
        }
    }
    EXPECT_TRUE(found);
    // The lower-case query still finds the 40 "Servicio" entries and not O'Brien, and that list is
    // also long enough for the JSON.parse form.
    const PageReply searched = call("cmd_search_credentials", R"({"query":"servicio"})");
    EXPECT_TRUE(searched.through_parse);
    EXPECT_EQ(searched.value.size(), 40u);
}

// The page's whole road into a vault, with real key derivation.
TEST_F(RepliesTest, CreatingAndSigningIntoAVaultThroughTheWire) {
    // A fresh fixture has no vault until cmd_initialize_vault creates one.
    EXPECT_EQ(call("cmd_has_vault").json_text, "false");
    const PageReply created = call("cmd_initialize_vault", R"({"masterPassword":"Contraseña-Segura-2024"})");
    ASSERT_TRUE(created.success) << created.json_text;
    const std::string uri = created.value.get<std::string>();
    // The reply is an otpauth URI whose secret yields the current code, used both for setup and
    // for the later sign-ins.
    ASSERT_TRUE(uri.starts_with("otpauth://totp/Brindlex:")) << uri;
    const std::string code = current_code(secret_of_uri(uri));

    EXPECT_EQ(call("cmd_verify_otp_setup", R"({"code":")" + code + R"("})").json_text, "true");
    EXPECT_EQ(call("cmd_has_vault").json_text, "true");
    // Once a vault exists, a second initialization is refused.
    EXPECT_FALSE(call("cmd_initialize_vault", R"({"masterPassword":"Contraseña-Segura-2024"})").success);

    // A wrong master password goes to the error function as a JSON string, and the same text
    // appears verbatim in the script.
    const PageReply wrong = call("cmd_login", R"({"masterPassword":"otra"})");
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.json_text, "\"Contraseña incorrecta\""); // the ñ as it is
    EXPECT_NE(wrong.script.find("Contraseña incorrecta"), std::string::npos);

    EXPECT_EQ(call("cmd_login", R"({"masterPassword":"Contraseña-Segura-2024"})").json_text, "true");
    const PageReply opened = call("cmd_verify_login_otp", R"({"code":")" + code + R"("})");
    EXPECT_TRUE(opened.success) << opened.json_text;
    EXPECT_EQ(opened.json_text, "[]");
    EXPECT_EQ(call("cmd_get_session_status").json_text, "true");

    // Signing in again reloads the list from the vault: the reply is the session's list as
    // cmd_get_credentials sends it, and neither a refused nor an accepted code keeps a mutex held.
    ASSERT_TRUE(
        call("cmd_add_credential", R"({"req":)" + request_json("Correo", "nota 'con' \\ signos") + "}")
            .success);
    ASSERT_TRUE(call("cmd_add_credential", R"({"req":)" + request_json("Banco", "otra") + "}").success);
    // A five-digit code is refused, and the valid code sent right after it must still succeed.
    EXPECT_FALSE(call("cmd_verify_login_otp", R"({"code":"12345"})").success);
    const PageReply reopened = call("cmd_verify_login_otp", R"({"code":")" + code + R"("})");
    ASSERT_TRUE(reopened.success) << reopened.json_text;
    EXPECT_EQ(reopened.value.size(), 2u);
    EXPECT_EQ(reopened.value[0]["service"], "Banco"); // service order
    // The reopen reply is the same JSON text, byte for byte, as a fresh cmd_get_credentials.
    EXPECT_EQ(reopened.json_text, call("cmd_get_credentials").json_text);
}

} // namespace
} // namespace brindlex::testing
