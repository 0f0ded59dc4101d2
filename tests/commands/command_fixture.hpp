#pragma once

// Vaults for the command tests. Most tests use a vault seeded under a random key
// (support/seeded_vault.hpp): no key derivation, only the master-password verifier is a dummy. Tests
// of the password steps use a vault made once per test process by the real creation and copied into
// each test's folder.

#include "commands/app_state.hpp"
#include "commands/commands.hpp"
#include "crypto/vault_key.hpp"
#include "database/rows.hpp"
#include "support/exec_sql.hpp"
#include "support/fixed_clock.hpp"
#include "support/otp_codes.hpp"
#include "support/seeded_vault.hpp"
#include "support/temp_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brindlex::testing {

inline constexpr std::int64_t test_now = 1'700'000'000;
inline constexpr const char* test_master_password = "Contraseña-Segura-2024";

// Opens (creating) the vault file and wraps it in a fresh AppState.
commands::AppState open_state(const std::filesystem::path& file);

// Seeds the state's vault (support/seeded_vault.hpp) at test_now; `salt_text` and `verifier` are
// stored as given (defaults: a valid 32-byte salt, a verifier that matches nothing).
VaultSecrets seed_vault(commands::AppState& state, std::optional<std::string> salt_text = std::nullopt,
                        std::string verifier = std::string(unusable_verifier));

// The vault made by the real creation with test_master_password, once per process; copied on request.
struct RealVault {
    std::filesystem::path file;
    std::string key_uri;
    VaultSecrets secrets;
};
const RealVault& shared_real_vault();
void copy_real_vault(const std::filesystem::path& to);

// The sealed rows and collections as stored, read through the state's connection.
std::vector<database::CredentialEncrypted> stored_rows(commands::AppState& state);
std::vector<database::Collection> stored_collections(commands::AppState& state);
// What a fresh sign-in would load: every row that opens under `key`, in service order.
std::vector<commands::CredentialPlaintext> fresh_load(commands::AppState& state, const crypto::VaultKey& key);
// A copy of the session as it stands.
struct SessionSnapshot {
    std::vector<commands::CredentialPlaintext> credential_cache;
    crypto::VaultKey vault_key;
    std::int64_t login_time = 0;
    std::int64_t last_activity = 0;
    bool unlocked = false;
    bool operator==(const SessionSnapshot&) const = default;
};
SessionSnapshot snapshot_session(commands::AppState& state);
// The engine's count of rows written through the state's connection since it was opened.
long long total_changes(commands::AppState& state);
// exec_sql on the state's connection (for damaging rows on purpose).
void exec_sql(commands::AppState& state, const std::string& sql);

// Counts the statements the engine runs on a connection while it lives.
class StatementCounter {
public:
    explicit StatementCounter(commands::AppState& state);
    ~StatementCounter();
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;
    int count() const { return count_; }

private:
    static int on_trace(unsigned type, void* context, void* statement, void* extra);
    commands::AppState& state_;
    int count_ = 0;
};

// A seeded vault in its own folder, at a fixed time, with helpers to move the session along.
class CommandTest : public ::testing::Test {
protected:
    CommandTest();

    // key held, not open
    void hold_key() { hold_key(secrets_.key); }
    void hold_key(const crypto::VaultKey& key);
    // key held and the session opened by the one-time code; returns the list the command returned
    std::vector<commands::CredentialPlaintext> open_session();

    commands::CredentialPlaintext add(const std::string& service,
                                      std::optional<std::string> collection = std::nullopt);

    // The session's list, compared with what a fresh sign-in loads, keyed by id. `with_updated_at`
    // false leaves out the one field that the statements stamp but the list keeps.
    void expect_list_matches_fresh_load(bool with_updated_at = true);

    FixedClock clock_{test_now};
    TempDir dir_;
    commands::AppState state_;
    VaultSecrets secrets_;
};

commands::CreateCredentialRequest request(std::string service, std::string username = "ana",
                                          std::string password = "clave");

} // namespace brindlex::testing

namespace brindlex::commands {
// Readable failure output: every field by name, texts quoted, an absent text as nullopt.
void PrintTo(const CredentialPlaintext& record, std::ostream* out);
} // namespace brindlex::commands
