/*
 * Tests time-based one-time codes. totp_code_at computes the six-digit code for a Base32 secret at
 * a given Unix time, and verify_totp checks a submitted code against the time the FixedClock is
 * set to. The published SHA-1 vectors pin the algorithm. Further tests pin the window of one
 * 30-second step either side, exact string comparison, how the secret is read, the refusal of
 * times before 1970, and the form of generated secrets and of the key URI.
 */
#include "crypto/base32.hpp"
#include "crypto/totp.hpp"
#include "support/fixed_clock.hpp"

#include <gtest/gtest.h>
#include <set>

namespace brindlex {
namespace {

using crypto::totp_code_at;
using crypto::verify_totp;
using testing::FixedClock;

// RFC 6238 appendix B: the ASCII key "12345678901234567890" as Base32, and the SHA-1 codes at the six
// published times (the last six digits of each eight-digit value).
constexpr std::string_view rfc_secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// A published time in Unix seconds with its expected code, kept as text so that leading zeros
// count.
struct RfcVector {
    std::int64_t time;
    std::string_view code;
};
// The last time, 20000000000, doesn't fit in 32 bits, so the time must be handled as a 64-bit
// value.
constexpr RfcVector rfc6238_vectors[] = {
    {59, "287082"},         {1111111109, "081804"}, {1111111111, "050471"},
    {1234567890, "005924"}, {2000000000, "279037"}, {20000000000, "353130"},
};

TEST(Totp, Rfc6238Sha1VectorsAreAcceptedAtTheirTimes) {
    // The ASCII key's Base32 form is checked first, so a mismatch in the vectors can't be blamed
    // on the secret.
    ASSERT_EQ(
        crypto::base32_encode(std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
                                                        '1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}),
        rfc_secret);
    FixedClock clock(0);
    // Each vector is checked both ways: by verify_totp at the clock's time, and by totp_code_at
    // given that time directly.
    for (const auto& [time, code] : rfc6238_vectors) {
        clock.set(time);
        EXPECT_TRUE(verify_totp(rfc_secret, code)) << time;
        EXPECT_EQ(totp_code_at(rfc_secret, time), code) << time;
    }
}

TEST(Totp, AcceptsPreviousCurrentAndNextStepOnly) {
    // 081804 is the code of the step that starts at b; it counts while now lies in [b - 30, b + 60).
    const std::int64_t b = 1111111080;
    const std::string code = std::string(rfc6238_vectors[1].code);
    FixedClock clock(b);
    // Traced: at b + 59 the current step starts at b + 30, so the code's step is the previous one
    // and passes, while at b + 60 it is two steps back and fails. At b - 30 it is the next step
    // and passes; at b - 31 it is two steps ahead and fails.
    const std::pair<std::int64_t, bool> cases[] = {
        {b - 61, false}, {b - 31, false}, {b - 30, true},  {b, true},       {b + 29, true},
        {b + 30, true},  {b + 59, true},  {b + 60, false}, {b + 90, false},
    };
    for (const auto& [now, accepted] : cases) {
        clock.set(now);
        EXPECT_EQ(verify_totp(rfc_secret, code), accepted) << "now " << now;
    }
}

TEST(Totp, CodeIsComparedExactlyAsSent) {
    FixedClock clock(1111111109); // code 081804, with its leading zero
    // Missing, extra or dropped digits, separators, surrounding whitespace, the empty string and
    // full-width digits are all refused, so nothing is normalised before the comparison.
    const std::string_view refused[] = {
        "81804",   "0818040", "08180",    "081 804", "081-804",
        " 081804", "081804 ", "081804\n", "",        "０８１８０４",
    };
    EXPECT_TRUE(verify_totp(rfc_secret, "081804"));
    for (const auto code : refused) {
        EXPECT_FALSE(verify_totp(rfc_secret, code)) << code;
    }
    // The explicit lengths keep the NUL inside the view. A comparison that stopped at the first
    // NUL would see "081804" or "08180"; both inputs must still be refused.
    EXPECT_FALSE(verify_totp(rfc_secret, std::string_view("081804\0", 7)));
    EXPECT_FALSE(verify_totp(rfc_secret, std::string_view("08180\0", 6)));
}

TEST(Totp, SecretIsReadAsBase32InEitherCase) {
    FixedClock clock(1234567890);
    // Lower-case letters and trailing '=' padding are both accepted.
    EXPECT_TRUE(verify_totp("gezdgnbvgy3tqojqgezdgnbvgy3tqojq", "005924"));
    EXPECT_TRUE(verify_totp("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ====", "005924"));
    // Each secret is refused by both functions: '0' lies outside the Base32 alphabet, and so do
    // '-', a space, a two-byte UTF-8 letter, and '=' before the end.
    for (const std::string_view secret :
         {"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJ0", "GEZDGNBVGY3TQOJQ-GEZDGNBVGY3TQOJQ",
          "GEZDGNBVGY3TQOJQ GEZDGNBVGY3TQOJQ", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJ\xC3\x89",
          "GEZDGNBVGY3TQOJQ=GEZDGNBVGY3TQOJQ"}) {
        EXPECT_FALSE(verify_totp(secret, "005924")) << secret;
        EXPECT_FALSE(totp_code_at(secret, 1234567890)) << secret;
    }
}

TEST(Totp, ClockBefore1970IsNeverAccepted) {
    FixedClock clock(-1);
    // This is the code of step 0. It counts as the next step when the clock reads -1, yet every
    // clock reading below zero refuses it.
    const std::string code = totp_code_at(rfc_secret, 0).value();
    EXPECT_FALSE(verify_totp(rfc_secret, code));
    clock.set(-31);
    EXPECT_FALSE(verify_totp(rfc_secret, code));
    // totp_code_at also refuses a negative time outright.
    EXPECT_FALSE(totp_code_at(rfc_secret, -1));
    // In the first step of 1970 there is no previous step; the current and next ones still count.
    clock.set(10);
    EXPECT_TRUE(verify_totp(rfc_secret, code));
    EXPECT_TRUE(verify_totp(rfc_secret, totp_code_at(rfc_secret, 30).value()));
}

TEST(Totp, NewSecretsAre32Base32CharactersOfTwentyBytesAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string secret = crypto::generate_totp_secret();
        // 20 bytes are 160 bits, exactly 32 Base32 characters of 5 bits each, so no padding
        // appears.
        ASSERT_EQ(secret.size(), 32U);
        for (const char c : secret) {
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7')) << secret;
        }
        EXPECT_EQ(crypto::base32_decode(secret).value().size(), 20U);
        seen.insert(secret);
    }
    // All 50 draws must differ.
    EXPECT_EQ(seen.size(), 50U);
}

TEST(Totp, NewSecretVerifiesItsOwnCurrentCode) {
    const std::string secret = crypto::generate_totp_secret();
    FixedClock clock(1'750'000'000);
    EXPECT_TRUE(verify_totp(secret, totp_code_at(secret, 1'750'000'000).value()));
}

TEST(Totp, KeyUriCarriesTheSecretAndTheFixedLabel) {
    // The label's length and its '@' are pinned. The URI must carry the secret, the issuer, six
    // digits and the 30-second period, in that order.
    EXPECT_EQ(crypto::totp_account_label.size(), 19U);
    EXPECT_NE(crypto::totp_account_label.find('@'), std::string_view::npos);
    const std::string secret = crypto::generate_totp_secret();
    EXPECT_EQ(crypto::totp_key_uri(secret), "otpauth://totp/Brindlex:usuario@brindlex.es?secret=" + secret +
                                                "&issuer=Brindlex&digits=6&period=30");
}

} // namespace
} // namespace brindlex
