// The small commands on the state itself: vault presence, session status, keep-alive, the session's
// list, and sign-out.

#include "base/clock.hpp"
#include "commands/commands.hpp"
#include "commands/credential_list.hpp"
#include "commands/errors.hpp"
#include "commands/session_locks.hpp"
#include "database/operations.hpp"

namespace brindlex::commands {

CommandResult<bool> cmd_has_vault(AppState& state) {
    auto db = state.db->lock();
    // Any failure of the read (no row, a row that cannot be read, the engine) answers false.
    return database::load_master_config(*db).has_value();
}

CommandResult<bool> cmd_get_session_status(AppState& state) {
    auto session = state.session->lock();
    return session->unlocked;
}

CommandResult<std::nullptr_t> cmd_keep_alive(AppState& state) {
    auto session = state.session->lock();
    session->last_activity = base::now_unix_seconds();
    return nullptr;
}

CommandResult<LentCredentials> cmd_get_credentials(AppState& state) {
    auto open = lock_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    return LentCredentials(std::move(*open));
}

CommandResult<std::nullptr_t> cmd_logout(AppState& state) {
    auto session = state.session->lock();
    session->vault_key.wipe();
    release_credentials(session->credential_cache);
    session->unlocked = false;
    session->login_time = 0;
    session->last_activity = 0;
    return nullptr;
}

} // namespace brindlex::commands
