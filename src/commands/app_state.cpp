#include "commands/app_state.hpp"

#include "base/clock.hpp"

namespace brindlex::commands {

AppState new_app_state(database::Database db) {
    return AppState{
        std::make_shared<Guarded<database::Database>>(std::move(db)),
        std::make_shared<Guarded<SessionState>>(SessionState{}),
    };
}

void hold_vault_key(SessionState& session, crypto::VaultKey key) {
    session.vault_key = std::move(key);
}

crypto::VaultKey copy_held_key(AppState& state) {
    auto session = state.session->lock();
    return session->vault_key.copy();
}

void open_session(SessionState& session) {
    const std::int64_t now = base::now_unix_seconds();
    session.unlocked = true;
    session.login_time = now;
    session.last_activity = now;
}

} // namespace brindlex::commands
