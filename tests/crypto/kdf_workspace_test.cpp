// Derivations in a row sharing one workspace: each gives what a fresh mapping (and libargon2) gives,
// and none leaves anything of its own behind in the shared memory.
#include "crypto/argon2_raw.hpp"
#include "crypto/kdf_workspace.hpp"
#include "fresh_argon2.hpp"
#include "test_bytes.hpp"

#include <argon2.h>
#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace brindlex {
namespace {

using crypto::Argon2Engine;
using crypto::Argon2Input;
using crypto::Argon2Variant;
using crypto::KdfWorkspace;
using testing::all_zero;
using testing::to_hex;

// Every engine the tests know about; each one that crypto::argon2_engine_available rejects is
// skipped, not failed.
constexpr Argon2Engine all_engines[] = {Argon2Engine::Reference, Argon2Engine::ReferenceHugePages,
                                        Argon2Engine::Avx2, Argon2Engine::Ssse3};

// The engines these tests expect to take their working memory from the workspace; for the others
// the workspace must stay empty, and the mapping checks are skipped.
bool own_fill(Argon2Engine engine) {
    return engine == Argon2Engine::Avx2 || engine == Argon2Engine::Ssse3;
}

// The bytes of working memory Argon2 uses for m KiB over p lanes: whole segments of 1 KiB blocks.
std::size_t working_bytes(std::uint32_t memory_kib, std::uint32_t lanes) {
    // Dividing first rounds down to whole segments: 1000 KiB over 3 lanes is 1000 / 12 = 83
    // segments, so 83 * 12 = 996 blocks, or 1,019,904 bytes; 4096 KiB over 4 lanes is exactly
    // 4,194,304 bytes.
    return std::size_t{memory_kib} / (4 * lanes) * 4 * lanes * 1024;
}

// One derivation of the sequence; out_size is the requested output length, which the fresh
// reference run must match byte for byte.
struct Step {
    Argon2Variant variant;
    std::uint32_t version, memory_kib, passes, lanes;
    std::size_t out_size;
};

// Bigger, then smaller (the mapping is kept), then bigger than all before (it grows), then the
// program's passes and lanes on less memory again.
constexpr Step steps[] = {
    {Argon2Variant::Argon2id, 19, 4096, 3, 4, 32}, {Argon2Variant::Argon2i, 19, 256, 2, 1, 16},
    {Argon2Variant::Argon2d, 16, 1024, 1, 8, 64},  {Argon2Variant::Argon2id, 19, 16384, 2, 2, 100},
    {Argon2Variant::Argon2id, 19, 8192, 3, 4, 32},
};

TEST(KdfWorkspace, DerivationsInOneWorkspaceMatchFreshOnesAndLeaveOnlyZeros) {
    // A fixed seed makes every run draw the same passwords and salts, so a failing step can be
    // repeated.
    std::mt19937_64 random(2026);
    for (const auto engine : all_engines) {
        if (!crypto::argon2_engine_available(engine)) {
            continue;
        }
        KdfWorkspace workspace;
        const std::uint8_t* mapping = nullptr;
        std::size_t mapped = 0;
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            // Password and salt grow by one byte per step, and their random bytes may include
            // zeros, so both lengths and contents differ between steps.
            std::string password(20 + i, '\0');
            std::vector<std::uint8_t> salt(16 + i);
            for (auto& c : password) {
                c = static_cast<char>(random());
            }
            for (auto& byte : salt) {
                byte = static_cast<std::uint8_t>(random());
            }
            const Argon2Input input{.parameters = {.variant = step.variant,
                                                   .version = step.version,
                                                   .memory_kib = step.memory_kib,
                                                   .passes = step.passes,
                                                   .lanes = step.lanes},
                                    .password = password,
                                    .salt = salt,
                                    .secret = {},
                                    .associated_data = {}};
            std::vector<std::uint8_t> expected(step.out_size);
            // The expected answer comes from the reference engine in a workspace of its own, so
            // nothing the shared workspace held can shape it.
            ASSERT_EQ(testing::run_argon2_fresh(Argon2Engine::Reference, input, expected), ARGON2_OK);
            std::vector<std::uint8_t> out(step.out_size);
            ASSERT_EQ(crypto::run_argon2_with(engine, input, out, workspace), ARGON2_OK);
            const std::string where =
                "engine " + std::to_string(static_cast<int>(engine)) + ", step " + std::to_string(i);
            EXPECT_EQ(to_hex(out), to_hex(expected)) << where;
            EXPECT_TRUE(all_zero(workspace.contents())) << where;
            if (!own_fill(engine)) {
                EXPECT_TRUE(workspace.contents().empty()) << where; // libargon2 maps its own memory
                continue;
            }
            // Traced through the steps: 4 MiB, then 256 KiB and 1 MiB (kept), then 16 MiB (grown),
            // then 8 MiB (kept). mapped records the size after each step, which can exceed what
            // that step needed.
            const std::size_t needed = working_bytes(step.memory_kib, step.lanes);
            ASSERT_GE(workspace.contents().size(), needed) << where;
            if (needed <= mapped) {
                EXPECT_EQ(workspace.contents().data(), mapping) << where << ": the mapping is kept";
            }
            mapping = workspace.contents().data();
            mapped = workspace.contents().size();
        }
    }
}

TEST(KdfWorkspace, MovesTheMappingAndSurvivesAFailedMapping) {
    const Argon2Engine engine = crypto::fastest_argon2_engine();
    if (!own_fill(engine)) {
        GTEST_SKIP() << "neither AVX2 nor SSSE3: libargon2 keeps its own allocation here";
    }
    const std::vector<std::uint8_t> salt(16, 0x02);
    const Argon2Input input{.parameters = {.memory_kib = 2048, .passes = 1, .lanes = 4},
                            .password = "clave",
                            .salt = salt,
                            .secret = {},
                            .associated_data = {}};
    std::array<std::uint8_t, 32> expected{};
    ASSERT_EQ(testing::run_argon2_fresh(Argon2Engine::Reference, input, expected), ARGON2_OK);

    KdfWorkspace workspace;
    // A request this large cannot be mapped: acquire answers nullptr and leaves nothing mapped.
    // The derivation right after must still succeed.
    EXPECT_EQ(workspace.acquire(std::numeric_limits<std::size_t>::max() / 2), nullptr);
    EXPECT_TRUE(workspace.contents().empty());
    std::array<std::uint8_t, 32> out{};
    ASSERT_EQ(crypto::run_argon2(input, out, workspace), ARGON2_OK);
    EXPECT_EQ(out, expected);

    const std::uint8_t* mapping = workspace.contents().data();
    // The same mapping, by address, passes to the new owner both by construction and by
    // assignment. A run in that owner then gives the reference answer and leaves only zeros.
    KdfWorkspace moved(std::move(workspace));
    EXPECT_TRUE(workspace.contents().empty()); // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(moved.contents().data(), mapping);
    KdfWorkspace assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.contents().data(), mapping);
    out = {};
    ASSERT_EQ(crypto::run_argon2(input, out, assigned), ARGON2_OK);
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(all_zero(assigned.contents()));

    // Memory handed out and written to is wiped before it is handed out again.
    std::uint8_t* memory = assigned.acquire(4096);
    ASSERT_NE(memory, nullptr);
    memory[0] = memory[4095] = 0xA5;
    ASSERT_NE(assigned.acquire(1024), nullptr);
    EXPECT_TRUE(all_zero(assigned.contents()));
    assigned.wipe();

    // A mapping too big to make leaves the workspace empty and usable, never a smaller mapping overrun.
    EXPECT_EQ(assigned.acquire(std::numeric_limits<std::size_t>::max() / 2), nullptr);
    EXPECT_TRUE(assigned.contents().empty());
    ASSERT_EQ(crypto::run_argon2(input, out, assigned), ARGON2_OK);
    EXPECT_EQ(out, expected);
}

} // namespace
} // namespace brindlex
