#pragma once

#include <memory>
#include <string>
#include <string_view>

struct UCaseMap;

namespace brindlex::commands {

// Lower-cases UTF-8 texts with the Unicode default full case mapping, independent of the process
// locale: one character may become several ("İ" gives "i̇"), and a capital sigma that ends a word
// becomes the final sigma, read in the context of the whole text. Malformed bytes become U+FFFD, one
// for each maximal ill-formed subpart. ICU counts bytes in 32 bits: a text whose bytes or lowered
// bytes would pass 2^31 - 1 is given back as it is, its malformed bytes replaced all the same.
// One ICU case map and one result text serve every text lowered, one after another, each on its own
// (opening a case map costs more than lowering a short text).
class LowerCaser {
public:
    LowerCaser();
    ~LowerCaser();
    LowerCaser(const LowerCaser&) = delete;
    LowerCaser& operator=(const LowerCaser&) = delete;

    // `text` lower-cased; the view is valid until the next call.
    std::string_view lower(std::string_view text);

private:
    struct CaseMapCloser {
        void operator()(UCaseMap* map) const;
    };
    std::unique_ptr<UCaseMap, CaseMapCloser> map_; // null when ICU could not open one
    std::string lowered_;
};

} // namespace brindlex::commands
