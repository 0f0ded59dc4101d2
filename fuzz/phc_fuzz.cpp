// Fuzzes the verifier reader. Every text is either refused or reads into a PHC string within the
// reader's bounds, which the writer writes back into a text that reads into the same value again
// and writes the same text once more. The unpadded Base64 of the salt and hash fields is held to the
// same round trip.

#include "crypto/phc.hpp"
#include "fuzz_fail.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace brindlex;

void fail(const char* what, std::string_view detail) {
    fuzz::fail("phc_fuzz", what, detail);
}

bool same(const crypto::PhcString& a, const crypto::PhcString& b) {
    return a == b;
}

void check_base64(std::string_view text) {
    const auto bytes = crypto::base64_decode_unpadded(text);
    if (!bytes) {
        return;
    }
    const std::string written = crypto::base64_encode_unpadded(*bytes);
    // The reader refuses non-canonical text, so what it accepts is exactly what the writer writes.
    if (written != text) {
        fail("Base64 read and written differs", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_base64(text);

    const auto parsed = crypto::parse_phc_string(text);
    if (!parsed) {
        return 0;
    }
    if (parsed->parameters.version != 16 && parsed->parameters.version != 19) {
        fail("a version the reader should refuse", text);
    }
    if (parsed->hash.size() < 10 || parsed->hash.size() > 64 || parsed->salt.empty() ||
        parsed->salt.size() > 48) {
        fail("salt or hash outside the reader's bounds", text);
    }
    const auto written = crypto::format_phc_string(*parsed);
    if (!written) {
        fail("a verifier that reads but cannot be written", text);
    }
    const auto again = crypto::parse_phc_string(*written);
    if (!again || !same(*again, *parsed)) {
        fail("a written verifier that does not read back the same", *written);
    }
    const auto rewritten = crypto::format_phc_string(*again);
    if (!rewritten || *rewritten != *written) {
        fail("writing is not stable", *written);
    }
    return 0;
}
