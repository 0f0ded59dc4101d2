/*
 * Checks field encryption. encrypt_field seals text under a 32-byte VaultKey as a random 12-byte
 * nonce, ciphertext and 16-byte tag, written as unpadded upper-case Base32; decrypt_field reverses
 * it. Errors fall into three kinds: InvalidEncoding for text that is not Base32, InvalidNonce when
 * fewer than 12 bytes decode, and Decryption for a failed tag or opened bytes that are not UTF-8.
 * FieldOpener opens many fields into one reused string and must give decrypt_field's results.
 * VaultKey tests cover zeroing, explicit copying and moves.
 */
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/random.hpp"
#include "support/vault_key_bytes.hpp"
#include "test_bytes.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <type_traits>
#include <utility>

namespace brindlex {
namespace {

using crypto::CryptoError;
using crypto::decrypt_field;
using crypto::encrypt_field;
using crypto::VaultKey;
using Kind = CryptoError::Kind;

// Reads the first 32 decoded bytes, so `hex` must hold at least 64 digits.
VaultKey key_from_hex(std::string_view hex) {
    const auto bytes = testing::from_hex(hex);
    return VaultKey(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

VaultKey random_key() {
    VaultKey key;
    crypto::thread_rng().fill(key.mutable_bytes());
    return key;
}

// 28 bytes of overhead (12 nonce, 16 tag), then Base32 rounded up. An empty field gives (224 + 4)
// / 5 = 45 characters; 7 bytes give 35 bytes, i.e. 56 characters.
std::size_t sealed_length(std::size_t plaintext_bytes) {
    return ((28 + plaintext_bytes) * 8 + 4) / 5;
}

// Made independently with Node's crypto (createCipheriv "chacha20-poly1305", no associated data) and
// Python's base64.b32encode with the "=" removed. Key 80..9f and nonce 070000004041424344454647 as in
// RFC 8439, section 2.8.2.
constexpr std::string_view kat_key = "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f";
// Split into two literals so the hex escape \xB1 ends before the following "a", which would
// otherwise be read as another hex digit.
constexpr std::string_view kat_plaintext = "contrase\xC3\xB1"
                                           "a: caf\xC3\xA9 \xE2\x98\x95";
constexpr std::string_view kat_sealed =
    "A4AAAACAIFBEGRCFIZD7YFEHFFZZYM672ZJ65QIW4JV4QATJVDOZDFG2IC667UPPMWRR2WAUKPS5VBGF";
// Only nonce and tag: 45 characters, 28 bytes. It shares its nonce with kat_sealed, so the first
// 19 characters agree.
constexpr std::string_view kat_sealed_empty = "A4AAAACAIFBEGRCFIZD2A6CNPJDRN476WT3E472LHG7QI";

TEST(FieldCipher, OpensIndependentlyMadeKnownAnswers) {
    const VaultKey key = key_from_hex(kat_key);
    EXPECT_EQ(decrypt_field(kat_sealed, key).value(), kat_plaintext);
    EXPECT_EQ(decrypt_field(kat_sealed_empty, key).value(), "");
}

TEST(FieldCipher, SealedBytesAreNonceCiphertextAndTag) {
    const VaultKey key = key_from_hex(kat_key);
    const auto sealed = encrypt_field(kat_plaintext, key);
    ASSERT_TRUE(sealed);
    // Decoded length is nonce, plaintext bytes and tag: 12 + n + 16.
    EXPECT_EQ(crypto::base32_decode(*sealed).value().size(), 12 + kat_plaintext.size() + 16);
    EXPECT_EQ(decrypt_field(*sealed, key).value(), kat_plaintext);
}

TEST(FieldCipher, EverySealDrawsAFreshNonceAndOpensToThePlaintext) {
    const VaultKey key = random_key();
    const auto a = encrypt_field("correo@ejemplo.com", key);
    const auto b = encrypt_field("correo@ejemplo.com", key);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // 19 characters are 95 bits, all inside the 96-bit nonce, so differing there means the nonces
    // differ, not just the ciphertexts.
    EXPECT_NE(a->substr(0, 19), b->substr(0, 19)); // the first 19 characters are nonce bits only
    EXPECT_EQ(decrypt_field(*a, key).value(), "correo@ejemplo.com");
    EXPECT_EQ(decrypt_field(*b, key).value(), "correo@ejemplo.com");
}

TEST(FieldCipher, SealedLengthGrowsWithUtf8Bytes) {
    const VaultKey key = random_key();
    const std::string long_text(1000, 'x');
    for (const std::string_view plaintext :
         {std::string_view(""), std::string_view("a"), std::string_view("\xC3\xB1"),
          std::string_view("日本語のメモ"), std::string_view("\xF0\x9F\x94\x91 clave"),
          std::string_view(long_text)}) {
        const auto sealed = encrypt_field(plaintext, key);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->size(), sealed_length(plaintext.size())) << plaintext;
        for (const char c : *sealed) {
            // Only A–Z and 2–7: no padding, no lower case.
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7')) << *sealed;
        }
        EXPECT_EQ(decrypt_field(*sealed, key).value(), plaintext);
    }
    EXPECT_EQ(encrypt_field("", key)->size(), 45U);
}

TEST(FieldCipher, LowerCaseSealedTextOpens) {
    const VaultKey key = random_key();
    std::string sealed = encrypt_field("nota", key).value();
    for (char& c : sealed) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(decrypt_field(sealed, key).value(), "nota");
    // Trailing padding is accepted as well.
    EXPECT_EQ(decrypt_field(sealed + "===", key).value(), "nota");
}

TEST(FieldCipher, ShortTextsGiveInvalidNonceThenDecryption) {
    const VaultKey key = random_key();
    EXPECT_EQ(decrypt_field("", key).error().kind, Kind::InvalidNonce);
    // 19 characters decode to 11 bytes, one short of a nonce. 20 characters give 12 bytes: a nonce
    // with no tag, which fails as Decryption.
    EXPECT_EQ(decrypt_field(std::string(19, 'A'), key).error().kind, Kind::InvalidNonce); // 11 bytes
    EXPECT_EQ(decrypt_field(std::string(20, 'A'), key).error().kind, Kind::Decryption);   // 12 bytes
    for (std::size_t length = 0; length < 12; ++length) {
        const auto text = crypto::base32_encode(std::vector<std::uint8_t>(length, 0x5A));
        EXPECT_EQ(decrypt_field(text, key).error().kind, Kind::InvalidNonce) << length;
    }
    // 12 to 27 bytes: a nonce but no room for a tag, or a tag that cannot match.
    for (std::size_t length = 12; length <= 27; ++length) {
        std::vector<std::uint8_t> bytes(length);
        crypto::thread_rng().fill(bytes);
        const auto opened = decrypt_field(crypto::base32_encode(bytes), key);
        ASSERT_FALSE(opened);
        // Too short for a tag gives exactly the error a wrong tag gives, text included.
        EXPECT_EQ(opened.error(), CryptoError::decryption(std::string(crypto::cipher_failure_text)))
            << length;
    }
}

TEST(FieldCipher, TamperedTextOrAnotherKeyGivesDecryption) {
    const VaultKey key = random_key();
    const std::string sealed = encrypt_field("secreto", key).value();
    // 35 bytes are exactly 56 characters, so every character carries sealed bits; change each one.
    ASSERT_EQ(sealed.size(), 56U);
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        std::string tampered = sealed;
        // Swapping between two valid Base32 letters keeps the text decodable, so every failure
        // comes from the tag, not the encoding.
        tampered[i] = tampered[i] == 'A' ? 'B' : 'A';
        const auto opened = decrypt_field(tampered, key);
        ASSERT_FALSE(opened) << i;
        EXPECT_EQ(opened.error().kind, Kind::Decryption) << i;
    }
    const auto other = decrypt_field(sealed, random_key());
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind, Kind::Decryption);
    EXPECT_EQ(crypto_error_text(other.error()), "Error de desencriptación: fallo del cifrado autenticado");
}

TEST(FieldCipher, CharactersOutsideBase32GiveInvalidEncoding) {
    const VaultKey key = random_key();
    const std::string sealed = encrypt_field("secreto", key).value();
    // Each bad character is inserted at the start, the middle and past the end of a good field;
    // the position must not change the error kind.
    for (const std::string_view bad : {"0", "1", "8", "9", "-", "\xC3\xA9", " ", "+", "\x80"}) {
        for (const std::size_t at : {std::size_t{0}, sealed.size() / 2, sealed.size()}) {
            std::string text = sealed;
            text.insert(at, bad);
            const auto opened = decrypt_field(text, key);
            ASSERT_FALSE(opened) << bad;
            EXPECT_EQ(opened.error().kind, Kind::InvalidEncoding) << bad;
            EXPECT_EQ(crypto_error_text(opened.error()), "Base64 inválido");
        }
    }
}

TEST(FieldCipher, OpenedBytesThatAreNotUtf8GiveDecryption) {
    const VaultKey key = random_key();
    // encrypt_field seals any bytes. decrypt_field refuses opened bytes that are not UTF-8: a lone
    // 0xFF, a truncated sequence, a surrogate, an overlong form and a value past U+10FFFF.
    for (const std::string_view bytes : {"\xFF", "ok\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"}) {
        const auto sealed = encrypt_field(bytes, key);
        ASSERT_TRUE(sealed);
        const auto opened = decrypt_field(*sealed, key);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, Kind::Decryption);
        EXPECT_TRUE(crypto_error_text(opened.error()).starts_with("Error de desencriptación: UTF-8 inválido"))
            << crypto_error_text(opened.error());
    }
}

TEST(FieldCipher, AnOpenerGivesWhatDecryptFieldGivesForEveryFieldInTurn) {
    const VaultKey key = random_key();
    const std::string sealed = encrypt_field("secreto", key).value();
    std::string tampered = sealed;
    // Flips one character in the middle of the 56-character field.
    tampered[30] = tampered[30] == 'A' ? 'B' : 'A';
    // Failures of every kind between good fields: each field is opened on its own nonce and tag.
    const std::vector<std::string> fields = {std::string(kat_sealed),
                                             sealed,
                                             tampered,
                                             encrypt_field("", key).value(),
                                             "no es base32!",
                                             sealed,
                                             encrypt_field("otro", random_key()).value(),
                                             "AAAA",
                                             encrypt_field("\xC3", key).value(),
                                             sealed,
                                             encrypt_field("contrase\xC3\xB1"
                                                           "a",
                                                           key)
                                                 .value()};
    // One text takes every field in turn, as sign-in reuses a record's texts from row to row.
    std::string reused;
    // Returns the shared string by value on success, so the opener's result compares directly with
    // decrypt_field's.
    const auto open_with = [&reused](crypto::FieldOpener& opener,
                                     std::string_view field) -> std::expected<std::string, CryptoError> {
        if (auto opened = opener.open_into(field, reused); !opened) {
            return std::unexpected(opened.error());
        }
        return reused;
    };
    // One opener takes every field in order, so a failure followed by a good field shows the
    // failure left nothing that spoils later fields.
    crypto::FieldOpener opener(key);
    for (const std::string& field : fields) {
        EXPECT_EQ(open_with(opener, field), decrypt_field(field, key)) << field;
    }
    // A separate opener for the known-answer key, which differs from the random one.
    crypto::FieldOpener kat_opener(key_from_hex(kat_key));
    EXPECT_EQ(open_with(kat_opener, kat_sealed), std::string(kat_plaintext));
    EXPECT_EQ(open_with(kat_opener, kat_sealed_empty), std::string());
}

// The opener deciphers into the text before the tag is checked, so a field whose tag fails has put
// unauthenticated bytes there, over what the text held before (another field's secret, longer than
// this one): none of it may stay anywhere in the text's storage.
TEST(FieldCipher, AFieldThatFailsItsTagLeavesTheWholeTextZeroed) {
    const VaultKey key = random_key();
    auto sealed_bytes = crypto::base32_decode(encrypt_field("clave del banco 1234", key).value()).value();
    // Changes only the tag. Re-encoding keeps the text valid Base32, so the failure must come from
    // the tag check.
    sealed_bytes.back() ^= 0x01; // the tag's last byte: the text is still well-formed Base32
    const std::string tampered = crypto::base32_encode(sealed_bytes);

    std::string text = "la nota anterior, con otra clave secreta: Zq7-Mw2-Kp9-Xr4";
    const char* const storage = text.data();
    const std::size_t capacity = text.capacity();
    // sealed_bytes.size() - 28 is the field's plaintext length (20 bytes), so the old text extends
    // past anything the opener writes.
    ASSERT_GT(text.size(), sealed_bytes.size() - 28); // longer than the field: its tail is not overwritten

    crypto::FieldOpener opener(key);
    const auto opened = opener.open_into(tampered, text);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), CryptoError::decryption(std::string(crypto::cipher_failure_text)));
    EXPECT_TRUE(text.empty());
    // The string must keep its buffer; otherwise the count below would examine memory the text no
    // longer owns.
    ASSERT_EQ(text.data(), storage); // the same storage, so the bytes below are the ones it held
    // Counts zero bytes over the full capacity, not just the size, so bytes past the end of the
    // emptied string are checked too.
    EXPECT_EQ(std::count(storage, storage + capacity, '\0'), static_cast<std::ptrdiff_t>(capacity))
        << "bytes left in the text's storage: " << ::testing::PrintToString(std::string(storage, capacity));
}

TEST(FieldCipher, ErrorTexts) {
    EXPECT_EQ(crypto_error_text(CryptoError::encryption("x")), "Error de encriptación: x");
    EXPECT_EQ(crypto_error_text(CryptoError::decryption("y")), "Error de desencriptación: y");
    EXPECT_EQ(crypto_error_text(CryptoError::invalid_encoding()), "Base64 inválido");
    EXPECT_EQ(crypto_error_text(CryptoError::invalid_nonce()), "Nonce inválido");
}

TEST(FieldCipher, ThreadsSealAndOpenIndependently) {
    const VaultKey key = random_key();
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        // Each of four threads seals and opens 200 fields under one shared key. Each thread counts
        // only into its own slot, and the counts are read after every join.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string text = "hilo " + std::to_string(t) + " campo " + std::to_string(i);
                const auto sealed = encrypt_field(text, key);
                if (!sealed || decrypt_field(*sealed, key) != text) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(VaultKeyTest, StartsZeroWipesAndComparesByContent) {
    VaultKey key;
    // A default VaultKey holds 32 zero bytes.
    EXPECT_TRUE(testing::is_all_zero(key));
    crypto::thread_rng().fill(key.mutable_bytes());
    EXPECT_FALSE(testing::is_all_zero(key));
    // copy() is the only way to get a second key, since copy construction and assignment are
    // deleted (static_assert below); equality compares content.
    VaultKey copy = key.copy();
    EXPECT_EQ(copy, key);
    copy.mutable_bytes()[31] ^= 1;
    EXPECT_FALSE(copy == key);
    // wipe() zeroes the key in place, making it equal to a default-built key.
    key.wipe();
    EXPECT_TRUE(testing::is_all_zero(key));
    EXPECT_EQ(key, VaultKey{});
}

// A second key in memory is made only on purpose: no copy by construction or assignment.
static_assert(!std::is_copy_constructible_v<VaultKey> && !std::is_copy_assignable_v<VaultKey>);

TEST(VaultKeyTest, MovingLeavesNoKeyBehindInTheSource) {
    VaultKey source;
    crypto::thread_rng().fill(source.mutable_bytes());
    const VaultKey expected = source.copy();

    VaultKey constructed(std::move(source));
    EXPECT_EQ(constructed, expected);
    // A moved-from key is zeroed, so moving never leaves a second copy of the key in memory.
    EXPECT_TRUE(testing::is_all_zero(source)); // NOLINT(bugprone-use-after-move): the point of the test

    VaultKey assigned;
    assigned = std::move(constructed);
    EXPECT_EQ(assigned, expected);
    EXPECT_TRUE(testing::is_all_zero(constructed)); // NOLINT(bugprone-use-after-move)

    VaultKey& same = assigned;
    // Moving a key into itself must not zero it, though moving from another key zeroes the source.
    assigned = std::move(same); // a self-move keeps the key
    EXPECT_EQ(assigned, expected);
}

} // namespace
} // namespace brindlex
