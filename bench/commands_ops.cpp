// Sign-in with a large vault, the decryption of every row on its own, and a search over the list.
// The key derivation runs here too, as the yardstick: decrypting 10,000 rows should cost less than
// a quarter of one derivation.

#include "bench_vault.hpp"
#include "commands/commands.hpp"
#include "commands/decryption.hpp"
#include "crypto/kdf.hpp"
#include "database/operations.hpp"
#include "support/otp_codes.hpp"
#include "support/seeded_vault.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using namespace brindlex;

// Rows in the large vault, and the exact size each verify and decrypt round checks its result
// against.
constexpr int credential_count = 10'000;

using bench_support::check;

// A vault of 10,000 credentials with every field filled, made once for the whole run.
struct LargeVault {
    brindlex::testing::TempDir folder; // first: removed after everything that uses it
    commands::AppState state;
    brindlex::testing::VaultSecrets secrets;

    // The same guard covers seeding the master record and the one-transaction fill, and every
    // tenth service gets the "Webmail " prefix, so 1,000 of the 10,000 rows carry it.
    LargeVault() {
        auto db = database::open_database(folder.file("vault.db").string());
        check(db.has_value(), "open");
        state = commands::new_app_state(std::move(*db));
        auto guard = state.db->lock();
        secrets = brindlex::testing::seed_vault(*guard);
        bench_support::fill_credentials(*guard, credential_count, secrets.key, true);
    }
    // Replacing the state with an empty one releases the database in the destructor body, before
    // the temporary folder member is destroyed.
    ~LargeVault() { state = {}; }

    // Hands the session its own copy of the key, so `secrets.key` stays usable for later rounds
    // and for the decrypt benchmark.
    void hold_key() {
        auto session = state.session->lock();
        commands::hold_vault_key(*session, secrets.key.copy());
    }
    // Recomputed on each call because the code follows the real clock.
    std::string code() const { return brindlex::testing::current_code(secrets.otp_secret); }
};

LargeVault& large_vault() {
    // Built on first use and shared by every benchmark in the run, so the 10,000 rows are sealed
    // only once.
    static LargeVault vault;
    return vault;
}

void BM_VerifyLoginOtp(benchmark::State& bench) {
    auto& vault = large_vault();
    for (auto _ : bench) {
        // Inside the timed loop, so the copy of the key counts toward each round.
        vault.hold_key();
        auto opened = commands::cmd_verify_login_otp(vault.code(), vault.state);
        check(opened.has_value() && opened->list().size() == credential_count, "verify");
        benchmark::DoNotOptimize(opened);
    }
    bench.SetItemsProcessed(bench.iterations() * credential_count);
}
BENCHMARK(BM_VerifyLoginOtp)->Unit(benchmark::kMillisecond);

void BM_ListCredentials(benchmark::State& bench) {
    auto& vault = large_vault();
    for (auto _ : bench) {
        auto guard = vault.state.db->lock();
        auto rows = database::list_credentials(*guard);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ListCredentials)->Unit(benchmark::kMillisecond);

void BM_DecryptAllCredentials(benchmark::State& bench) {
    auto& vault = large_vault();
    std::vector<database::CredentialEncrypted> rows;
    {
        auto guard = vault.state.db->lock();
        // Rows are read once, and the lock is dropped before timing starts.
        rows = database::list_credentials(*guard).value();
    }
    for (auto _ : bench) {
        bench.PauseTiming();
        // The copy happens with timing paused because decryption consumes its input by move.
        auto input = rows;
        bench.ResumeTiming();
        auto records = commands::decrypt_all_credentials(std::move(input), vault.secrets.key);
        check(records.size() == credential_count, "decrypt");
        benchmark::DoNotOptimize(records);
    }
    bench.SetItemsProcessed(bench.iterations() * credential_count);
}
BENCHMARK(BM_DecryptAllCredentials)->Unit(benchmark::kMillisecond);

void BM_SearchCredentials(benchmark::State& bench) {
    auto& vault = large_vault();
    vault.hold_key();
    // Opens the session once, so each search runs against the list that verify kept.
    check(commands::cmd_verify_login_otp(vault.code(), vault.state).has_value(), "open");
    // Argument 0 searches for "MAIL" and argument 1 runs an empty query.
    const std::string query = bench.range(0) == 0 ? "MAIL" : "";
    for (auto _ : bench) {
        auto found = commands::cmd_search_credentials(query, vault.state);
        benchmark::DoNotOptimize(found);
    }
    bench.SetItemsProcessed(bench.iterations() * credential_count);
}
BENCHMARK(BM_SearchCredentials)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: the file's header compares decrypting all 10,000 rows with a quarter of this one
// derivation.
void BM_DeriveKey(benchmark::State& bench) {
    const std::array<std::uint8_t, 32> salt{};
    for (auto _ : bench) {
        crypto::KdfWorkspace workspace;
        auto key = crypto::derive_key("Contraseña-Segura-2024", salt, workspace);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
