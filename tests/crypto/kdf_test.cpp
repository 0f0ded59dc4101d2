#include "crypto/argon2_raw.hpp"
#include "crypto/kdf.hpp"
#include "crypto/phc.hpp"
#include "fresh_argon2.hpp"
#include "support/refused_mappings.hpp"
#include "support/vault_key_bytes.hpp"
#include "test_bytes.hpp"

#include <argon2.h>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>

namespace brindlex {
namespace {

using crypto::Argon2Variant;
constexpr auto Match = crypto::PasswordMatch::Match;
constexpr auto NoMatch = crypto::PasswordMatch::NoMatch;
using testing::bytes_of;
using testing::to_hex;

// Known answers computed with the reference command-line tool (Debian package argon2):
//   printf 'contraseña maestra' | argon2 brindlex-known-answer-salt-32byt -id -t 3 -m 16 -p 4 -l 32
constexpr std::string_view known_password = "contrase\xC3\xB1"
                                            "a maestra";
constexpr std::string_view known_salt = "brindlex-known-answer-salt-32byt";
constexpr std::string_view known_key_hex = "2746043c8c5375e8e071252313ed5c8db53944b2ea1f357743e237b473c6d0d0";
constexpr std::string_view known_verifier =
    "$argon2id$v=19$m=65536,t=3,p=4$YnJpbmRsZXgta25vd24tYW5zd2VyLXNhbHQtMzJieXQ$"
    "J0YEPIxTdejgcSUjE+1cjbU5RLLqHzV3Q+I3tHPG0NA";

std::array<std::uint8_t, crypto::vault_salt_size> salt_of(std::string_view text) {
    std::array<std::uint8_t, crypto::vault_salt_size> salt{};
    std::memcpy(salt.data(), text.data(), salt.size());
    return salt;
}

TEST(Argon2Raw, RefusesParametersOutsideArgon2sLimits) {
    const std::vector<std::uint8_t> salt(16, 0x02);
    struct Case {
        std::uint32_t memory_kib, passes, lanes, version;
    };
    const Case cases[] = {{16, 1, 4, 19}, {64, 0, 1, 19}, {64, 1, 0, 19}, {64, 1, 1, 20}, {64, 1, 1, 0}};
    for (const auto& c : cases) {
        crypto::Argon2Input input;
        input.parameters.memory_kib = c.memory_kib;
        input.parameters.passes = c.passes;
        input.parameters.lanes = c.lanes;
        input.parameters.version = c.version;
        input.password = "x";
        input.salt = salt;
        std::array<std::uint8_t, 32> out{};
        EXPECT_NE(testing::run_argon2_fresh(input, out), 0)
            << c.memory_kib << " " << c.passes << " " << c.lanes;
    }
}

TEST(DeriveKey, MatchesTheReferenceToolAndIsDeterministic) {
    crypto::KdfWorkspace workspace;
    const auto salt = salt_of(known_salt);
    const auto first = crypto::derive_key(known_password, salt, workspace);
    const auto second = crypto::derive_key(known_password, salt, workspace);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(to_hex(first->bytes()), known_key_hex);
    EXPECT_EQ(*first, *second);
}

TEST(DeriveKey, OneByteOfPasswordOrSaltChangesTheKey) {
    crypto::KdfWorkspace workspace;
    auto salt = salt_of(known_salt);
    std::string password(known_password);
    password.back() = 'A';
    const auto other_password = crypto::derive_key(password, salt, workspace);
    salt[31] ^= 0x01;
    const auto other_salt = crypto::derive_key(known_password, salt, workspace);
    ASSERT_TRUE(other_password);
    ASSERT_TRUE(other_salt);
    EXPECT_NE(to_hex(other_password->bytes()), known_key_hex);
    EXPECT_NE(to_hex(other_salt->bytes()), known_key_hex);
    EXPECT_NE(*other_password, *other_salt);
}

TEST(DeriveKey, EmptyPasswordDerivesLikeAnyOther) {
    crypto::KdfWorkspace workspace;
    const auto key = crypto::derive_key("", salt_of(known_salt), workspace);
    ASSERT_TRUE(key);
    EXPECT_FALSE(testing::is_all_zero(*key));
    EXPECT_NE(to_hex(key->bytes()), known_key_hex);
}

// A view of 2^32 readable bytes without committing memory: the mapping is never touched, because
// Argon2's input limit is checked first.
class HugeInput {
public:
    static constexpr std::size_t size = std::size_t{1} << 32;
    HugeInput()
        : data_(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
    ~HugeInput() {
        if (data_ != MAP_FAILED) {
            ::munmap(data_, size);
        }
    }
    HugeInput(const HugeInput&) = delete;
    HugeInput& operator=(const HugeInput&) = delete;
    bool ok() const { return data_ != MAP_FAILED; }
    std::string_view view() const { return {static_cast<const char*>(data_), size}; }

private:
    void* data_;
};

TEST(DeriveKey, PasswordBeyondArgon2sLimitIsAnErrorNotACrash) {
    crypto::KdfWorkspace workspace;
    const HugeInput huge;
    if (!huge.ok()) {
        GTEST_SKIP() << "no address space for a 4 GiB mapping";
    }
    const auto key = crypto::derive_key(huge.view(), salt_of(known_salt), workspace);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), "Error derivando clave");

    const auto verifier = crypto::hash_master_password(huge.view(), workspace);
    ASSERT_FALSE(verifier);
    EXPECT_TRUE(verifier.error().starts_with("Error generando hash: ")) << verifier.error();
    EXPECT_EQ(crypto::verify_master_password(huge.view(), known_verifier, workspace), NoMatch);
}

TEST(MasterPasswordVerifier, ReferenceToolStringVerifiesItsPasswordOnly) {
    crypto::KdfWorkspace workspace;
    // Its salt field holds the vault salt of the key above: such a verifier verifies like any other.
    EXPECT_EQ(crypto::verify_master_password(known_password, known_verifier, workspace), Match);
    EXPECT_EQ(crypto::verify_master_password("contrasena maestra", known_verifier, workspace), NoMatch);
}

TEST(MasterPasswordVerifier, WriterReproducesTheReferenceToolsString) {
    crypto::PhcString phc{.parameters = {.variant = Argon2Variant::Argon2id,
                                         .version = 19,
                                         .memory_kib = 65536,
                                         .passes = 3,
                                         .lanes = 4},
                          .salt = bytes_of(known_salt),
                          .hash = testing::from_hex(known_key_hex)};
    EXPECT_EQ(crypto::format_phc_string(phc).value(), known_verifier);
}

TEST(MasterPasswordVerifier, NewVerifiersHaveTheFixedFormAndFreshSalts) {
    crypto::KdfWorkspace workspace;
    const auto first = crypto::hash_master_password(known_password, workspace);
    const auto second = crypto::hash_master_password(known_password, workspace);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    for (const auto& verifier : {*first, *second}) {
        EXPECT_EQ(verifier.size(), 118U);
        EXPECT_TRUE(verifier.starts_with("$argon2id$v=19$m=65536,t=3,p=4$")) << verifier;
        const auto phc = crypto::parse_phc_string(verifier);
        ASSERT_TRUE(phc);
        EXPECT_EQ(phc->salt.size(), 32U);
        EXPECT_EQ(phc->hash.size(), 32U);
        // Its own salt: the hash is never the vault key of the same password.
        EXPECT_NE(to_hex(phc->hash), known_key_hex);
    }
    const auto a = crypto::parse_phc_string(*first);
    const auto b = crypto::parse_phc_string(*second);
    EXPECT_NE(a->salt, b->salt);
    EXPECT_NE(a->hash, b->hash);
    EXPECT_EQ(crypto::verify_master_password(known_password, *first, workspace), Match);
    EXPECT_EQ(crypto::verify_master_password("", *first, workspace), NoMatch);
}

// Made with the reference tool, small costs so the table stays quick. Each verifies its own password
// with the variant, version, costs and output length written in it.
struct ForeignVerifier {
    std::string_view password;
    std::string_view verifier;
};
constexpr ForeignVerifier foreign_verifiers[] = {
    // argon2 salinidad-16byte -i -t 2 -k 256 -p 1
    {"otra clave",
     "$argon2i$v=19$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo"},
    // argon2 salinidad-16byte -d -t 1 -k 1024 -p 2 -v 10
    {"otra clave",
     "$argon2d$v=16$m=1024,t=1,p=2$c2FsaW5pZGFkLTE2Ynl0ZQ$vXl3qEESLan1VnMNz+txJvDZhFTle8BFfLblBppfXLw"},
    // argon2 sal-ocho -id -t 4 -k 512 -p 2 -l 10
    {"clave corta \xC3\xB1", "$argon2id$v=19$m=512,t=4,p=2$c2FsLW9jaG8$Xm38/uQv1hgnjw"},
    // argon2 sal-de-prueba-larga -id -t 1 -k 64 -p 1 -l 64
    {"clave larga",
     "$argon2id$v=19$m=64,t=1,p=1$c2FsLWRlLXBydWViYS1sYXJnYQ$e515m1gGmDbUbsVj7ZoejJG7I6ZNeGz2UAVUaOIg9gl2E6/"
     "ao8IvVPr8A2C0cMFAeulg0q7NJ88lAmBE6RU6zw"},
    // argon2 salinidad-16byte -id -t 2 -k 128 -p 1 -v 10
    {"version diez",
     "$argon2id$v=16$m=128,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$0bsmfxugbgldqldgwvjEndyALIxE2j8k5oIAoHGJlDk"},
    // argon2 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx -id -t 1 -k 64 -p 1 (a 48-byte salt fills the
    // 64 characters of the salt field)
    {"otra clave",
     "$argon2id$v=19$m=64,t=1,p=1$eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4$"
     "5p5QoK+aYzRHmdInYrvXbmY4Mo2Y7fVjii2oi2t8MZU"},
    // The first one without its version field: version 19 is meant.
    {"otra clave",
     "$argon2i$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo"},
};

TEST(MasterPasswordVerifier, OtherParametersAndVariantsVerifyTheirOwnPasswordOnly) {
    crypto::KdfWorkspace workspace;
    for (const auto& [password, verifier] : foreign_verifiers) {
        EXPECT_EQ(crypto::verify_master_password(password, verifier, workspace), Match) << verifier;
        EXPECT_EQ(crypto::verify_master_password("otra clave.", verifier, workspace), NoMatch) << verifier;
        EXPECT_EQ(crypto::verify_master_password("", verifier, workspace), NoMatch) << verifier;
    }
    // "ñ" is its two UTF-8 bytes: the Latin-1 byte alone is another password.
    EXPECT_EQ(crypto::verify_master_password("clave corta \xF1", foreign_verifiers[2].verifier, workspace),
              NoMatch);
}

TEST(MasterPasswordVerifier, ChangedVariantVersionOrCostsNoLongerMatch) {
    crypto::KdfWorkspace workspace;
    const std::string_view changed[] = {
        "$argon2id$v=19$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=16$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=264,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=256,t=3,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=256,t=2,p=2$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=256,t=2,p=1$d2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
    };
    for (const auto verifier : changed) {
        EXPECT_EQ(crypto::verify_master_password("otra clave", verifier, workspace), NoMatch) << verifier;
    }
}

TEST(MasterPasswordVerifier, UnusableVerifierTextsAreNoMatch) {
    crypto::KdfWorkspace workspace;
    const std::string_view unusable[] = {
        "",
        "contraseña",
        "$argon2i$v=19$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ",              // no hash
        "$argon2i$v=19$m=256,t=2,p=1",                                     // no salt
        "$argon2i$v=19$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQY", // 9-byte hash
        "$argon2x$v=19$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=20$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=4,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo", // m <
                                                                                                        // 8p
        "$argon2i$v=19$m=256,t=0,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=256,t=2,p=0$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=256,t=2,p=1$c2FsdA$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo", // 4-byte salt
        // Made by the reference tool for this password with a 49-byte salt: 66 salt characters, more than
        // the salt field holds.
        "$argon2id$v=19$m=64,t=1,p=1$eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA$"
        "Cdtakef1BSqr23U8Q+K/XJB9KICVYihlQOpr9V0dgtQ",
    };
    for (const auto verifier : unusable) {
        EXPECT_EQ(crypto::verify_master_password("otra clave", verifier, workspace), NoMatch) << verifier;
    }
}

// A tampered vault must not hold the window: a verifier asking for more than 16 times the memory or
// passes this program writes is no match, refused before any derivation (each of these would take
// from minutes to hours, so the test finishing at all shows none was run).
TEST(MasterPasswordVerifier, CostsBeyondSixteenTimesOursAreNoMatchWithoutADerivation) {
    crypto::KdfWorkspace workspace;
    const std::string_view tail =
        "$YnJpbmRsZXgta25vd24tYW5zd2VyLXNhbHQtMzJieXQ$J0YEPIxTdejgcSUjE+1cjbU5RLLqHzV3Q+I3tHPG0NA";
    for (const std::string_view parameters : {"m=4194304,t=4294967295,p=4", "m=65536,t=4294967295,p=4",
                                              "m=4194304,t=3,p=4", "m=1048577,t=3,p=4", "m=65536,t=49,p=4"}) {
        const std::string verifier = "$argon2id$v=19$" + std::string(parameters) + std::string(tail);
        ASSERT_TRUE(crypto::parse_phc_string(verifier)) << verifier; // readable, only too costly
        EXPECT_EQ(crypto::verify_master_password(known_password, verifier, workspace), NoMatch) << verifier;
    }
}

// An Argon2id verifier of known_password over a 16-byte salt, with the given costs, from the reference.
std::string reference_verifier(std::uint32_t memory_kib, std::uint32_t passes, std::uint32_t lanes) {
    const std::vector<std::uint8_t> salt = bytes_of("salinidad-16byte");
    crypto::Argon2Input input;
    input.parameters.memory_kib = memory_kib;
    input.parameters.passes = passes;
    input.parameters.lanes = lanes;
    input.password = known_password;
    input.salt = salt;
    crypto::PhcString phc{.parameters = {.variant = Argon2Variant::Argon2id,
                                         .version = 19,
                                         .memory_kib = memory_kib,
                                         .passes = passes,
                                         .lanes = lanes},
                          .salt = salt,
                          .hash = std::vector<std::uint8_t>(32)};
    EXPECT_EQ(testing::run_argon2_fresh(crypto::Argon2Engine::Reference, input, phc.hash), 0);
    return crypto::format_phc_string(phc).value();
}

TEST(MasterPasswordVerifier, PassesUpToTheBoundVerifyAndOneMoreDoesNot) {
    crypto::KdfWorkspace workspace;
    for (const std::uint32_t passes : {crypto::max_verifier_passes, crypto::max_verifier_passes + 1}) {
        const std::string verifier = reference_verifier(64, passes, 1);
        EXPECT_EQ(crypto::verify_master_password(known_password, verifier, workspace),
                  passes <= crypto::max_verifier_passes ? Match : NoMatch)
            << verifier;
    }
}

// Sign-in's order in one workspace: a verifier's own costs (smaller, ours, twice ours), a failed
// match and the key. Every answer is the one a fresh mapping gives, and only zeros are left between.
TEST(KdfWorkspace, SignInsDerivationsShareOneWorkspaceWithTheSameAnswers) {
    const std::string bigger = reference_verifier(2 * 65536, 1, 4);

    const auto vault_salt = salt_of(known_salt);
    crypto::KdfWorkspace workspace;
    const auto expect_key = [&] {
        const auto key = crypto::derive_key(known_password, vault_salt, workspace);
        ASSERT_TRUE(key);
        EXPECT_EQ(to_hex(key->bytes()), known_key_hex);
        EXPECT_TRUE(testing::all_zero(workspace.contents()));
    };
    const auto expect_verify = [&](std::string_view password, std::string_view verifier, bool match) {
        EXPECT_EQ(crypto::verify_master_password(password, verifier, workspace), match ? Match : NoMatch)
            << verifier;
        EXPECT_TRUE(testing::all_zero(workspace.contents())) << verifier;
    };
    expect_verify(foreign_verifiers[1].password, foreign_verifiers[1].verifier, true);
    expect_key();
    expect_verify(known_password, known_verifier, true);
    expect_verify("otra clave", known_verifier, false);
    expect_key();
    expect_verify(known_password, bigger, true);
    EXPECT_GE(workspace.contents().size(), std::size_t{2} * 65536 * 1024);
    expect_key();
    expect_verify(foreign_verifiers[0].password, foreign_verifiers[0].verifier, true);
}

// Vault creation's order in one workspace: the verifier, then the key. The verifier is the one a
// fresh mapping accepts, and only zeros are left after each.
TEST(KdfWorkspace, VaultCreationsVerifierAndKeyShareOneWorkspace) {
    crypto::KdfWorkspace workspace;
    const auto verifier = crypto::hash_master_password(known_password, workspace);
    ASSERT_TRUE(verifier) << verifier.error();
    EXPECT_TRUE(testing::all_zero(workspace.contents()));
    const auto key = crypto::derive_key(known_password, salt_of(known_salt), workspace);
    ASSERT_TRUE(key);
    EXPECT_EQ(to_hex(key->bytes()), known_key_hex);
    EXPECT_TRUE(testing::all_zero(workspace.contents()));
    crypto::KdfWorkspace fresh;
    EXPECT_EQ(crypto::verify_master_password(known_password, *verifier, fresh), Match);
    EXPECT_EQ(crypto::verify_master_password("otra clave", *verifier, fresh), NoMatch);
}

// Argon2's working memory that cannot be had is the hasher failing, not an answer about the password:
// the right password must never be told it is wrong.
TEST(KdfWithoutWorkingMemory, DerivationsFailAsTheHasherFailingNotAsAnAnswer) {
    crypto::KdfWorkspace workspace;
    {
        const testing::RefusedMappings refused;
        const auto key = crypto::derive_key(known_password, salt_of(known_salt), workspace);
        ASSERT_FALSE(key);
        EXPECT_EQ(key.error(), "Memoria insuficiente");
        for (const std::string_view password : {known_password, std::string_view("contrasena maestra")}) {
            EXPECT_EQ(crypto::verify_master_password(password, known_verifier, workspace),
                      std::unexpected(crypto::HasherFailure::OutOfMemory))
                << password;
        }
        // Vault creation keeps its own text for a verifier that cannot be made.
        const auto verifier = crypto::hash_master_password(known_password, workspace);
        ASSERT_FALSE(verifier);
        EXPECT_EQ(verifier.error(), "Error generando hash: Memory allocation error");
        EXPECT_GT(refused.refused(), 0);
    }
    // The workspace is whole again once memory can be had.
    const auto key = crypto::derive_key(known_password, salt_of(known_salt), workspace);
    ASSERT_TRUE(key);
    EXPECT_EQ(to_hex(key->bytes()), known_key_hex);
    EXPECT_EQ(crypto::verify_master_password(known_password, known_verifier, workspace), Match);
}

// A verifier that cannot be used is still no match when memory is short: it is refused before Argon2
// asks for any, by our bounds or by libargon2's own parameter checks.
TEST(KdfWithoutWorkingMemory, UnusableVerifiersAreStillNoMatch) {
    const std::string_view unusable[] = {
        "",
        "$argon2i$v=19$m=256,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ", // no hash
        "$argon2i$v=19$m=4,t=2,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=256,t=0,p=1$c2FsaW5pZGFkLTE2Ynl0ZQ$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo",
        "$argon2i$v=19$m=256,t=2,p=1$c2FsdA$8V6m4TXEtTQYxpFsmNIXliVRXKM58Lms4PkGg1KjiXo", // 4-byte salt
        "$argon2id$v=19$m=4194304,t=3,p=4$YnJpbmRsZXgta25vd24tYW5zd2VyLXNhbHQtMzJieXQ$"
        "J0YEPIxTdejgcSUjE+1cjbU5RLLqHzV3Q+I3tHPG0NA", // beyond our bounds
    };
    crypto::KdfWorkspace workspace;
    const testing::RefusedMappings refused;
    for (const auto verifier : unusable) {
        EXPECT_EQ(crypto::verify_master_password(known_password, verifier, workspace), NoMatch) << verifier;
    }
}

TEST(KdfWithoutWorkingMemory, EveryEngineOnHugePagesReportsTheAllocationFailure) {
    const auto input = crypto::system_argon2_parameters(known_password, salt_of(known_salt));
    const testing::RefusedMappings refused;
    for (const auto engine : {crypto::Argon2Engine::Avx2, crypto::Argon2Engine::Ssse3,
                              crypto::Argon2Engine::ReferenceHugePages}) {
        std::array<std::uint8_t, 32> out{};
        EXPECT_EQ(testing::run_argon2_fresh(engine, input, out), ARGON2_MEMORY_ALLOCATION_ERROR)
            << static_cast<int>(engine);
    }
}

} // namespace
} // namespace brindlex
