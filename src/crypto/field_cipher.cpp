#include "crypto/field_cipher.hpp"

#include "base/utf8.hpp"
#include "crypto/base32.hpp"
#include "crypto/random.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <vector>

namespace brindlex::crypto {
namespace {

constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;
// RFC 8439: one nonce covers 2^32 - 1 blocks of 64 bytes beyond the Poly1305 key block.
constexpr std::uint64_t max_plaintext = (std::uint64_t{1} << 38) - 64;
// EVP works in int lengths; longer fields go through in pieces of this size.
constexpr std::size_t update_chunk = std::size_t{1} << 30;

struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The cipher is fetched once per thread and its context reused: fetching for every field costs as
// much again as the sealing itself.
struct Aead {
    std::unique_ptr<EVP_CIPHER, CipherFree> cipher{EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr)};
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context{EVP_CIPHER_CTX_new()};
};

Aead& thread_aead() {
    thread_local Aead aead;
    return aead;
}

// Clears the context's key schedule and Poly1305 state on every way out of an operation.
class ContextScrub {
public:
    explicit ContextScrub(EVP_CIPHER_CTX* context) : context_(context) {}
    ~ContextScrub() { EVP_CIPHER_CTX_reset(context_); }
    ContextScrub(const ContextScrub&) = delete;
    ContextScrub& operator=(const ContextScrub&) = delete;

private:
    EVP_CIPHER_CTX* context_;
};

// Runs `length` bytes from `in` to `out` through EVP update calls of int size.
bool update_all(EVP_CIPHER_CTX* context, std::uint8_t* out, const std::uint8_t* in, std::size_t length,
                bool encrypting) {
    std::size_t done = 0;
    while (done < length) {
        const std::size_t piece = std::min(length - done, update_chunk);
        int written = 0;
        const int ok =
            encrypting ? EVP_EncryptUpdate(context, out + done, &written, in + done, static_cast<int>(piece))
                       : EVP_DecryptUpdate(context, out + done, &written, in + done, static_cast<int>(piece));
        if (ok != 1 || static_cast<std::size_t>(written) != piece) {
            return false;
        }
        done += piece;
    }
    return true;
}

std::string cipher_failure() {
    return std::string(cipher_failure_text);
}

} // namespace

std::string crypto_error_text(const CryptoError& error) {
    switch (error.kind) {
    case CryptoError::Kind::Encryption:
        return fmt::format("Error de encriptación: {}", error.detail);
    case CryptoError::Kind::Decryption:
        return fmt::format("Error de desencriptación: {}", error.detail);
    case CryptoError::Kind::InvalidEncoding:
        return "Base64 inválido";
    case CryptoError::Kind::InvalidNonce:
        break;
    }
    return "Nonce inválido";
}

std::expected<std::string, CryptoError> encrypt_field(std::string_view plaintext, const VaultKey& key) {
    if (plaintext.size() >= max_plaintext) {
        return std::unexpected(CryptoError::encryption(cipher_failure()));
    }
    std::vector<std::uint8_t> sealed(nonce_size + plaintext.size() + tag_size);
    if (auto drawn = os_random_bytes(std::span(sealed).first(nonce_size)); !drawn) {
        return std::unexpected(CryptoError::encryption(random_source_error_text(drawn.error())));
    }

    Aead& aead = thread_aead();
    if (!aead.cipher || !aead.context) {
        return std::unexpected(CryptoError::encryption(cipher_failure()));
    }
    EVP_CIPHER_CTX* context = aead.context.get();
    // The context's key schedule is the operation's only copy of the key; the scrub clears it.
    const ContextScrub scrub(context);
    const auto* in = reinterpret_cast<const std::uint8_t*>(plaintext.data());
    std::uint8_t* out = sealed.data() + nonce_size;
    int final_written = 0;
    const bool ok =
        EVP_EncryptInit_ex2(context, aead.cipher.get(), key.bytes().data(), sealed.data(), nullptr) == 1 &&
        update_all(context, out, in, plaintext.size(), true) &&
        EVP_EncryptFinal_ex(context, out + plaintext.size(), &final_written) == 1 && final_written == 0 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(tag_size),
                            out + plaintext.size()) == 1;
    if (!ok) {
        return std::unexpected(CryptoError::encryption(cipher_failure()));
    }
    return base32_encode(sealed);
}

namespace {

// Opens one sealed field with a context that already holds the cipher and the key, into `plaintext`
// (its storage reused when it has room). `sealed` is storage for the decoded bytes (they are not
// secret). On failure `plaintext` holds no meaning; open_keyed() below wipes it.
[[nodiscard]] std::expected<void, CryptoError> open_keyed_unwiped(EVP_CIPHER_CTX* context,
                                                                  std::string_view sealed_text,
                                                                  std::vector<std::uint8_t>& sealed_bytes,
                                                                  std::string& plaintext) {
    if (!base32_decode_into(sealed_text, sealed_bytes)) {
        return std::unexpected(CryptoError::invalid_encoding());
    }
    if (sealed_bytes.size() < nonce_size) {
        return std::unexpected(CryptoError::invalid_nonce());
    }
    if (sealed_bytes.size() < nonce_size + tag_size) {
        return std::unexpected(CryptoError::decryption(cipher_failure()));
    }
    const std::size_t length = sealed_bytes.size() - nonce_size - tag_size;
    std::uint8_t* ciphertext = sealed_bytes.data() + nonce_size;
    std::uint8_t* tag = ciphertext + length;

    // The tag goes in with the nonce: one parameter call instead of a separate control call.
    const OSSL_PARAM tag_params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, tag_size),
        OSSL_PARAM_construct_end(),
    };
    plaintext.resize(length);
    auto* out = reinterpret_cast<std::uint8_t*>(plaintext.data());
    int final_written = 0;
    const bool ok = EVP_DecryptInit_ex2(context, nullptr, nullptr, sealed_bytes.data(), tag_params) == 1 &&
                    update_all(context, out, ciphertext, length, false) &&
                    EVP_DecryptFinal_ex(context, out + length, &final_written) == 1 && final_written == 0;
    if (!ok) {
        return std::unexpected(CryptoError::decryption(cipher_failure()));
    }
    if (const auto bad = base::first_utf8_error(plaintext)) {
        return std::unexpected(CryptoError::decryption(fmt::format("UTF-8 inválido en el byte {}", bad->at)));
    }
    return {};
}

// As open_keyed_unwiped(); on failure `plaintext` is wiped to its capacity and left empty, so that
// neither bytes that failed authentication nor what the text held before stay behind.
[[nodiscard]] std::expected<void, CryptoError> open_keyed(EVP_CIPHER_CTX* context,
                                                          std::string_view sealed_text,
                                                          std::vector<std::uint8_t>& sealed_bytes,
                                                          std::string& plaintext) {
    auto opened = open_keyed_unwiped(context, sealed_text, sealed_bytes, plaintext);
    if (!opened) {
        plaintext.resize(plaintext.capacity());
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        plaintext.clear();
    }
    return opened;
}

// open_keyed into a text of its own.
[[nodiscard]] std::expected<std::string, CryptoError>
open_keyed(EVP_CIPHER_CTX* context, std::string_view sealed_text, std::vector<std::uint8_t>& sealed_bytes) {
    std::string plaintext;
    if (auto opened = open_keyed(context, sealed_text, sealed_bytes, plaintext); !opened) {
        return std::unexpected(std::move(opened.error()));
    }
    return plaintext;
}

// Sets the cipher and the key in `context` for decryption; the nonce comes with each field.
bool key_for_opening(EVP_CIPHER_CTX* context, const VaultKey& key) {
    const Aead& aead = thread_aead();
    return aead.cipher &&
           EVP_DecryptInit_ex2(context, aead.cipher.get(), key.bytes().data(), nullptr, nullptr) == 1;
}

} // namespace

std::expected<std::string, CryptoError> decrypt_field(std::string_view sealed_text, const VaultKey& key) {
    Aead& aead = thread_aead();
    if (!aead.cipher || !aead.context) {
        return std::unexpected(CryptoError::decryption(cipher_failure()));
    }
    EVP_CIPHER_CTX* context = aead.context.get();
    const ContextScrub scrub(context);
    if (!key_for_opening(context, key)) {
        return std::unexpected(CryptoError::decryption(cipher_failure()));
    }
    std::vector<std::uint8_t> sealed;
    return open_keyed(context, sealed_text, sealed);
}

struct FieldOpener::Keyed {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context;
    std::vector<std::uint8_t> sealed_bytes;
};

FieldOpener::FieldOpener(const VaultKey& key) {
    auto keyed = std::make_unique<Keyed>();
    keyed->context.reset(EVP_CIPHER_CTX_new());
    if (keyed->context && key_for_opening(keyed->context.get(), key)) {
        keyed_ = std::move(keyed);
    }
}

// Freeing the context clears its key and Poly1305 state.
FieldOpener::~FieldOpener() = default;

std::expected<void, CryptoError> FieldOpener::open_into(std::string_view sealed, std::string& plaintext) {
    if (!keyed_) {
        return std::unexpected(CryptoError::decryption(cipher_failure()));
    }
    return open_keyed(keyed_->context.get(), sealed, keyed_->sealed_bytes, plaintext);
}

} // namespace brindlex::crypto
