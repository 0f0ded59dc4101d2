#include "dispatch/routing.hpp"

#include "channel/decoders.hpp"
#include "channel/replies.hpp"
#include "commands/commands.hpp"
#include "crypto/password_gen.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace brindlex::dispatch {
namespace {

using channel::CommandRequest;
using channel::Outcome;
using commands::AppState;

constexpr std::size_t generated_password_length = 32;

// The body's result as the reply function takes it: its error text becomes the error value.
template <class T> [[nodiscard]] Outcome<T> outcome_of(commands::CommandResult<T> result) {
    if (!result) {
        return std::unexpected(channel::error_reply_value(std::move(result.error())));
    }
    return std::move(*result);
}

[[nodiscard]] Outcome<void> outcome_of(commands::CommandResult<std::nullptr_t> result) {
    if (!result) {
        return std::unexpected(channel::error_reply_value(std::move(result.error())));
    }
    return {};
}

// An argument key as a template argument, so that a row's keys stand in its type.
template <std::size_t N> struct Key {
    char text[N];
    constexpr Key(const char (&literal)[N]) { std::copy_n(literal, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// One argument of a row: its key and its decoder.
template <Key K, auto Decoder> struct Arg {
    static auto decode(const CommandRequest& request) { return Decoder(request.cmd, K.view(), request); }
    using Value = typename decltype(decode(std::declval<const CommandRequest&>()))::value_type;
};

template <Key K> using Text = Arg<K, &channel::string_arg>;
template <Key K> using OptionalText = Arg<K, &channel::optional_string_arg>;
template <Key K> using Id = Arg<K, &channel::i64_arg>;
template <Key K> using Credential = Arg<K, &channel::create_credential_request_arg>;

// Decodes one argument into `slot`. A failure is answered at once and stops the row.
template <class A> bool decode_into(CommandRequest& request, std::optional<typename A::Value>& slot) {
    auto decoded = A::decode(request);
    if (!decoded) {
        channel::send_error_reply(std::move(request.reply), std::move(decoded.error()));
        return false;
    }
    slot.emplace(std::move(*decoded));
    return true;
}

// The registered AppState, taken after every argument has decoded. When none is registered the
// request is answered with the state error and null is returned.
std::shared_ptr<AppState> managed_state(CommandRequest& request) {
    std::shared_ptr<AppState> state = request.state ? request.state->try_get<AppState>() : nullptr;
    if (!state) {
        channel::reject(std::move(request.reply), state_not_managed_text(request.cmd));
    }
    return state;
}

template <class... Args> using DecodedValues = std::tuple<std::optional<typename Args::Value>...>;

// Decodes the arguments in row order; && stops at the first failure, so later ones are not decoded.
template <class... Args, std::size_t... I>
bool decode_in_order(CommandRequest& request, DecodedValues<Args...>& values, std::index_sequence<I...>) {
    return (decode_into<Args>(request, std::get<I>(values)) && ...);
}

// One row: decodes its arguments (the first failure is the whole reply), then takes the state, runs
// the body with the values moved in and the state last, and answers through the row's reply function.
template <auto Body, auto Reply, class... Args> void route(CommandRequest& request) {
    DecodedValues<Args...> values;
    if (!decode_in_order<Args...>(request, values, std::index_sequence_for<Args...>{})) {
        return;
    }
    const auto state = managed_state(request);
    if (!state) {
        return;
    }
    std::apply(
        [&](auto&... value) {
            Reply(std::move(request.reply), outcome_of(Body(std::move(*value)..., *state)));
        },
        values);
}

// Answered here: no arguments, no state, no error path.
void generate_password(CommandRequest& request) {
    channel::reply_text(std::move(request.reply), crypto::generate_password(generated_password_length));
}

// Ordered by name length so that matching can pick the rows of one length first.
//
// To add a command: write its body in commands/ as `CommandResult<T> cmd_x(args..., AppState&)`, then
// add one row here among the rows of its name's length (the static_assert below refuses any other
// place, and shortest_name/longest_name follow the table's ends), as
//   {"cmd_x", &route<&commands::cmd_x, &channel::reply_..., Text<"key">, Id<"id">, ...>},
// listing the page's argument keys in the body's parameter order with their decoders (Text,
// OptionalText, Id, Credential above); the reply function turns T into the page's value. Then raise
// the table's size and the command counts of tests/dispatch (names_test, routing_property_test).
constexpr std::array<Route, 21> table{{
    {"cmd_login", &route<&commands::cmd_login, &channel::reply_flag, Text<"masterPassword">>},
    {"cmd_logout", &route<&commands::cmd_logout, &channel::reply_null>},
    {"cmd_has_vault", &route<&commands::cmd_has_vault, &channel::reply_flag>},
    {"cmd_keep_alive", &route<&commands::cmd_keep_alive, &channel::reply_null>},
    {"cmd_add_credential",
     &route<&commands::cmd_add_credential, &channel::reply_credential, Credential<"req">>},
    {"cmd_get_credentials", &route<&commands::cmd_get_credentials, &channel::reply_lent_credentials>},
    {"cmd_toggle_favorite", &route<&commands::cmd_toggle_favorite, &channel::reply_flag, Id<"id">>},
    {"cmd_get_collections", &route<&commands::cmd_get_collections, &channel::reply_collection_counts>},
    {"cmd_initialize_vault",
     &route<&commands::cmd_initialize_vault, &channel::reply_text, Text<"masterPassword">>},
    {"cmd_verify_otp_setup", &route<&commands::cmd_verify_otp_setup, &channel::reply_flag, Text<"code">>},
    {"cmd_verify_login_otp",
     &route<&commands::cmd_verify_login_otp, &channel::reply_lent_credentials, Text<"code">>},
    {"cmd_update_credential",
     &route<&commands::cmd_update_credential, &channel::reply_credential, Id<"id">, Credential<"req">>},
    {"cmd_delete_credential", &route<&commands::cmd_delete_credential, &channel::reply_null, Id<"id">>},
    {"cmd_generate_password", &generate_password},
    {"cmd_assign_collection",
     &route<&commands::cmd_assign_collection, &channel::reply_null, Id<"id">, OptionalText<"collection">>},
    {"cmd_create_collection",
     &route<&commands::cmd_create_collection, &channel::reply_id, Text<"name">, Text<"color">>},
    {"cmd_rename_collection",
     &route<&commands::cmd_rename_collection, &channel::reply_null, Id<"id">, Text<"newName">>},
    {"cmd_delete_collection", &route<&commands::cmd_delete_collection, &channel::reply_null, Id<"id">>},
    {"cmd_search_credentials",
     &route<&commands::cmd_search_credentials, &channel::reply_credentials, Text<"query">>},
    {"cmd_get_session_status", &route<&commands::cmd_get_session_status, &channel::reply_flag>},
    {"cmd_get_all_collections", &route<&commands::cmd_get_all_collections, &channel::reply_collections>},
}};

constexpr std::size_t shortest_name = 9;
constexpr std::size_t longest_name = 23;

static_assert(std::ranges::is_sorted(table, {}, [](const Route& row) { return row.name.size(); }));
static_assert(table.front().name.size() == shortest_name && table.back().name.size() == longest_name);

// For each name length, the first row of that length and the row after the last one.
struct Bucket {
    std::size_t begin = 0;
    std::size_t end = 0;
};

constexpr std::array<Bucket, longest_name + 1> buckets = [] {
    std::array<Bucket, longest_name + 1> result{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        Bucket& bucket = result[table[i].name.size()];
        if (bucket.begin == bucket.end) {
            bucket.begin = i;
        }
        bucket.end = i + 1;
    }
    return result;
}();

} // namespace

const Route* find_route(std::string_view name) {
    if (name.size() < shortest_name || name.size() > longest_name) {
        return nullptr;
    }
    const Bucket& bucket = buckets[name.size()];
    for (std::size_t i = bucket.begin; i < bucket.end; ++i) {
        if (table[i].name == name) {
            return &table[i];
        }
    }
    return nullptr;
}

std::string state_not_managed_text(std::string_view command) {
    return fmt::format(
        "state not managed for field `state` on command `{}`. You must call `.manage()` before "
        "using this command",
        command);
}

} // namespace brindlex::dispatch
