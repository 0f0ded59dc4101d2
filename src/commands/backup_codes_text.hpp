#pragma once

#include <expected>
#include <span>
#include <string>

namespace brindlex::commands {

// The backup codes as the compact JSON array of strings that is sealed into the vault, e.g.
// ["12345678","87654321"]. Codes are digits; a quote or a backslash would be escaped as JSON escapes
// it, and any other byte outside printable ASCII is refused (with the internal error's detail)
// rather than written in a form of our own. The text is sized before it is written, so a growing
// buffer leaves no copy of the codes behind; a refused text is wiped.
[[nodiscard]] std::expected<std::string, std::string> backup_codes_text(std::span<const std::string> codes);

} // namespace brindlex::commands
