// Fuzzes the channel's JSON reader with round trips through the JSON library's writer. A text that reads
// gives a value whose written form reads back into the same value, kind for kind (a signed integer
// stays signed, an unsigned one unsigned, -0 stays the floating-point -0), key order included, and
// writes the same text again. Nesting deeper than the reader's limit is refused.

#include "channel/json_text.hpp"
#include "fuzz_fail.hpp"
#include "support/write_json.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace brindlex;
using channel::Json;

void fail(const char* what, std::string_view detail) {
    fuzz::fail("json_fuzz", what, detail);
}

// Equality that also tells the number kinds apart and compares floating-point numbers bit for bit.
bool same(const Json& a, const Json& b) {
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size()) {
            return false;
        }
        auto right = b.begin();
        for (auto left = a.begin(); left != a.end(); ++left, ++right) {
            if (left.key() != right.key() || !same(left.value(), right.value())) {
                return false;
            }
        }
        return true;
    }
    case Json::value_t::array: {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    case Json::value_t::number_float:
        return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
    default:
        return a == b;
    }
}

std::size_t depth(const Json& value) {
    if (!value.is_structured()) {
        return 0;
    }
    std::size_t deepest = 0;
    for (const Json& item : value) {
        const std::size_t d = depth(item);
        deepest = d > deepest ? d : deepest;
    }
    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = channel::read_json(text);
    if (!value) {
        if (value.error().empty()) {
            fail("a refusal without its message", text);
        }
        return 0;
    }
    if (depth(*value) > channel::max_json_depth) {
        fail("nesting beyond the limit was read", text);
    }
    const std::string written = brindlex::testing::write_json(*value);
    const auto again = channel::read_json(written);
    if (!again) {
        fail("written JSON does not read back", written);
    }
    if (!same(*again, *value)) {
        fail("written JSON reads back different", text);
    }
    if (brindlex::testing::write_json(*again) != written) {
        fail("writing is not stable", written);
    }
    return 0;
}
