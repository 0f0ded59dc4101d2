#include "database/utf8_fault_text.hpp"

#include "base/utf8.hpp"

#include <cstdint>
#include <fmt/format.h>

namespace brindlex::database {

std::optional<std::string> utf8_fault_text(std::string_view bytes) {
    const auto error = base::first_utf8_error(bytes);
    if (!error) {
        return std::nullopt;
    }
    switch (error->fault) {
    case base::Utf8Fault::bad_lead:
        return fmt::format("invalid UTF-8 lead byte 0x{:02X} at byte {}",
                           static_cast<std::uint8_t>(bytes[error->at]), error->at);
    case base::Utf8Fault::cut_short:
        return fmt::format("incomplete UTF-8 sequence at byte {}", error->at);
    case base::Utf8Fault::bad_trail:
    case base::Utf8Fault::none:
        break;
    }
    return fmt::format("invalid UTF-8 sequence at byte {}", error->at);
}

} // namespace brindlex::database
