#include "commands/text_case.hpp"

#include "base/utf8.hpp"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace brindlex::commands {
namespace {

constexpr UChar32 replacement_character = 0xFFFD;
constexpr UChar32 capital_sigma = 0x03A3;

// How far before or after a piece's nominal end a cut is looked for.
constexpr std::size_t cut_search_bytes = 256;

std::u16string to_utf16(std::string_view text) {
    std::u16string out(text.size(), u'\0'); // UTF-16 never needs more units than UTF-8 has bytes
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &written,
                         text.data(), static_cast<int32_t>(text.size()), replacement_character, nullptr,
                         &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0);
    return out;
}

std::u16string lower_utf16(const std::u16string& text) {
    // Full mappings can grow the text; try a little headroom first, then the size ICU asks for.
    std::u16string out(text.size() + text.size() / 2 + 4, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t needed = u_strToLower(
            reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
            reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(needed), u'\0');
            continue;
        }
        if (U_FAILURE(status)) {
            break;
        }
        out.resize(static_cast<std::size_t>(needed));
        return out;
    }
    return text; // ICU refused (out of memory); matching then falls back to the text as is
}

std::string to_utf8(const std::u16string& text) {
    std::string out(text.size() * 3, '\0'); // one UTF-16 unit gives at most three UTF-8 bytes
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written,
                       reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                       replacement_character, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0);
    return out;
}

// One piece, small enough for ICU's 32-bit lengths at every step.
std::string lower_piece(std::string_view text) {
    return to_utf8(lower_utf16(to_utf16(text)));
}

// The only mapping of the default lower-casing that depends on the text around a character is the
// capital sigma's (final or not), which looks across case-ignorable characters to the nearest
// other ones. Between two characters that are neither, the mapping on each side does not depend on
// the other side. A malformed sequence reads as U+FFFD, which is neither.
bool blocks_case_context(UChar32 code_point) {
    if (code_point < 0) {
        return true;
    }
    return code_point != capital_sigma && u_hasBinaryProperty(code_point, UCHAR_CASE_IGNORABLE) == 0;
}

// Where to end a piece that starts at `start` and should end near `end` (start < end < size): the
// last position shortly before `end` between two characters that both block the case context, else
// the first one shortly after it (or the end of the text when that comes first). Failing both (a
// long run of nothing but sigmas and case-ignorable marks), any code-point boundary.
std::size_t piece_end(std::string_view text, std::size_t start, std::size_t end) {
    std::size_t from = start;
    if (end - start > cut_search_bytes + 4) {
        from = base::utf8_cut_before(text, end - cut_search_bytes);
    }
    const std::size_t last = end + cut_search_bytes;
    // Every code point that starts at or before `last` lies wholly inside these bytes.
    const std::string_view region = text.substr(from, std::min(text.size(), last + 4) - from);
    std::size_t before = 0;
    std::size_t after = 0;
    bool previous_blocks = false;
    bool first = true;
    base::for_each_code_point(region, [&](UChar32 code_point, std::size_t at, std::size_t) {
        const bool blocks = blocks_case_context(code_point);
        const std::size_t position = from + at;
        if (!first && previous_blocks && blocks) {
            if (position <= end) {
                before = position;
            } else if (after == 0 && position <= last) {
                after = position;
            }
        }
        previous_blocks = blocks;
        first = false;
    });
    if (before > start) {
        return before;
    }
    if (after != 0) {
        return after;
    }
    return last >= text.size() ? text.size() : base::utf8_cut_before(text, end);
}

} // namespace

std::string lower_case(std::string_view text, std::size_t piece_bytes) {
    if (text.size() <= piece_bytes) {
        return lower_piece(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end =
            text.size() - start > piece_bytes ? piece_end(text, start, start + piece_bytes) : text.size();
        out += lower_piece(text.substr(start, end - start));
        start = end;
    }
    return out;
}

std::string lower_case(std::string_view text) {
    return lower_case(text, lower_case_piece_bytes);
}

} // namespace brindlex::commands
