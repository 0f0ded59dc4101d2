// The key derivation's engines at the program's parameters (Argon2id, 64 MiB, t = 3, p = 4, 32-byte
// tag): one derivation, and the two that a sign-in or a vault creation runs, each in its own mapping
// or (sign-in's way) both in one workspace. libargon2 with its own allocation is the yardstick; run
// all in one invocation, e.g.
//   bench_kdf_engines --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include "crypto/argon2_raw.hpp"
#include "crypto/kdf.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <string_view>

namespace {

using brindlex::crypto::Argon2Engine;

constexpr std::string_view known_password = "Una contrase\xC3\xB1"
                                            "a maestra larga";

// `shared`: the derivations of one iteration work in one KdfWorkspace, made afresh for each
// iteration as sign-in makes one for each attempt.
void BM_Derivations(benchmark::State& state, Argon2Engine engine, int derivations, bool shared) {
    if (!brindlex::crypto::argon2_engine_available(engine)) {
        state.SkipWithError("this processor cannot run the engine");
        return;
    }
    const std::array<std::uint8_t, 32> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto input = brindlex::crypto::system_argon2_parameters(known_password, salt);
    std::array<std::uint8_t, 32> out{};
    for (auto _ : state) {
        brindlex::crypto::KdfWorkspace workspace;
        for (int i = 0; i < derivations; ++i) {
            brindlex::crypto::KdfWorkspace fresh;
            const int result =
                brindlex::crypto::run_argon2_with(engine, input, out, shared ? workspace : fresh);
            if (result != 0) {
                state.SkipWithError("derivation failed");
                return;
            }
            benchmark::DoNotOptimize(out);
        }
    }
}

#define KDF_BENCHMARK(name, engine, derivations, shared)                                                     \
    BENCHMARK_CAPTURE(BM_Derivations, name, engine, derivations, shared)                                     \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(2)

KDF_BENCHMARK(libargon2_x1, Argon2Engine::Reference, 1, false);
KDF_BENCHMARK(libargon2_x2, Argon2Engine::Reference, 2, false);
KDF_BENCHMARK(libargon2_huge_pages_x1, Argon2Engine::ReferenceHugePages, 1, false);
KDF_BENCHMARK(libargon2_huge_pages_x2, Argon2Engine::ReferenceHugePages, 2, false);
KDF_BENCHMARK(ssse3_huge_pages_x1, Argon2Engine::Ssse3, 1, false);
KDF_BENCHMARK(ssse3_huge_pages_x2, Argon2Engine::Ssse3, 2, false);
KDF_BENCHMARK(avx2_huge_pages_x1, Argon2Engine::Avx2, 1, false);
KDF_BENCHMARK(avx2_huge_pages_x2, Argon2Engine::Avx2, 2, false);
KDF_BENCHMARK(ssse3_shared_workspace_x2, Argon2Engine::Ssse3, 2, true);
KDF_BENCHMARK(avx2_shared_workspace_x2, Argon2Engine::Avx2, 2, true);

} // namespace
