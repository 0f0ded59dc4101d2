#include "commands/text_case.hpp"

#include "base/utf8.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unicode/ucasemap.h>

namespace brindlex::commands {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};
using CaseMap = std::unique_ptr<UCaseMap, CaseMapCloser>;

// The text with each malformed sequence (as the reader splits them) replaced by U+FFFD, the way
// ICU's own conversions replace them; `first_error` is where the first one starts.
std::string with_replacements(std::string_view text, std::size_t first_error) {
    std::string out(text.substr(0, first_error));
    out.reserve(text.size() + text.size() / 2);
    const std::string_view rest = text.substr(first_error);
    base::for_each_code_point(rest, [&](std::int32_t code_point, std::size_t at, std::size_t length) {
        out += code_point < 0 ? replacement_character : rest.substr(at, length);
    });
    return out;
}

// Well-formed text in one pass, so the final sigma sees its whole context; nothing when ICU cannot
// take the text or its result (32-bit lengths, out of memory).
std::optional<std::string> lower_well_formed(std::string_view text) {
    constexpr std::size_t icu_limit = std::numeric_limits<std::int32_t>::max();
    if (text.size() > icu_limit) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const CaseMap map(ucasemap_open("", 0, &status)); // the root locale: no Turkish or Lithuanian rules
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Lowering seldom changes the length; a text that grows is mapped again into the size ICU asks for.
    std::string out(text.size(), '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const std::int32_t needed =
            ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                 static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(needed), '\0');
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        out.resize(static_cast<std::size_t>(needed));
        return out;
    }
    return std::nullopt;
}

} // namespace

std::string lower_case(std::string_view text) {
    if (const auto error = base::first_utf8_error(text)) {
        std::string replaced = with_replacements(text, error->at);
        auto lowered = lower_well_formed(replaced);
        return lowered ? std::move(*lowered) : std::move(replaced);
    }
    auto lowered = lower_well_formed(text);
    return lowered ? std::move(*lowered) : std::string(text);
}

} // namespace brindlex::commands
