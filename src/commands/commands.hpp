#pragma once

// The twenty command bodies. Each takes its page arguments in routing order, then the AppState, and
// returns its value or exactly one error text (never ends the process). Values and texts are plain
// C++ types: the channel writes the reply's JSON from them (std::nullptr_t as JSON null, records in
// their JSON forms).

#include "commands/app_state.hpp"
#include "commands/records.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace brindlex::commands {

template <class T> using CommandResult = std::expected<T, std::string>;

// Session and state.
[[nodiscard]] CommandResult<bool> cmd_has_vault(AppState& state);
[[nodiscard]] CommandResult<bool> cmd_get_session_status(AppState& state);
[[nodiscard]] CommandResult<std::nullptr_t> cmd_keep_alive(AppState& state);
// The session's list, lent with the session mutex held as sign-in lends it (no copy is made).
[[nodiscard]] CommandResult<LentCredentials> cmd_get_credentials(AppState& state);
[[nodiscard]] CommandResult<std::nullptr_t> cmd_logout(AppState& state);

// Vault creation and the set-up code check. The first returns the key URI.
[[nodiscard]] CommandResult<std::string> cmd_initialize_vault(std::string master_password, AppState& state);
[[nodiscard]] CommandResult<bool> cmd_verify_otp_setup(std::string code, AppState& state);

// Sign-in.
[[nodiscard]] CommandResult<bool> cmd_login(std::string master_password, AppState& state);
// The opened list is lent with both mutexes held rather than copied: the page's reply is written from
// it, and the mutexes are released when the lent list is dropped.
[[nodiscard]] CommandResult<LentCredentials> cmd_verify_login_otp(std::string code, AppState& state);

// Search over the session's list (service names only).
[[nodiscard]] CommandResult<std::vector<CredentialPlaintext>> cmd_search_credentials(std::string query,
                                                                                     AppState& state);

// Credentials.
[[nodiscard]] CommandResult<CredentialPlaintext> cmd_add_credential(CreateCredentialRequest req,
                                                                    AppState& state);
[[nodiscard]] CommandResult<CredentialPlaintext>
cmd_update_credential(std::int64_t id, CreateCredentialRequest req, AppState& state);
[[nodiscard]] CommandResult<std::nullptr_t> cmd_delete_credential(std::int64_t id, AppState& state);
[[nodiscard]] CommandResult<bool> cmd_toggle_favorite(std::int64_t id, AppState& state);
[[nodiscard]] CommandResult<std::nullptr_t>
cmd_assign_collection(std::int64_t id, std::optional<std::string> collection, AppState& state);

// Collections.
[[nodiscard]] CommandResult<std::vector<CollectionCount>> cmd_get_collections(AppState& state);
[[nodiscard]] CommandResult<std::vector<Collection>> cmd_get_all_collections(AppState& state);
[[nodiscard]] CommandResult<std::int64_t> cmd_create_collection(std::string name, std::string color,
                                                                AppState& state);
[[nodiscard]] CommandResult<std::nullptr_t> cmd_rename_collection(std::int64_t id, std::string new_name,
                                                                  AppState& state);
[[nodiscard]] CommandResult<std::nullptr_t> cmd_delete_collection(std::int64_t id, AppState& state);

} // namespace brindlex::commands
