/*
 * Reads a CreateCredentialRequest out of a JSON value, either an object keyed by field name or an
 * array holding the fields in field_names order. Both paths feed each value through take_value
 * into a Draft that records which fields were met: service, username and password must be strings,
 * while url, notes and collection take a string or null. The object path skips unknown keys and
 * refuses a repeated or missing field, and the array path needs exactly six elements. Refusals
 * come back as message text.
 */
#include "channel/credential_request_reader.hpp"

#include "channel/value_description.hpp"

#include <array>
#include <fmt/format.h>

namespace brindlex::channel {

using commands::CreateCredentialRequest;

namespace {

using Field = CreateCredentialRequestField;

// Position i names the Field whose value is i: field_name and create_credential_request_field
// convert by that index, and the array reading takes its elements in this order.
constexpr std::array<std::string_view, 6> field_names = {"service", "username", "password",
                                                         "url",     "notes",    "collection"};

std::string_view field_name(Field field) {
    return field_names[static_cast<std::size_t>(field)];
}

bool is_required(Field field) {
    return field == Field::service || field == Field::username || field == Field::password;
}

std::string not_a_string(const Json& value) {
    return invalid_type(value, "a string");
}

// Partly read record: which fields have been met, and their values.
struct Draft {
    // Indexed like field_names; a field counts as met once take_value has accepted it, even when
    // its value was null.
    std::array<bool, 6> set{};
    CreateCredentialRequest record;
};

// Applies one value to its field by the field's rule; returns the refusal when the value does not fit.
std::optional<std::string> take_value(Draft& draft, Field field, const Json& value) {
    if (is_required(field)) {
        if (!value.is_string()) {
            return not_a_string(value);
        }
        const auto& text = value.get_ref<const std::string&>();
        switch (field) {
        case Field::service:
            draft.record.service = text;
            break;
        case Field::username:
            draft.record.username = text;
            break;
        // Only password is left here, since is_required admits just these three fields.
        default:
            draft.record.password = text;
            break;
        }
    } else {
        // An optional field takes a string or null; null leaves it empty but still marks the field
        // met, so a second null under the same key counts as a duplicate.
        std::optional<std::string> text;
        if (value.is_string()) {
            text = value.get_ref<const std::string&>();
        } else if (!value.is_null()) {
            return not_a_string(value);
        }
        switch (field) {
        case Field::url:
            draft.record.url = std::move(text);
            break;
        case Field::notes:
            draft.record.notes = std::move(text);
            break;
        default:
            draft.record.collection = std::move(text);
            break;
        }
    }
    draft.set[static_cast<std::size_t>(field)] = true;
    return std::nullopt;
}

std::string too_short(std::size_t length) {
    return fmt::format("invalid length {}, expected {} with 6 elements", length,
                       create_credential_request_expecting());
}

std::string not_a_request(const Json& value) {
    return invalid_type(value, create_credential_request_expecting());
}

} // namespace

std::optional<CreateCredentialRequestField> create_credential_request_field(std::string_view key) {
    for (std::size_t i = 0; i < field_names.size(); ++i) {
        if (field_names[i] == key) {
            return static_cast<Field>(i);
        }
    }
    return std::nullopt;
}

std::string_view create_credential_request_expecting() {
    return "struct CreateCredentialRequest";
}

std::expected<CreateCredentialRequest, std::string> visit_create_credential_request_map(const Json& object) {
    if (!object.is_object()) {
        return std::unexpected(not_a_request(object));
    }
    Draft draft;
    // Walk the stored entries themselves: the reading must see every entry in its order, even one
    // whose key repeats an earlier one.
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
        const auto field = create_credential_request_field(key);
        // Keys that name no field are passed over without a refusal.
        if (!field) {
            continue;
        }
        if (draft.set[static_cast<std::size_t>(*field)]) {
            return std::unexpected(fmt::format("duplicate field `{}`", field_name(*field)));
        }
        if (auto refusal = take_value(draft, *field, value)) {
            return std::unexpected(std::move(*refusal));
        }
    }
    // Checked only after every entry, so a wrongly typed value is refused before a missing field
    // is noticed.
    for (const Field required : {Field::service, Field::username, Field::password}) {
        if (!draft.set[static_cast<std::size_t>(required)]) {
            return std::unexpected(fmt::format("missing field `{}`", field_name(required)));
        }
    }
    return std::move(draft.record);
}

std::expected<CreateCredentialRequest, std::string> visit_create_credential_request_seq(const Json& array) {
    if (!array.is_array()) {
        return std::unexpected(not_a_request(array));
    }
    const std::size_t length = array.size();
    // An empty array gets its own refusal, because the loop reads element 0 before it looks at the
    // length.
    if (length == 0) {
        return std::unexpected(too_short(0));
    }
    Draft draft;
    for (std::size_t position = 0; position < field_names.size(); ++position) {
        if (auto refusal = take_value(draft, static_cast<Field>(position), array[position])) {
            return std::unexpected(std::move(*refusal));
        }
        // Each position is read before this check, so a short array reports a wrongly typed last
        // element first; ["a","b","c"] reads three strings, then fails at position 2 with "invalid
        // length 3, expected struct CreateCredentialRequest with 6 elements". Only exactly six
        // elements get through.
        if (position + 1 < field_names.size() && length == position + 1) {
            return std::unexpected(too_short(length));
        }
    }
    // Extra elements are refused only after all six fields have read well.
    if (length > field_names.size()) {
        return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", length));
    }
    return std::move(draft.record);
}

std::expected<CreateCredentialRequest, std::string> read_create_credential_request(const Json& value) {
    if (value.is_object()) {
        return visit_create_credential_request_map(value);
    }
    if (value.is_array()) {
        return visit_create_credential_request_seq(value);
    }
    return std::unexpected(not_a_request(value));
}

} // namespace brindlex::channel
