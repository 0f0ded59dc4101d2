#include "database/utf8.hpp"

#include "crypto/utf8.hpp"

#include <cstdint>
#include <fmt/format.h>

namespace brindlex::database {

std::optional<std::string> utf8_fault(std::string_view bytes) {
    const auto byte_at = [&](std::size_t i) {
        return static_cast<std::uint8_t>(bytes[i]);
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        i += crypto::ascii_run(bytes, i);
        if (i == bytes.size()) {
            break;
        }
        const std::uint8_t lead = byte_at(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const auto [length, low, high] = crypto::utf8_lead(lead);
        if (length == 0) {
            return fmt::format("invalid UTF-8 lead byte 0x{:02X} at byte {}", lead, i);
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= bytes.size()) {
                return fmt::format("incomplete UTF-8 sequence at byte {}", i);
            }
            const std::uint8_t next = byte_at(i + k);
            const bool fits = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!fits) {
                return fmt::format("invalid UTF-8 sequence at byte {}", i);
            }
        }
        i += length;
    }
    return std::nullopt;
}

} // namespace brindlex::database
