// Fuzzes the Base32 reader and the sealed-field opener under one fixed key.
//
// The first byte picks the mode. Even: the rest is a sealed field text as stored; reading it as Base32
// either fails at a character inside it or gives bytes that write back and read again the same, and
// opening it fails with the kind its bytes call for (not Base32, too short for a nonce) or gives UTF-8
// text. Odd: the rest is a plain text; sealed and opened again, it comes back unchanged.

#include "base/utf8.hpp"
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/vault_key.hpp"
#include "fuzz_fail.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace brindlex;

void fail(const char* what, std::string_view detail) {
    fuzz::fail("base32_fuzz", what, detail);
}

const crypto::VaultKey& fixed_key() {
    static const crypto::VaultKey key = [] {
        std::array<std::uint8_t, crypto::VaultKey::size> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        return crypto::VaultKey(bytes);
    }();
    return key;
}

void check_reader(std::string_view text) {
    const auto decoded = crypto::base32_decode(text);
    if (!decoded) {
        if (decoded.error().position >= text.size()) {
            fail("an unreadable character outside the text", text);
        }
        return;
    }
    const std::string written = crypto::base32_encode(*decoded);
    if (written.size() != (decoded->size() * 8 + 4) / 5 ||
        written.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567") != std::string::npos) {
        fail("written Base32 of the wrong length or alphabet", written);
    }
    const auto again = crypto::base32_decode(written);
    if (!again || *again != *decoded) {
        fail("Base32 read, written and read again differs", text);
    }
}

void check_opener(std::string_view sealed) {
    const auto opened = crypto::decrypt_field(sealed, fixed_key());
    const auto bytes = crypto::base32_decode(sealed);
    if (!bytes) {
        if (opened || opened.error().kind != crypto::CryptoError::Kind::InvalidEncoding) {
            fail("a text that is not Base32 not refused as such", sealed);
        }
        return;
    }
    if (bytes->size() < 12) {
        if (opened || opened.error().kind != crypto::CryptoError::Kind::InvalidNonce) {
            fail("a text too short for its nonce not refused as such", sealed);
        }
        return;
    }
    if (opened && !base::is_valid_utf8(*opened)) {
        fail("an opened field that is not UTF-8", sealed);
    }
}

void check_seal_and_open(std::string_view plain) {
    if (!base::is_valid_utf8(plain)) {
        return;
    }
    const auto sealed = crypto::encrypt_field(plain, fixed_key());
    if (!sealed) {
        fail("sealing failed", plain);
    }
    check_reader(*sealed);
    const auto opened = crypto::decrypt_field(*sealed, fixed_key());
    if (!opened || *opened != plain) {
        fail("a sealed field does not open to its text", plain);
    }
    // The field text read in lower case is the same field.
    std::string lower = *sealed;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const auto opened_lower = crypto::decrypt_field(lower, fixed_key());
    if (!opened_lower || *opened_lower != plain) {
        fail("a sealed field in lower case does not open", plain);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        check_reader(rest);
        check_opener(rest);
    } else {
        check_seal_and_open(rest);
    }
    return 0;
}
