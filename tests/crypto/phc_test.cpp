/*
 * Checks the unpadded Base64 codec and the Argon2 PHC string reader and writer against fixed
 * strings. The Base64 tests pin the alphabet and refuse padding, impossible lengths and leftover
 * bits. The PHC tests read a known verifier field by field, send it back through the writer, and
 * list strings the reader must refuse. The last test ties the writer's salt limit to the reader's,
 * so no string the writer would refuse can be read back.
 */
#include "crypto/phc.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

namespace brindlex {
namespace {

using crypto::Argon2Variant;
using crypto::base64_decode_unpadded;
using crypto::base64_encode_unpadded;
using crypto::format_phc_string;
using crypto::parse_phc_string;
using testing::bytes_of;

// Each pair is checked in both directions, so encoding and decoding must agree. Lengths 0 to 6
// cover every remainder modulo 3: a final group of 1, 2 or 3 bytes becomes 2, 3 or 4 characters.
TEST(Base64, Rfc4648VectorsWithoutPaddingBothWays) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64_encode_unpadded(bytes_of(bytes)), text);
        const auto decoded = base64_decode_unpadded(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, bytes_of(bytes));
    }
    // 0xFB 0xFF splits into the 6-bit values 62, 63 and 60, the last with two zero bits appended.
    // The output therefore proves that '+' and '/' are the alphabet's last two characters, not '-'
    // and '_'.
    EXPECT_EQ(base64_encode_unpadded(std::vector<std::uint8_t>{0xFB, 0xFF}), "+/8");
}

// Refused in turn: '=' padding; lengths of 1 or 5 characters, whose 6 or 30 bits can't end on a
// byte boundary; "Zh" and "Zm9", which have the lengths of "Zg" and "Zm8" but set bits in the
// unused tail ('h' leaves 0001 in four spare bits, '9' leaves 01 in two); the URL-safe '-' and
// '_'; and whitespace anywhere.
TEST(Base64, RefusesPaddingForeignCharactersImpossibleLengthsAndNonCanonicalBits) {
    for (const std::string_view text :
         {"Zg==", "Zm8=", "Z", "Zm9vY", "Zh", "Zm9", "Zm-v", "Zm_v", "Zm9v\n", "Zm 9v"}) {
        EXPECT_FALSE(base64_decode_unpadded(text)) << text;
    }
    // The canonical form of the 2-byte case still decodes, so the refusal of "Zm9" comes from its
    // spare bits and not from its length.
    EXPECT_TRUE(base64_decode_unpadded("Zm8"));
}

// A complete argon2id verifier with 65536 KiB (64 MiB) of memory, 3 passes and 4 lanes. Its salt
// is 32 bytes, and its 43-character hash decodes to 32 bytes (43 × 6 = 258 bits, two spare).
constexpr std::string_view known_verifier =
    "$argon2id$v=19$m=65536,t=3,p=4$YnJpbmRsZXgta25vd24tYW5zd2VyLXNhbHQtMzJieXQ$"
    "J0YEPIxTdejgcSUjE+1cjbU5RLLqHzV3Q+I3tHPG0NA";

// Memory is checked exactly as written in KiB, while salt and hash are compared as decoded bytes.
TEST(PhcString, ReadsEveryFieldOfAVerifier) {
    const auto phc = parse_phc_string(known_verifier);
    ASSERT_TRUE(phc);
    EXPECT_EQ(phc->parameters.variant, Argon2Variant::Argon2id);
    EXPECT_EQ(phc->parameters.version, 19U);
    EXPECT_EQ(phc->parameters.memory_kib, 65536U);
    EXPECT_EQ(phc->parameters.passes, 3U);
    EXPECT_EQ(phc->parameters.lanes, 4U);
    EXPECT_EQ(phc->salt, bytes_of("brindlex-known-answer-salt-32byt"));
    EXPECT_EQ(testing::to_hex(phc->hash), "2746043c8c5375e8e071252313ed5c8db53944b2ea1f357743e237b473c6d0d0");
}

TEST(PhcString, WritesWhatItReadsAndNamesTheVersionAlways) {
    // Writing what was read must reproduce the exact text, so the writer keeps the field order and
    // the unpadded encoding.
    EXPECT_EQ(format_phc_string(*parse_phc_string(known_verifier)).value(), known_verifier);
    // A string without the v= field is accepted and given version 19. The writer then always emits
    // v=19, so its output differs from this input by that one field.
    const auto no_version = parse_phc_string("$argon2d$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA");
    ASSERT_TRUE(no_version);
    EXPECT_EQ(no_version->parameters.variant, Argon2Variant::Argon2d);
    EXPECT_EQ(no_version->parameters.version, 19U);
    EXPECT_EQ(format_phc_string(*no_version).value(),
              "$argon2d$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA");
}

// The 14-character hash used throughout decodes to 10 bytes (84 bits, four spare) and is accepted,
// while the 12-character, 9-byte hash in the refusal list is not.
TEST(PhcString, AcceptsVariantsVersionSixteenAndHashLengthBounds) {
    const std::string_view accepted[] = {
        "$argon2i$v=16$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        // 64-byte hash
        "$argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
        // 48-byte salt: the 64 characters the salt field holds
        "$argon2id$v=19$m=64,t=1,p=1$eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4$"
        "AAAAAAAAAAAAAA",
    };
    for (const auto text : accepted) {
        EXPECT_TRUE(parse_phc_string(text)) << text;
    }
    // Version 16 is kept as 16, not raised to 19. Versions 13 and 20 are refused below.
    EXPECT_EQ(parse_phc_string(accepted[0])->parameters.version, 16U);
    EXPECT_EQ(parse_phc_string(accepted[1])->hash.size(), 64U);
    EXPECT_EQ(parse_phc_string(accepted[2])->salt.size(), 48U);
}

// Each string fails for one reason. The identifier match is case-sensitive and other schemes are
// refused. The version must be plain decimal without leading zeros and come before the parameters.
// Parameters must be exactly m, t, p in that order, each once, as unsigned decimals without sign
// or leading zero that fit in 32 bits (4294967296 is 2^32). Salt and hash must be non-empty,
// unpadded and in the Base64 alphabet.
TEST(PhcString, RefusesEverythingThatIsNotAUsableArgon2String) {
    const std::string_view refused[] = {
        "",
        "argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",       // no leading "$"
        "$argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ",                     // no hash
        "$argon2id$v=19$m=64,t=1,p=1",                                 // no salt, no hash
        "$argon2id$v=19$m=64,t=1,p=1$$AAAAAAAAAAAAAA",                 // empty salt
        "$argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$",                    // empty hash
        "$argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAA",        // 9-byte hash
        "$argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA$AAAA", // a field too many
        "$argon2$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",        // unknown id
        "$Argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$scrypt$ln=15,r=8,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=20$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA", // version 20
        "$argon2id$v=13$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=019$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$c2FsdHNhbHQ$AAAAAAAAAAAAAA",                      // no parameters
        "$argon2id$v=19$m=64,t=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",             // p missing
        "$argon2id$v=19$m=64,t=1,p=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",     // p twice
        "$argon2id$v=19$m=64,t=1,p=1,x=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",     // unknown parameter
        "$argon2id$v=19$m=064,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",        // leading zero
        "$argon2id$v=19$m=-64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",        // sign
        "$argon2id$v=19$m=4294967296,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA", // beyond 32 bits
        "$argon2id$v=19$m=64,,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$m=64,t=1,p=1,$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$m=64,t=1,p=$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$m=64,t=1,p1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        // The three parameters only in the order m, t, p, the one every Argon2 string is written in.
        "$argon2id$v=19$p=1,t=1,m=64$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$t=1,m=64,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$m=64,p=1,t=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$m=64,t=1,m=64$c2FsdHNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ=$AAAAAAAAAAAAAA",  // padded salt
        "$argon2id$v=19$m=64,t=1,p=1$c2FsdHNhbHQ$AAAAAAAAAAAAAA==", // padded hash
        "$argon2id$v=19$m=64,t=1,p=1$c2Fs*HNhbHQ$AAAAAAAAAAAAAA",
        "$argon2id$m=64,t=1,p=1$v=19$c2FsdHNhbHQ$AAAAAAAAAAAAAA", // version after parameters
        // 49-byte salt: 66 characters, more than the salt field holds
        "$argon2id$v=19$m=64,t=1,p=1$eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA$"
        "AAAAAAAAAAAAAA",
    };
    for (const auto text : refused) {
        EXPECT_FALSE(parse_phc_string(text)) << text;
    }
}

// A 48-byte salt encodes to exactly the 64 characters the salt field holds. One byte more gives 49
// × 8 = 392 bits, which need 66 characters, so it must be refused.
TEST(PhcString, RefusesToWriteASaltLongerThanTheSaltFieldHolds) {
    crypto::PhcString phc{.parameters = {.variant = Argon2Variant::Argon2id,
                                         .version = 19,
                                         .memory_kib = 64,
                                         .passes = 1,
                                         .lanes = 1},
                          .salt = std::vector<std::uint8_t>(48, 7),
                          .hash = std::vector<std::uint8_t>(32, 9)};
    EXPECT_TRUE(format_phc_string(phc)); // 48 bytes: exactly 64 characters
    EXPECT_EQ(crypto::encode_phc_salt(phc.salt).value().size(), 64U);
    phc.salt.push_back(7);
    const auto written = format_phc_string(phc);
    ASSERT_FALSE(written);
    // The error carries a fixed prefix followed by the cause, and the stream shows the whole text
    // on failure.
    EXPECT_TRUE(written.error().starts_with("Salt inválido: ")) << written.error();
    // The writer reports the salt encoder's own error unchanged, so both give the same text.
    EXPECT_EQ(crypto::encode_phc_salt(phc.salt).error(), written.error());
    // What the writer refuses the reader does not take either.
    crypto::PhcString shorter = phc;
    // The writer can't produce the 49-byte string, so a valid 48-byte string is written instead.
    shorter.salt.pop_back();
    std::string text = format_phc_string(shorter).value();
    // find locates the 64-character salt, and replace swaps exactly those 64 characters for the
    // 66-character encoding. Every other field stays valid, so only the salt length can make the
    // reader refuse.
    text.replace(text.find(base64_encode_unpadded(shorter.salt)), 64, base64_encode_unpadded(phc.salt));
    EXPECT_FALSE(parse_phc_string(text)) << text;
}

} // namespace
} // namespace brindlex
