#include "commands/errors.hpp"

#include <fmt/format.h>

namespace brindlex::commands {
namespace {

std::string database_text(const std::string& detail) {
    return fmt::format("Error de base de datos: {}", detail);
}
std::string crypto_text(const std::string& detail) {
    return fmt::format("Error de criptografía: {}", detail);
}
std::string internal_text(const std::string& detail) {
    return fmt::format("Error inesperado: {}", detail);
}

// The texts of the refusals; the kinds with a detail are written by Error::text.
std::string_view fixed_text(AuthErrorKind kind) {
    switch (kind) {
    case AuthErrorKind::InvalidPassword:
        return "Contraseña incorrecta";
    case AuthErrorKind::InvalidOtp:
        return "Código OTP inválido";
    default:
        return {};
    }
}
std::string_view fixed_text(CommandErrorKind kind) {
    switch (kind) {
    case CommandErrorKind::CredentialNotFound:
        return "Credencial no encontrada";
    case CommandErrorKind::SessionClosed:
        return session_closed_text;
    default:
        return {};
    }
}
std::string_view fixed_text(VaultErrorKind kind) {
    switch (kind) {
    case VaultErrorKind::AlreadyExists:
        return vault_exists_text;
    default:
        return {};
    }
}

} // namespace

template <class KindEnum> std::string Error<KindEnum>::text() const {
    switch (kind_) {
    case Kind::Database:
        return database_text(detail_);
    case Kind::Crypto:
        return crypto_text(detail_);
    case Kind::Internal:
        return internal_text(detail_);
    default:
        return std::string(fixed_text(kind_));
    }
}

template std::string Error<AuthErrorKind>::text() const;
template std::string Error<CommandErrorKind>::text() const;
template std::string Error<VaultErrorKind>::text() const;

} // namespace brindlex::commands
