// Speed of the two storage paths that grow with the vault: reading every credential at sign-in and
// adding credentials one at a time (each insert commits on its own).
#include "database/operations.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace brindlex::database;

class ScratchVault {
public:
    ScratchVault() {
        auto db = open_database(folder_.file("vault.db").string());
        if (!db) {
            throw std::runtime_error(db_init_error_debug_text(db.error()));
        }
        db_.emplace(std::move(*db));
    }
    ScratchVault(const ScratchVault&) = delete;
    ScratchVault& operator=(const ScratchVault&) = delete;

    Database& db() { return *db_; }

private:
    brindlex::testing::TempDir folder_; // first: removed after the database is closed
    std::optional<Database> db_;
};

// Sizes close to real sealed fields: Base32 of nonce + ciphertext + tag for short plain values.
CredentialEncrypted sample(std::int64_t n) {
    CredentialEncrypted c;
    c.service = fmt::format("servicio-{:06}", n);
    c.username_encrypted = std::string(77, 'U');
    c.password_encrypted = std::string(96, 'P');
    if (n % 2 == 0) {
        c.url_encrypted = std::string(90, 'R');
    }
    if (n % 3 == 0) {
        c.notes_encrypted = std::string(160, 'N');
    }
    c.favorite = n % 7 == 0;
    if (n % 4 == 0) {
        c.collection = "Trabajo";
    }
    return c;
}

void BM_ListCredentials(benchmark::State& state) {
    ScratchVault vault;
    const auto rows = state.range(0);
    for (std::int64_t n = 0; n < rows; ++n) {
        if (!insert_credential(vault.db(), sample(n))) {
            state.SkipWithError("insert failed");
            return;
        }
    }
    for (auto _ : state) {
        auto listed = list_credentials(vault.db());
        if (!listed || static_cast<std::int64_t>(listed->size()) != rows) {
            state.SkipWithError("list failed");
            return;
        }
        benchmark::DoNotOptimize(listed->data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ListCredentials)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_InsertCredential(benchmark::State& state) {
    ScratchVault vault;
    std::int64_t n = 0;
    for (auto _ : state) {
        auto id = insert_credential(vault.db(), sample(n++));
        if (!id) {
            state.SkipWithError(db_error_text(id.error()).c_str());
            return;
        }
        benchmark::DoNotOptimize(*id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertCredential)->Unit(benchmark::kMicrosecond);

} // namespace
