#pragma once

#include "commands/records.hpp"
#include "crypto/vault_key.hpp"
#include "database/database.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace brindlex::commands {

// A value reachable only while its mutex is held. The mutex has no poisoned state: taking it never
// fails, whatever an earlier holder did.
template <class T> class Guarded {
public:
    // Access for as long as the guard lives; destroying it releases the mutex. Guards taken one
    // after another in a scope are released in reverse, which keeps the db-then-session order.
    class Guard {
    public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) noexcept = default;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        friend class Guarded;
        Guard(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
        std::unique_lock<std::mutex> lock_;
        T* value_;
    };

    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    Guard lock() { return Guard(mutex_, value_); }

private:
    std::mutex mutex_;
    T value_;
};

// The signed-in session. Three states: empty (no key, not open), key held (a derived key, not
// open) and open (`unlocked`). It never keeps the master password.
struct SessionState {
    // The decrypted credentials of the open session, kept in step with the database.
    std::vector<CredentialPlaintext> credential_cache;
    // All zero while no key is held; wipes itself when destroyed.
    crypto::VaultKey vault_key;
    std::int64_t login_time = 0;
    std::int64_t last_activity = 0;
    bool unlocked = false;
};

// The one state object of the process: the open vault and the session, each behind its own mutex
// and shared by every copy of the AppState. Commands take `db` before `session`, always.
struct AppState {
    std::shared_ptr<Guarded<database::Database>> db;
    std::shared_ptr<Guarded<SessionState>> session;
};

// Both mutexes, taken db first, of a session found open. Declared in locking order: destruction
// releases the session first, then the database.
struct SessionLocks {
    Guarded<database::Database>::Guard db;
    Guarded<SessionState>::Guard session;
};

// The session's credential list lent out with the mutexes its command took still held (both, or the
// session's alone), so that a reply can be written from the list as it stands instead of from a copy.
class LentCredentials {
public:
    explicit LentCredentials(SessionLocks locks)
        : db_(std::move(locks.db)), session_(std::move(locks.session)) {}
    explicit LentCredentials(Guarded<SessionState>::Guard session) : session_(std::move(session)) {}

    const std::vector<CredentialPlaintext>& list() const { return session_->credential_cache; }

private:
    // In locking order: destruction releases the session first, then the database (when held).
    std::optional<Guarded<database::Database>::Guard> db_;
    Guarded<SessionState>::Guard session_;
};

// Takes over the opened database and pairs it with an empty session.
AppState new_app_state(database::Database db);

// Stores a derived key in the locked session without opening it; the key given is left wiped.
void hold_vault_key(SessionState& session, crypto::VaultKey key);

// Takes the session mutex, copies the key the session holds (all zero when none), releases the mutex.
crypto::VaultKey copy_held_key(AppState& state);

// Opens the locked session: `unlocked`, and both times set to one clock reading.
void open_session(SessionState& session);

} // namespace brindlex::commands
