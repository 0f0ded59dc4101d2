#pragma once

#include "database/db_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace brindlex::commands {

// The two refusals of the session and vault rules.
inline constexpr std::string_view session_closed_text = "La sesión no está abierta";
inline constexpr std::string_view vault_exists_text = "Ya existe una bóveda";

// Every error type below turns into its one Spanish text through its variant's template at the
// moment a command returns; the error value itself never leaves the command.
//
// A storage failure carries its detail (the engine's text, or "No encontrado"), never the storage
// layer's own labelled text, so "Error de base de datos: " appears once in what the page receives.

// The kinds of each error type. Every type has Database, Crypto and Internal, which carry a detail;
// the others are refusals with a fixed text.
enum class AuthErrorKind { Database, Crypto, InvalidPassword, InvalidOtp, Internal };
enum class CommandErrorKind { Database, Crypto, CredentialNotFound, Internal, SessionClosed };
enum class VaultErrorKind { Database, Crypto, Internal, AlreadyExists };

// One error value: its kind and, for the kinds that have one, its detail.
template <class KindEnum> class Error {
public:
    using Kind = KindEnum;

    static Error database(const database::DbError& error) {
        return {Kind::Database, database::db_error_detail(error)};
    }
    // `crypto_text` is the cipher error's own whole text (for vault creation, also the verifier's
    // failure text).
    static Error crypto(std::string crypto_text) { return {Kind::Crypto, std::move(crypto_text)}; }
    static Error internal(std::string detail) { return {Kind::Internal, std::move(detail)}; }

    // The refusals. Each body names its kind, so it compiles only for the types that have it.
    static Error invalid_password() { return {Kind::InvalidPassword, {}}; }
    static Error invalid_otp() { return {Kind::InvalidOtp, {}}; }
    static Error credential_not_found() { return {Kind::CredentialNotFound, {}}; }
    static Error session_closed() { return {Kind::SessionClosed, {}}; }
    static Error already_exists() { return {Kind::AlreadyExists, {}}; }

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    std::string text() const;

private:
    Error(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

// Failures of sign-in.
using AuthError = Error<AuthErrorKind>;
// Failures of credential and collection work.
using CommandError = Error<CommandErrorKind>;
// Failures of vault creation and of the set-up code check.
using VaultError = Error<VaultErrorKind>;

// What a command returns for an error: its text, the only form that leaves the command.
template <class KindEnum> std::unexpected<std::string> refuse(const Error<KindEnum>& error) {
    return std::unexpected(error.text());
}

} // namespace brindlex::commands
