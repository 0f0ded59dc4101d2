/*
 * Generates TOTP secrets, builds their key URI, and computes and checks six-digit codes as RFC
 * 6238 describes. totp_code_at and verify_totp decode the Base32 secret once into SecretBytes,
 * which wipes it when it leaves scope. They then call code_for_counter with a counter equal to
 * Unix seconds divided by 30. verify_totp tries three neighbouring counters against the one code
 * it received.
 */
#include "crypto/totp.hpp"

#include "base/clock.hpp"
#include "crypto/base32.hpp"
#include "crypto/random.hpp"

#include <array>
#include <fmt/format.h>
#include <limits>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <vector>

namespace brindlex::crypto {
namespace {

constexpr std::int64_t step_seconds = 30;
constexpr std::size_t code_digits = 6;
constexpr std::uint32_t modulus = 1'000'000;
// The 160 bits of a secret make 32 Base32 characters at five bits each.
constexpr std::size_t secret_bytes = 20;

using Code = std::array<char, code_digits>;

// The secret's bytes, wiped when they go out of scope.
class SecretBytes {
public:
    explicit SecretBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    ~SecretBytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

std::optional<SecretBytes> read_secret(std::string_view secret) {
    auto bytes = base32_decode(secret);
    // HMAC takes the key length as an int, so a longer key is refused before the cast below.
    if (!bytes || bytes->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return std::optional<SecretBytes>(std::in_place, std::move(*bytes));
}

// RFC 4226: HMAC-SHA1 over the big-endian counter, dynamic truncation, six digits.
std::optional<Code> code_for_counter(const SecretBytes& secret, std::uint64_t counter) {
    // The counter is written big-endian: counter 1 becomes seven zero bytes followed by 0x01.
    std::array<std::uint8_t, 8> message{};
    for (std::size_t i = 0; i < message.size(); ++i) {
        message[message.size() - 1 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_length = 0;
    static constexpr std::uint8_t no_key = 0; // HMAC wants a valid pointer even for an empty key
    const std::uint8_t* key = secret.bytes().empty() ? &no_key : secret.bytes().data();
    if (HMAC(EVP_sha1(), key, static_cast<int>(secret.bytes().size()), message.data(), message.size(),
             digest.data(), &digest_length) == nullptr ||
        digest_length != 20) {
        return std::nullopt;
    }
    // The offset is the low nibble of byte 19, from 0 to 15, so bytes offset through offset+3 stay
    // within 0..18. Masking the top bit leaves a 31-bit value.
    const std::size_t offset = digest[19] & 0x0F;
    const std::uint32_t value = (std::uint32_t{digest[offset] & 0x7FU} << 24) |
                                (std::uint32_t{digest[offset + 1]} << 16) |
                                (std::uint32_t{digest[offset + 2]} << 8) | std::uint32_t{digest[offset + 3]};
    OPENSSL_cleanse(digest.data(), digest.size());
    // The digits are written from the right, keeping leading zeros: 1234 becomes "001234".
    std::uint32_t rest = value % modulus;
    Code code{};
    for (std::size_t i = code_digits; i > 0; --i) {
        code[i - 1] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return code;
}

} // namespace

std::string generate_totp_secret() {
    std::array<std::uint8_t, secret_bytes> secret{};
    // A generator failure ends the process inside fill, so the secret is never built from unfilled
    // bytes.
    thread_rng().fill(secret);
    std::string text = base32_encode(secret);
    OPENSSL_cleanse(secret.data(), secret.size());
    return text;
}

std::string totp_key_uri(std::string_view secret) {
    return fmt::format("otpauth://totp/Brindlex:{}?secret={}&issuer=Brindlex&digits=6&period=30",
                       totp_account_label, secret);
}

std::optional<std::string> totp_code_at(std::string_view secret, std::int64_t unix_seconds) {
    if (unix_seconds < 0) {
        return std::nullopt;
    }
    const auto bytes = read_secret(secret);
    if (!bytes) {
        return std::nullopt;
    }
    // For example, 59 seconds gives counter 1 and 60 seconds gives counter 2.
    const auto code = code_for_counter(*bytes, static_cast<std::uint64_t>(unix_seconds / step_seconds));
    if (!code) {
        return std::nullopt;
    }
    return std::string(code->begin(), code->end());
}

bool verify_totp(std::string_view secret, std::string_view code) {
    const std::int64_t now = base::now_unix_seconds();
    if (now < 0) {
        return false;
    }
    const auto bytes = read_secret(secret);
    if (!bytes) {
        return false;
    }
    const std::int64_t step = now / step_seconds;
    // One step either side of now is accepted, so a code can match for up to 90 seconds.
    for (const std::int64_t offset : {-1, 0, 1}) {
        const std::int64_t counter = step + offset;
        // This skip happens only when now is under 30 seconds, where step 0 minus one would be
        // negative.
        if (counter < 0) {
            continue; // no step before 1970
        }
        const auto expected = code_for_counter(*bytes, static_cast<std::uint64_t>(counter));
        // If HMAC fails for any counter, the whole check answers false.
        if (!expected) {
            return false;
        }
        // Same length, then all six bytes compared without an early exit.
        if (code.size() == code_digits && CRYPTO_memcmp(code.data(), expected->data(), code_digits) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace brindlex::crypto
