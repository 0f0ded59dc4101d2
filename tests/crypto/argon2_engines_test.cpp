// Our vectorised Argon2 against libargon2, the reference: every engine must give libargon2's output
// bit for bit, and refuse what libargon2 refuses with the same code.
#include "crypto/argon2_raw.hpp"
#include "crypto/blake2b.hpp"
#include "crypto/kdf.hpp"
#include "crypto/working_memory.hpp"
#include "fresh_argon2.hpp"
#include "test_bytes.hpp"

#include <argon2.h>
#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <vector>

namespace brindlex {
namespace {

using crypto::Argon2Engine;
using crypto::Argon2Input;
using crypto::Argon2Variant;
using testing::to_hex;

// The two vectorised engines of this code, for runs that need only compare them with libargon2.
// The reference result is still computed inside expect_same_as_reference, so leaving the libargon2
// engines out here only saves time.
constexpr Argon2Engine own_engines[] = {Argon2Engine::Avx2, Argon2Engine::Ssse3};
// Includes Reference itself, so expect_same_as_reference also checks libargon2 against its own
// first run. The huge-page variant shows that the working-memory mapping does not change the
// result.
constexpr Argon2Engine all_engines[] = {Argon2Engine::Reference, Argon2Engine::ReferenceHugePages,
                                        Argon2Engine::Avx2, Argon2Engine::Ssse3};

// The Avx2 case breaks out of the switch to the final return, so any value the switch does not
// list also reads "AVX2".
std::string engine_name(Argon2Engine engine) {
    switch (engine) {
    case Argon2Engine::Reference:
        return "libargon2";
    case Argon2Engine::ReferenceHugePages:
        return "libargon2 on huge pages";
    case Argon2Engine::Ssse3:
        return "SSSE3";
    case Argon2Engine::Avx2:
        break;
    }
    return "AVX2";
}

// Keeps the order of `engines` and drops those the processor cannot run. The result may be empty,
// and callers either skip the test or simply compare nothing.
std::vector<Argon2Engine> available(std::span<const Argon2Engine> engines) {
    std::vector<Argon2Engine> found;
    for (const auto engine : engines) {
        if (crypto::argon2_engine_available(engine)) {
            found.push_back(engine);
        }
    }
    return found;
}

std::string variant_name(Argon2Variant variant) {
    // Any variant other than Argon2d and Argon2i prints as "id".
    return variant == Argon2Variant::Argon2d ? "d" : variant == Argon2Variant::Argon2i ? "i" : "id";
}

// Gives lengths, never the bytes, so a failure message stays one short line, e.g. "argon2id v=19
// m=32 t=3 p=4 password 32 salt 16 secret 8 ad 12 tag 32".
std::string describe(const Argon2Input& input, std::size_t out_size) {
    return "argon2" + variant_name(input.parameters.variant) +
           " v=" + std::to_string(input.parameters.version) +
           " m=" + std::to_string(input.parameters.memory_kib) +
           " t=" + std::to_string(input.parameters.passes) + " p=" + std::to_string(input.parameters.lanes) +
           " password " + std::to_string(input.password.size()) + " salt " +
           std::to_string(input.salt.size()) + " secret " + std::to_string(input.secret.size()) + " ad " +
           std::to_string(input.associated_data.size()) + " tag " + std::to_string(out_size);
}

// Runs `input` on libargon2 and on each available one of `engines`; all must agree.
void expect_same_as_reference(const Argon2Input& input, std::size_t out_size,
                              std::span<const Argon2Engine> engines = all_engines) {
    // The reference runs first and fixes the expected tag. An ASSERT here returns only from this
    // helper, not from the calling test, which is why the random test checks HasFatalFailure after
    // each call.
    std::vector<std::uint8_t> expected(out_size);
    ASSERT_EQ(testing::run_argon2_fresh(Argon2Engine::Reference, input, expected), ARGON2_OK)
        << describe(input, out_size);
    // Engines the processor lacks are skipped rather than failed.
    for (const auto engine : available(engines)) {
        std::vector<std::uint8_t> out(out_size);
        // An engine must both accept the input and produce libargon2's bytes. Both sides are
        // compared as hex so a mismatch prints readable tags.
        ASSERT_EQ(testing::run_argon2_fresh(engine, input, out), ARGON2_OK) << engine_name(engine);
        ASSERT_EQ(to_hex(out), to_hex(expected)) << engine_name(engine) << ": " << describe(input, out_size);
    }
}

TEST(Argon2Engines, TheProcessorsFastestEngineIsTheOneInUse) {
    const Argon2Engine fastest = crypto::fastest_argon2_engine();
    EXPECT_TRUE(crypto::argon2_engine_available(fastest));
    // The preferred order is AVX2, then SSSE3, then libargon2 on huge pages; plain Reference is
    // never expected as the fastest.
    if (crypto::argon2_engine_available(Argon2Engine::Avx2)) {
        EXPECT_EQ(fastest, Argon2Engine::Avx2);
    } else if (crypto::argon2_engine_available(Argon2Engine::Ssse3)) {
        EXPECT_EQ(fastest, Argon2Engine::Ssse3);
    } else {
        EXPECT_EQ(fastest, Argon2Engine::ReferenceHugePages);
    }
    // The two libargon2 engines run everywhere.
    EXPECT_TRUE(crypto::argon2_engine_available(Argon2Engine::Reference));
    EXPECT_TRUE(crypto::argon2_engine_available(Argon2Engine::ReferenceHugePages));
}

// RFC 9106, section 5: password 32 bytes of 0x01, salt 16 of 0x02, secret 8 of 0x03, associated data
// 12 of 0x04, m = 32 KiB, t = 3, p = 4, version 0x13, 32-byte tag.
TEST(Argon2Engines, Rfc9106VectorsOnEveryEngine) {
    const std::string password(32, '\x01');
    const std::vector<std::uint8_t> salt(16, 0x02);
    const std::vector<std::uint8_t> secret(8, 0x03);
    const std::vector<std::uint8_t> associated(12, 0x04);
    // One known tag per variant; the same password, salt, secret and associated data serve all
    // three.
    const std::pair<Argon2Variant, std::string_view> vectors[] = {
        {Argon2Variant::Argon2d, "512b391b6f1162975371d30919734294f868e3be3984f3c1a13a4db9fabe4acb"},
        {Argon2Variant::Argon2i, "c814d9d1dc7f37aa13f0d77f2494bda1c8de6b016dd388d29952a4c4672b6ce8"},
        {Argon2Variant::Argon2id, "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"},
    };
    for (const auto& [variant, tag] : vectors) {
        const Argon2Input input{
            .parameters = {.variant = variant, .version = 19, .memory_kib = 32, .passes = 3, .lanes = 4},
            .password = password,
            .salt = salt,
            .secret = secret,
            .associated_data = associated};
        std::array<std::uint8_t, 32> out{};
        // Run with no engine named, this takes the default, the engine the rest of the program
        // uses.
        ASSERT_EQ(testing::run_argon2_fresh(input, out),
                  ARGON2_OK); // the fastest engine, as the program runs it
        EXPECT_EQ(to_hex(out), tag) << "argon2" << variant_name(variant);
        for (const auto engine : available(all_engines)) {
            // Cleared before each engine so that an engine writing nothing cannot pass on the
            // previous engine's tag.
            out = {};
            ASSERT_EQ(testing::run_argon2_fresh(engine, input, out), ARGON2_OK);
            EXPECT_EQ(to_hex(out), tag) << engine_name(engine) << " argon2" << variant_name(variant);
        }
    }
}

// 2,400 random inputs of small cost: variant, version, password, salt, secret, associated data and
// tag length (up to 200 bytes, so the chained long hash is covered), m = 8p..256 KiB, t = 1..4,
// p = 1..8. The seed is fixed, so a failure names a case that can be run again.
TEST(Argon2Engines, RandomInputsGiveLibargon2sOutput) {
    if (available(own_engines).empty()) {
        GTEST_SKIP() << "neither AVX2 nor SSSE3: libargon2 alone computes Argon2 here";
    }
    // A fixed seed makes the 2,400 cases the same on every run, so the case number printed on
    // failure is enough to reproduce one.
    std::mt19937_64 random(20261216);
    // Both bounds are inclusive: between(1, 2) yields 1 or 2.
    const auto between = [&](std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
    };
    // Each byte is the low 8 bits of one 64-bit draw.
    const auto bytes = [&](std::size_t size) {
        std::vector<std::uint8_t> out(size);
        for (auto& byte : out) {
            byte = static_cast<std::uint8_t>(random());
        }
        return out;
    };
    constexpr Argon2Variant variants[] = {Argon2Variant::Argon2id, Argon2Variant::Argon2i,
                                          Argon2Variant::Argon2d};
    for (int i = 0; i < 2400; ++i) {
        Argon2Input input;
        // Mostly Argon2id version 19, the one the program runs.
        input.parameters.variant = i % 4 == 3 ? variants[between(1, 2)] : Argon2Variant::Argon2id;
        // One case in eight uses version 16 instead of 19; both are versions libargon2 accepts.
        input.parameters.version = i % 8 == 7 ? 16 : 19;
        input.parameters.lanes = between(1, 8);
        // Memory starts at 8 KiB per lane, libargon2's lower bound (the first refusal case shows m
        // < 8p refused). With p = 8 the range is 64..256.
        input.parameters.memory_kib = between(8 * input.parameters.lanes, 256);
        input.parameters.passes = between(1, 4);
        const auto password = bytes(between(0, 160));
        const std::string password_text(password.begin(), password.end());
        input.password = password_text;
        // At least 8 bytes: the 7-byte salt in the refusal test is refused.
        const auto salt = bytes(between(8, 64));
        input.salt = salt;
        // A secret in one case in five and associated data in one in six, so the two cycles line
        // up in every combination over the run.
        const auto secret = bytes(i % 5 == 4 ? between(1, 32) : 0);
        input.secret = secret;
        const auto associated = bytes(i % 6 == 5 ? between(1, 48) : 0);
        input.associated_data = associated;
        // A third of the cases use the program's 32-byte tag. The rest range from 4, the smallest
        // length accepted (3 is refused below), up to 200.
        const std::size_t out_size = i % 3 == 0 ? 32 : between(4, 200);
        expect_same_as_reference(input, out_size);
        // Stops the loop at the first case whose helper failed fatally and names that case.
        // Without this, later iterations would keep running after the failure.
        if (::testing::Test::HasFatalFailure()) {
            FAIL() << "case " << i;
        }
    }
}

// The program's own parameters (64 MiB, t = 3, p = 4, 32-byte tag, 32-byte salt) with passwords
// around BLAKE2b's 128-byte block and at the ends of 1..1,000 bytes. Every length from 1 to 1,000:
// the disabled test below, run by hand (about ten minutes, our two engines against libargon2).

void expect_own_parameters_match(std::size_t password_size, std::span<const Argon2Engine> engines) {
    // Seeded by the length, so each password length always gets the same password and salt.
    std::mt19937_64 random(password_size);
    std::string password(password_size, '\0');
    for (auto& c : password) {
        c = static_cast<char>(random());
    }
    std::vector<std::uint8_t> salt(32);
    for (auto& byte : salt) {
        byte = static_cast<std::uint8_t>(random());
    }
    // The program's own parameter set, built from this password and salt, with its 32-byte tag.
    expect_same_as_reference(crypto::system_argon2_parameters(password, salt), 32, engines);
}

TEST(Argon2Engines, OwnParametersGiveLibargon2sOutput) {
    // Lengths one short of a BLAKE2b block, exactly one block, and the ends of the range.
    for (const std::size_t size : {std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{1000}}) {
        expect_own_parameters_match(size, all_engines);
    }
}

// The DISABLED_ prefix keeps Google Test from running this unless disabled tests are asked for.
// The loop stops at the first length that failed fatally.
TEST(Argon2Engines, DISABLED_OwnParametersWithEveryPasswordLengthUpToAThousand) {
    for (std::size_t size = 1; size <= 1000 && !::testing::Test::HasFatalFailure(); ++size) {
        expect_own_parameters_match(size, own_engines);
    }
}

// What libargon2 refuses, every engine refuses with libargon2's code.
TEST(Argon2Engines, RefusalsCarryLibargon2sCodes) {
    // The valid base for every row: m = 64, t = 1, p = 1, v = 19, a 16-byte salt, a one-byte
    // password and a 32-byte tag. Each row changes one field, so the expected code names that
    // field.
    const std::vector<std::uint8_t> salt(16, 0x02);
    const std::vector<std::uint8_t> short_salt(7, 0x02);
    struct Case {
        std::uint32_t memory_kib, passes, lanes, version;
        bool short_salt;
        std::size_t out_size;
        int code;
    };
    // The lane-count row sets memory to the largest 32-bit value so that the m ≥ 8p bound still
    // holds and only the lane count is out of range.
    const Case cases[] = {
        {16, 1, 4, 19, false, 32, ARGON2_MEMORY_TOO_LITTLE}, // m < 8p
        {7, 1, 1, 19, false, 32, ARGON2_MEMORY_TOO_LITTLE},
        {64, 0, 1, 19, false, 32, ARGON2_TIME_TOO_SMALL},
        {64, 1, 0, 19, false, 32, ARGON2_LANES_TOO_FEW},
        {std::numeric_limits<std::uint32_t>::max(), 1, ARGON2_MAX_LANES + 1, 19, false, 32,
         ARGON2_LANES_TOO_MANY},
        {64, 1, 1, 20, false, 32, ARGON2_INCORRECT_PARAMETER},
        {64, 1, 1, 0, false, 32, ARGON2_INCORRECT_PARAMETER},
        {64, 1, 1, 19, true, 32, ARGON2_SALT_TOO_SHORT},
        {64, 1, 1, 19, false, 3, ARGON2_OUTPUT_TOO_SHORT},
    };
    // Engines form the outer loop so that every refusal is checked on each engine, and a mismatch
    // names the engine with the full parameter line.
    for (const auto engine : available(all_engines)) {
        for (const auto& c : cases) {
            Argon2Input input;
            input.parameters.memory_kib = c.memory_kib;
            input.parameters.passes = c.passes;
            input.parameters.lanes = c.lanes;
            input.parameters.version = c.version;
            input.password = "x";
            input.salt = c.short_salt ? short_salt : salt;
            std::vector<std::uint8_t> out(c.out_size);
            EXPECT_EQ(testing::run_argon2_fresh(engine, input, out), c.code)
                << engine_name(engine) << ": " << describe(input, c.out_size);
        }
    }
}

TEST(WorkingMemory, AMappingThatCannotBeMadeIsNullNotACrash) {
    // Half the address space cannot be mapped, and zero bytes is not a mapping; both give null
    // rather than aborting.
    EXPECT_EQ(crypto::map_working_memory(std::numeric_limits<std::size_t>::max() / 2), nullptr);
    EXPECT_EQ(crypto::map_working_memory(0), nullptr);
    std::uint8_t* memory = nullptr;
    // The allocator wrapper reports failure with libargon2's allocation code and leaves the
    // out-pointer null.
    EXPECT_EQ(crypto::argon2_allocate_working_memory(&memory, std::numeric_limits<std::size_t>::max() / 2),
              ARGON2_MEMORY_ALLOCATION_ERROR);
    EXPECT_EQ(memory, nullptr);
}

TEST(WorkingMemory, SmallAndHugeMappingsAreZeroedWritableAndAligned) {
    // 1 KiB, 3 MiB and 64 MiB. 3 MiB is not a whole number of 2 MiB pages, so a size that huge
    // pages do not divide evenly must still map.
    for (const std::size_t size : {std::size_t{1024}, std::size_t{3} << 20, std::size_t{64} << 20}) {
        std::uint8_t* memory = crypto::map_working_memory(size);
        ASSERT_NE(memory, nullptr) << size;
        EXPECT_EQ(memory[0], 0);
        EXPECT_EQ(memory[size - 1], 0);
        // Writing both ends shows the whole requested size is mapped writable, not just zeroed for
        // reading.
        memory[0] = 1;
        memory[size - 1] = 1;
        // Only mappings of at least 2 MiB must sit on a 2 MiB boundary; the 1 KiB mapping may land
        // anywhere.
        if (size >= (std::size_t{2} << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % (std::size_t{2} << 20), 0U) << size;
        }
        crypto::unmap_working_memory(memory, size);
    }
}

// RFC 7693's example, and OpenSSL's BLAKE2b-512 over inputs of many lengths fed in pieces.
TEST(Blake2b, MatchesRfc7693AndOpenSsl) {
    const std::string_view abc = "abc";
    std::array<std::uint8_t, 64> digest{};
    {
        crypto::Blake2b hash(64);
        hash.update(testing::bytes_of(abc));
        hash.final(digest);
    }
    EXPECT_EQ(to_hex(digest), "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
                              "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
    std::mt19937_64 random(7693);
    // Lengths 0, 7, 14 … 595, so message ends fall at many offsets within and across 128-byte
    // blocks.
    for (std::size_t size = 0; size <= 600; size += 7) {
        std::vector<std::uint8_t> message(size);
        for (auto& byte : message) {
            byte = static_cast<std::uint8_t>(random());
        }
        std::array<std::uint8_t, 64> expected{};
        unsigned int expected_size = 0;
        // EVP_Digest returns 1 on success and fills `expected` with OpenSSL's 64-byte BLAKE2b
        // digest.
        ASSERT_EQ(EVP_Digest(message.data(), message.size(), expected.data(), &expected_size,
                             EVP_blake2b512(), nullptr),
                  1);
        crypto::Blake2b hash(64);
        // Splits each message into two updates at a third of its length, e.g. 133 bytes as 44 then
        // 89. For size 0 both pieces are empty.
        const std::size_t cut = size / 3;
        hash.update(std::span(message).first(cut));
        hash.update(std::span(message).subspan(cut));
        hash.final(digest);
        EXPECT_EQ(to_hex(digest), to_hex(expected)) << size;
    }
}

} // namespace
} // namespace brindlex
