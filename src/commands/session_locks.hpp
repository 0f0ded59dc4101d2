#pragma once

// The prelude of every command that works on the open session: take its mutexes, then refuse with
// the session-closed error when the session is not open.

#include "commands/app_state.hpp"
#include "commands/errors.hpp"

#include <expected>

namespace brindlex::commands {

// For the commands that read the session alone: only the session mutex, the database left free.
[[nodiscard]] std::expected<Guarded<SessionState>::Guard, CommandError> lock_session_if_open(AppState& state);

// For the commands that also use the database: the database mutex, then the session mutex.
[[nodiscard]] std::expected<SessionLocks, CommandError> lock_db_and_session_if_open(AppState& state);

} // namespace brindlex::commands
