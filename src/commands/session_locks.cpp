#include "commands/session_locks.hpp"

#include <utility>

namespace brindlex::commands {

std::expected<Guarded<SessionState>::Guard, CommandError> lock_session_if_open(AppState& state) {
    auto session = state.session->lock();
    if (!session->unlocked) {
        return std::unexpected(CommandError::session_closed());
    }
    return session;
}

std::expected<SessionLocks, CommandError> lock_db_and_session_if_open(AppState& state) {
    auto db = state.db->lock();
    auto session = lock_session_if_open(state);
    if (!session) {
        return std::unexpected(std::move(session.error()));
    }
    return SessionLocks{std::move(db), std::move(*session)};
}

} // namespace brindlex::commands
