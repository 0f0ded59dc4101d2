#include "commands/open_session.hpp"

#include <utility>

namespace brindlex::commands {

std::expected<Guarded<SessionState>::Guard, CommandError> lock_open_session(AppState& state) {
    auto session = state.session->lock();
    if (!session->unlocked) {
        return std::unexpected(CommandError::session_closed());
    }
    return session;
}

std::expected<OpenSession, CommandError> lock_db_and_open_session(AppState& state) {
    auto db = state.db->lock();
    auto session = lock_open_session(state);
    if (!session) {
        return std::unexpected(std::move(session.error()));
    }
    return OpenSession{std::move(db), std::move(*session)};
}

} // namespace brindlex::commands
