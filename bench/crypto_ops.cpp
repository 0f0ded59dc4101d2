// Cost of the cryptography services on the paths that sign-in, vault creation and the credential
// list take: two Argon2id runs around each sign-in, one seal per written field, one open per stored
// field when the list is loaded, one code check per sign-in.
#include "crypto/field_cipher.hpp"
#include "crypto/kdf.hpp"
#include "crypto/password_gen.hpp"
#include "crypto/random.hpp"
#include "crypto/totp.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace brindlex::crypto;

constexpr std::string_view known_password = "Una contrase\xC3\xB1"
                                            "a maestra larga";
const std::string field40(40, 'x'); // a typical user name or password field

VaultKey bench_key() {
    VaultKey key;
    thread_rng().fill(key.mutable_bytes());
    return key;
}

void BM_DeriveKey(benchmark::State& state) {
    std::array<std::uint8_t, vault_salt_size> salt{};
    thread_rng().fill(salt);
    for (auto _ : state) {
        KdfWorkspace workspace;
        auto key = derive_key(known_password, salt, workspace);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HashMasterPassword(benchmark::State& state) {
    for (auto _ : state) {
        KdfWorkspace workspace;
        auto verifier = hash_master_password(known_password, workspace);
        benchmark::DoNotOptimize(verifier);
    }
}
BENCHMARK(BM_HashMasterPassword)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VerifyMasterPassword(benchmark::State& state) {
    KdfWorkspace setup;
    const std::string verifier = hash_master_password(known_password, setup).value();
    for (auto _ : state) {
        KdfWorkspace workspace;
        benchmark::DoNotOptimize(verify_master_password(known_password, verifier, workspace));
    }
}
BENCHMARK(BM_VerifyMasterPassword)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SealField40(benchmark::State& state) {
    const VaultKey key = bench_key();
    for (auto _ : state) {
        auto sealed = encrypt_field(field40, key);
        benchmark::DoNotOptimize(sealed);
    }
}
BENCHMARK(BM_SealField40);

void BM_OpenField40(benchmark::State& state) {
    const VaultKey key = bench_key();
    const std::string sealed = encrypt_field(field40, key).value();
    for (auto _ : state) {
        auto opened = decrypt_field(sealed, key);
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_OpenField40);

// Loading a vault of 10,000 stored fields (for example 2,500 credentials with four fields each).
void BM_Open10000Fields(benchmark::State& state) {
    const VaultKey key = bench_key();
    std::vector<std::string> sealed;
    sealed.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        sealed.push_back(encrypt_field(field40, key).value());
    }
    for (auto _ : state) {
        for (const auto& text : sealed) {
            auto opened = decrypt_field(text, key);
            benchmark::DoNotOptimize(opened);
        }
    }
}
BENCHMARK(BM_Open10000Fields)->Unit(benchmark::kMillisecond);

void BM_VerifyTotp(benchmark::State& state) {
    const std::string secret = generate_totp_secret();
    // A wrong code: the check computes all three steps, its most expensive path.
    for (auto _ : state) {
        benchmark::DoNotOptimize(verify_totp(secret, "000000"));
    }
}
BENCHMARK(BM_VerifyTotp);

void BM_GeneratePassword32(benchmark::State& state) {
    for (auto _ : state) {
        auto password = generate_password(32);
        benchmark::DoNotOptimize(password);
    }
}
BENCHMARK(BM_GeneratePassword32);

void BM_GenerateBackupCodes10(benchmark::State& state) {
    for (auto _ : state) {
        auto codes = generate_backup_codes(10);
        benchmark::DoNotOptimize(codes);
    }
}
BENCHMARK(BM_GenerateBackupCodes10);

} // namespace
