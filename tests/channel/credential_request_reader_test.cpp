/*
 * Checks the reader of a create-credential request: the mapping of object keys to fields, and the
 * reader that takes either an object or a six-element array and returns the record or the first
 * refusal message. The cases are parameterised by form, and each is compared whole against the
 * expected record or refusal text. The map and sequence visitors are also called directly, to
 * cover duplicate keys that parsing never yields and values of the wrong kind.
 */
#include "channel/credential_request_reader.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::channel {
namespace {

using commands::CreateCredentialRequest;

// Keys map exactly, so a capitalised key, an unknown one or an empty one names no field. The
// expecting text is the tail of every wrong-kind refusal below.
TEST(RequestFields, KeysMapExactlyAndCaseSensitively) {
    EXPECT_EQ(create_credential_request_field("service"), CreateCredentialRequestField::service);
    EXPECT_EQ(create_credential_request_field("collection"), CreateCredentialRequestField::collection);
    EXPECT_EQ(create_credential_request_field("Service"), std::nullopt);
    EXPECT_EQ(create_credential_request_field("favorite"), std::nullopt);
    EXPECT_EQ(create_credential_request_field(""), std::nullopt);
    EXPECT_EQ(create_credential_request_expecting(), "struct CreateCredentialRequest");
}

// Fixes the three required texts at s, u and p. The optional ones follow in the array form's
// order: url, notes, collection.
CreateCredentialRequest make(std::optional<std::string> url, std::optional<std::string> notes,
                             std::optional<std::string> collection) {
    return {"s", "u", "p", std::move(url), std::move(notes), std::move(collection)};
}

// `name` labels the generated test. `expected` holds either the whole record or the refusal text.
struct ReadCase {
    const char* name;
    std::string json_text;
    std::expected<CreateCredentialRequest, std::string> expected;
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class RequestReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RequestReading, GivesTheRecordOrTheFirstMessage) {
    const auto& param = GetParam();
    EXPECT_EQ(read_create_credential_request(Json::parse(param.json_text)), param.expected);
}

// Wraps a message as the error side of std::expected, so it compares directly with the reader's
// result.
std::unexpected<std::string> refused(std::string message) {
    return std::unexpected(std::move(message));
}

// Every key is read in text order, so a wrong-kind value is reported before any missing field.
// Only after that are service, username and password checked for presence, in that order. Null
// leaves an optional field absent but counts as the wrong kind for a required one.
INSTANTIATE_TEST_SUITE_P(
    ObjectForm, RequestReading,
    ::testing::Values(
        ReadCase{"required_only", R"({"service":"s","username":"u","password":"p"})",
                 make(std::nullopt, std::nullopt, std::nullopt)},
        ReadCase{"all_six",
                 R"({"service":"s","username":"u","password":"p","url":"w","notes":"n","collection":"c"})",
                 make("w", "n", "c")},
        ReadCase{"nulls_are_absent",
                 R"({"service":"s","username":"u","password":"p","url":null,"notes":null,"collection":null})",
                 make(std::nullopt, std::nullopt, std::nullopt)},
        ReadCase{"empty_texts_stay",
                 R"({"service":"s","username":"u","password":"p","url":"","notes":"","collection":""})",
                 make("", "", "")},
        ReadCase{"texts_untrimmed", R"({"service":" s ","username":"u","password":"p"})",
                 CreateCredentialRequest{" s ", "u", "p", std::nullopt, std::nullopt, std::nullopt}},
        ReadCase{"key_order_free", R"({"password":"p","url":"w","username":"u","service":"s"})",
                 make("w", std::nullopt, std::nullopt)},
        ReadCase{"unknown_keys_skipped_whatever_value",
                 R"({"id":{"x":1},"favorite":true,"service":"s","Service":5,"username":"u","password":"p"})",
                 make(std::nullopt, std::nullopt, std::nullopt)},
        ReadCase{"empty_object", "{}", refused("missing field `service`")},
        ReadCase{"service_in_other_case_is_missing", R"({"Service":"s","username":"u","password":"p"})",
                 refused("missing field `service`")},
        ReadCase{"username_before_password", R"({"service":"s"})", refused("missing field `username`")},
        ReadCase{"password_missing", R"({"service":"s","username":"u"})",
                 refused("missing field `password`")},
        ReadCase{"wrong_kind_before_missing_field", R"({"url":5})",
                 refused("invalid type: integer `5`, expected a string")},
        ReadCase{"null_required_field", R"({"service":null,"username":"u","password":"p"})",
                 refused("invalid type: null, expected a string")},
        ReadCase{"first_bad_key_wins", R"({"service":true,"username":[],"password":"p"})",
                 refused("invalid type: boolean `true`, expected a string")},
        ReadCase{"optional_field_wrong_kind", R"({"service":"s","username":"u","password":"p","notes":{}})",
                 refused("invalid type: map, expected a string")},
        ReadCase{"float_field", R"({"service":"s","username":"u","password":2.5})",
                 refused("invalid type: floating point `2.5`, expected a string")},
        ReadCase{"array_field", R"({"service":"s","username":"u","password":"p","collection":["a"]})",
                 refused("invalid type: sequence, expected a string")}));

// The array form needs exactly six values in field order. Types are checked position by position
// first, so ["s",5] reports the integer, not the short length. Past six, the extra values are not
// read, but the length refusal gives the full count, such as 8.
INSTANTIATE_TEST_SUITE_P(
    ArrayForm, RequestReading,
    ::testing::Values(
        ReadCase{"six_with_nulls", R"(["s","u","p",null,null,null])",
                 make(std::nullopt, std::nullopt, std::nullopt)},
        ReadCase{"six_values", R"(["s","u","p","w","","c"])", make("w", "", "c")},
        ReadCase{"empty", "[]",
                 refused("invalid length 0, expected struct CreateCredentialRequest with 6 elements")},
        ReadCase{"one", R"(["s"])",
                 refused("invalid length 1, expected struct CreateCredentialRequest with 6 elements")},
        ReadCase{"three", R"(["s","u","p"])",
                 refused("invalid length 3, expected struct CreateCredentialRequest with 6 elements")},
        ReadCase{"five", R"(["s","u","p",null,null])",
                 refused("invalid length 5, expected struct CreateCredentialRequest with 6 elements")},
        ReadCase{"seven", R"(["s","u","p",null,null,null,"extra"])",
                 refused("invalid length 7, expected fewer elements in array")},
        ReadCase{"extra_values_not_looked_at", R"(["s","u","p",null,null,null,5,{}])",
                 refused("invalid length 8, expected fewer elements in array")},
        ReadCase{"wrong_kind_before_short_length", R"(["s",5])",
                 refused("invalid type: integer `5`, expected a string")},
        ReadCase{"wrong_kind_before_long_length", R"(["s",5,"p",null,null,null,null])",
                 refused("invalid type: integer `5`, expected a string")},
        ReadCase{"sixth_checked_before_too_many", R"(["s","u","p",null,null,7,8])",
                 refused("invalid type: integer `7`, expected a string")},
        ReadCase{"null_required_position", R"([null,"u","p",null,null,null])",
                 refused("invalid type: null, expected a string")}));

// Any value that is neither an object nor an array is refused, naming its kind and ending with the
// struct's expecting text.
INSTANTIATE_TEST_SUITE_P(
    OtherValues, RequestReading,
    ::testing::Values(
        ReadCase{"null", "null", refused("invalid type: null, expected struct CreateCredentialRequest")},
        ReadCase{"integer", "5",
                 refused("invalid type: integer `5`, expected struct CreateCredentialRequest")},
        ReadCase{"string", R"("x")",
                 refused(R"(invalid type: string "x", expected struct CreateCredentialRequest)")},
        ReadCase{"flag", "false",
                 refused("invalid type: boolean `false`, expected struct CreateCredentialRequest")},
        ReadCase{"float", "1.0",
                 refused("invalid type: floating point `1.0`, expected struct CreateCredentialRequest")}));

// A duplicate is reported even when the repeated value has the wrong kind, as when service is
// given 5. The key is therefore checked before its value.
TEST(RequestReading, AKnownKeyMetTwiceIsADuplicate) {
    // Parsed messages never hold a key twice, but the reading must still refuse one given to it.
    Json object = Json::parse(R"({"service":"s","url":"a","username":"u","password":"p"})");
    // Appending to the object's own storage adds a second `url` after the others, which parsing
    // would have merged into one.
    object.get_ref<Json::object_t&>().push_back({"url", "b"});
    EXPECT_EQ(visit_create_credential_request_map(object), refused("duplicate field `url`"));

    Json twice_service = Json::parse(R"({"service":"s"})");
    twice_service.get_ref<Json::object_t&>().push_back({"service", 5});
    EXPECT_EQ(visit_create_credential_request_map(twice_service), refused("duplicate field `service`"));
}

TEST(RequestReading, EachFormRefusesTheOtherKindsInsteadOfThrowing) {
    // Both readers are public; handed a value of another kind they refuse it as the reader of `req`
    // refuses a value that is neither form, and never throw.
    const std::string tail = ", expected struct CreateCredentialRequest";
    // Each visitor names the kind it was handed, here a sequence, with the same tail as the
    // top-level reader.
    EXPECT_EQ(visit_create_credential_request_map(Json::parse(R"(["s","u","p",null,null,null])")),
              refused("invalid type: sequence" + tail));
    EXPECT_EQ(visit_create_credential_request_map(Json(5)), refused("invalid type: integer `5`" + tail));
    EXPECT_EQ(visit_create_credential_request_map(Json(nullptr)), refused("invalid type: null" + tail));
    EXPECT_EQ(visit_create_credential_request_seq(Json::parse(R"({"service":"s"})")),
              refused("invalid type: map" + tail));
    // A string is quoted in the message rather than set in backticks, as the top-level reader
    // does.
    EXPECT_EQ(visit_create_credential_request_seq(Json("texto")),
              refused(R"(invalid type: string "texto")" + tail));
    EXPECT_EQ(visit_create_credential_request_seq(Json(nullptr)), refused("invalid type: null" + tail));
    EXPECT_EQ(visit_create_credential_request_seq(Json(true)),
              refused("invalid type: boolean `true`" + tail));
}

} // namespace
} // namespace brindlex::channel
