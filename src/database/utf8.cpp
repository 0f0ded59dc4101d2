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
        // Length of the sequence and the allowed range of its second byte; the later bytes are always
        // 0x80..0xBF. The narrowed second-byte ranges rule out overlong forms, surrogates and values
        // above U+10FFFF.
        std::size_t length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if (lead == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            length = 3;
        } else if (lead == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        } else if (lead == 0xF4) {
            length = 4;
            high = 0x8F;
        } else {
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
