#pragma once

#include "crypto/vault_key.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace brindlex::crypto {

// The failure of sealing or opening a field.
struct CryptoError {
    enum class Kind {
        Encryption,      // "Error de encriptación: {}"      (detail: the cipher's failure text)
        Decryption,      // "Error de desencriptación: {}"   (detail: cipher or UTF-8 failure text)
        InvalidEncoding, // "Base64 inválido"                (the sealed text is not Base32)
        InvalidNonce,    // "Nonce inválido"                 (fewer than 12 bytes)
    };

    Kind kind = Kind::Encryption;
    std::string detail;

    static CryptoError encryption(std::string detail) { return {Kind::Encryption, std::move(detail)}; }
    static CryptoError decryption(std::string detail) { return {Kind::Decryption, std::move(detail)}; }
    static CryptoError invalid_encoding() { return {Kind::InvalidEncoding, {}}; }
    static CryptoError invalid_nonce() { return {Kind::InvalidNonce, {}}; }

    friend bool operator==(const CryptoError&, const CryptoError&) = default;
};

std::string crypto_error_text(const CryptoError& error);

// The cipher's one fixed failure text (it says nothing about the cause).
inline constexpr std::string_view cipher_failure_text = "fallo del cifrado autenticado";

// Seals `plaintext` (UTF-8) under `key` with ChaCha20-Poly1305, empty associated data and a fresh
// 12-byte nonce from the operating system: Base32 of nonce ‖ ciphertext ‖ tag.
[[nodiscard]] std::expected<std::string, CryptoError> encrypt_field(std::string_view plaintext,
                                                                    const VaultKey& key);

// Opens a sealed field text made by encrypt_field; the result is checked to be valid UTF-8.
[[nodiscard]] std::expected<std::string, CryptoError> decrypt_field(std::string_view sealed,
                                                                    const VaultKey& key);

// Opens many sealed fields under one key, as decrypt_field does, with the cipher and the key set up
// once: each field then only sets its nonce. The cipher state is its own and is cleared when the
// opener ends.
class FieldOpener {
public:
    explicit FieldOpener(const VaultKey& key);
    ~FieldOpener();
    FieldOpener(const FieldOpener&) = delete;
    FieldOpener& operator=(const FieldOpener&) = delete;

    // Opens `sealed` as decrypt_field does, into `plaintext` (its storage reused when it has room).
    // On failure `plaintext` is wiped to its capacity and left empty.
    [[nodiscard]] std::expected<void, CryptoError> open_into(std::string_view sealed, std::string& plaintext);

private:
    // The cipher keyed for opening, and storage reused for each field's decoded bytes.
    struct Keyed;
    std::unique_ptr<Keyed> keyed_; // null when the cipher could not be set up
};

} // namespace brindlex::crypto
