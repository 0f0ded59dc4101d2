#include "channel/decoders.hpp"

#include "channel/credential_request_reader.hpp"
#include "channel/value_description.hpp"

#include <fmt/format.h>
#include <limits>

namespace brindlex::channel {
namespace {

std::string unnamed_argument(std::string_view command) {
    return fmt::format("command {} has an argument with no name with a non-optional value", command);
}

std::string missing_key(std::string_view command, std::string_view key) {
    return fmt::format("command {} missing required key {}", command, key);
}

// The value under `key` in the argument object, or null when there is none.
const Json* find_argument(const CommandRequest& request, std::string_view key) {
    if (!request.args.is_object()) {
        return nullptr;
    }
    for (const auto& [name, value] : request.args.get_ref<const Json::object_t&>()) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace

ErrorValue argument_error(std::string_view command, std::string_view key, std::string_view message) {
    return ErrorValue(fmt::format("invalid args `{}` for command `{}`: {}", key, command, message));
}

std::expected<std::string, std::string> lookup_string_arg(std::string_view command, std::string_view key,
                                                          const CommandRequest& request) {
    if (key.empty()) {
        return std::unexpected(unnamed_argument(command));
    }
    const Json* value = find_argument(request, key);
    if (value == nullptr) {
        return std::unexpected(missing_key(command, key));
    }
    if (!value->is_string()) {
        return std::unexpected(invalid_type(*value, "a string"));
    }
    return value->get_ref<const std::string&>();
}

std::expected<std::string, ErrorValue> string_arg(std::string_view command, std::string_view key,
                                                  const CommandRequest& request) {
    auto text = lookup_string_arg(command, key, request);
    if (!text) {
        return std::unexpected(argument_error(command, key, text.error()));
    }
    return std::move(*text);
}

std::expected<std::optional<std::string>, ErrorValue>
optional_string_arg(std::string_view command, std::string_view key, const CommandRequest& request) {
    const Json* value = find_argument(request, key);
    if (value == nullptr || value->is_null()) {
        return std::optional<std::string>();
    }
    if (!value->is_string()) {
        return std::unexpected(argument_error(command, key, invalid_type(*value, "a string")));
    }
    return std::optional<std::string>(value->get_ref<const std::string&>());
}

std::expected<std::int64_t, ErrorValue> i64_arg(std::string_view command, std::string_view key,
                                                const CommandRequest& request) {
    if (key.empty()) {
        return std::unexpected(argument_error(command, key, unnamed_argument(command)));
    }
    const Json* value = find_argument(request, key);
    if (value == nullptr) {
        return std::unexpected(argument_error(command, key, missing_key(command, key)));
    }
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(number);
        }
        return std::unexpected(argument_error(command, key, invalid_value(*value, "i64")));
    }
    return std::unexpected(argument_error(command, key, invalid_type(*value, "i64")));
}

std::expected<commands::CreateCredentialRequest, ErrorValue>
create_credential_request_arg(std::string_view command, std::string_view key, const CommandRequest& request) {
    if (key.empty()) {
        return std::unexpected(argument_error(command, key, unnamed_argument(command)));
    }
    const Json* value = find_argument(request, key);
    if (value == nullptr) {
        return std::unexpected(argument_error(command, key, missing_key(command, key)));
    }
    auto read = read_create_credential_request(*value);
    if (!read) {
        return std::unexpected(argument_error(command, key, read.error()));
    }
    return std::move(*read);
}

} // namespace brindlex::channel
