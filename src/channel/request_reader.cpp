#include "channel/request_reader.hpp"

#include "channel/json_text.hpp"
#include "channel/value_description.hpp"

#include <utility>

namespace brindlex::channel {
namespace {

[[nodiscard]] std::expected<std::uint64_t, std::string> read_function_id(const Json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.is_number_integer()) { // a negative integer
        return std::unexpected(invalid_value(value, "a non-negative integer"));
    }
    return std::unexpected(invalid_type(value, "a non-negative integer"));
}

std::unexpected<RequestError> refused(std::string text, std::string_view reason) {
    return std::unexpected(RequestError{std::move(text), reason});
}

} // namespace

std::expected<WireRequest, RequestError> read_request(std::string_view text) {
    auto parsed = read_json(text);
    if (!parsed) {
        return refused(std::move(parsed.error()), "its text is not JSON");
    }
    if (!parsed->is_object()) {
        return refused(invalid_type(*parsed, "a map"), "it is not a JSON object");
    }

    WireRequest request;
    bool has_cmd = false;
    bool has_callback = false;
    bool has_error = false;
    // The reader left every key once, so the arguments can be appended without the map's search.
    Json::object_t& args = request.args.get_ref<Json::object_t&>();
    for (auto& [key, value] : parsed->get_ref<Json::object_t&>()) {
        if (key == "cmd") {
            if (!value.is_string()) {
                return refused(invalid_type(value, "a string"), "its `cmd` is not a string");
            }
            request.cmd = std::move(value.get_ref<std::string&>());
            has_cmd = true;
        } else if (key == "callback" || key == "error") {
            auto id = read_function_id(value);
            if (!id) {
                return refused(std::move(id.error()), key == "callback"
                                                          ? "its `callback` is not a non-negative integer"
                                                          : "its `error` is not a non-negative integer");
            }
            (key == "callback" ? request.callback : request.error) = *id;
            (key == "callback" ? has_callback : has_error) = true;
        } else if (key == token_key) {
            if (!value.is_string()) {
                return refused(invalid_type(value, "a string"), "its channel token is not a string");
            }
            request.token = std::move(value.get_ref<std::string&>());
        } else if (key == module_key) {
            request.module = std::move(value);
        } else {
            args.emplace_back(key, std::move(value));
        }
    }
    if (!has_cmd) {
        return refused("missing field `cmd`", "it has no `cmd`");
    }
    if (!has_callback) {
        return refused("missing field `callback`", "it has no `callback`");
    }
    if (!has_error) {
        return refused("missing field `error`", "it has no `error`");
    }
    return request;
}

} // namespace brindlex::channel
