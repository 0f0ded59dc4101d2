#pragma once

#include <string>
#include <string_view>

namespace brindlex::commands {

// Lower-cases UTF-8 text with the Unicode default full case mapping, independent of the process
// locale: one character may become several ("İ" gives "i̇"), and a capital sigma that ends a word
// becomes the final sigma, read in the context of the whole text. Malformed bytes become U+FFFD, one
// for each maximal ill-formed subpart. ICU counts bytes in 32 bits: a text whose bytes or lowered
// bytes would pass 2^31 - 1 is given back as it is, its malformed bytes replaced all the same.
std::string lower_case(std::string_view text);

} // namespace brindlex::commands
