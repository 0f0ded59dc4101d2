#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brindlex::crypto {

// Byte offset of the first byte that does not start a well-formed UTF-8 sequence (no overlong forms,
// no surrogates, nothing above U+10FFFF), or nullopt when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// How many bytes from `from` on are ASCII, counted eight at a time: the validators skip such runs
// (sealed field texts and most stored texts are ASCII throughout). May stop short of the end of the
// run by up to seven bytes.
std::size_t ascii_run(std::string_view text, std::size_t from);

} // namespace brindlex::crypto
