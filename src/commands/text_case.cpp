#include "commands/text_case.hpp"

#include "base/utf8.hpp"

#include <cstdint>
#include <limits>
#include <unicode/ucasemap.h>

namespace brindlex::commands {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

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

// Well-formed text in one pass, so the final sigma sees its whole context, written into `out`
// (its storage reused); false when ICU cannot take the text or its result (no case map, 32-bit
// lengths, out of memory).
bool lower_well_formed(UCaseMap* map, std::string_view text, std::string& out) {
    constexpr std::size_t icu_limit = std::numeric_limits<std::int32_t>::max();
    if (map == nullptr || text.size() > icu_limit) {
        return false;
    }
    // Lowering seldom changes the length; a text that grows is mapped again into the size ICU asks for.
    out.resize(text.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t needed =
            ucasemap_utf8ToLower(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                 static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(needed));
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        out.resize(static_cast<std::size_t>(needed));
        return true;
    }
    return false;
}

} // namespace

void LowerCaser::CaseMapCloser::operator()(UCaseMap* map) const {
    ucasemap_close(map);
}

LowerCaser::LowerCaser() {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &status); // the root locale: no Turkish or Lithuanian rules
    if (U_FAILURE(status)) {
        ucasemap_close(map);
        map = nullptr;
    }
    map_.reset(map);
}

LowerCaser::~LowerCaser() = default;

std::string_view LowerCaser::lower(std::string_view text) {
    if (const auto error = base::first_utf8_error(text)) {
        std::string replaced = with_replacements(text, error->at);
        if (!lower_well_formed(map_.get(), replaced, lowered_)) {
            lowered_ = std::move(replaced);
        }
        return lowered_;
    }
    if (!lower_well_formed(map_.get(), text, lowered_)) {
        lowered_.assign(text);
    }
    return lowered_;
}

} // namespace brindlex::commands
