// Fuzzes how a request address on the private page origin is turned into an embedded file's key and
// served, over a small table of real Brotli streams. A key always begins with "/", has no empty part,
// no "\" and no closing "/" (but for the root itself); an address off the origin gets nothing; an
// answer is always one of the request's candidate files, with that file's bytes.

#include "channel/page_origin.hpp"
#include "fuzz_fail.hpp"
#include "main/app_config.hpp"
#include "main/asset_serving.hpp"
#include "main/asset_table.hpp"

#include <algorithm>
#include <array>
#include <brotli/encode.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brindlex;

void fail(const char* what, std::string_view detail) {
    fuzz::fail("page_path_fuzz", what, detail);
}

struct Table {
    std::vector<std::string> keys;
    std::vector<std::string> contents;
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<app::EmbeddedFile> files;
    std::array<std::string_view, 1> global_hashes{"'sha256-AAAA'"};
    std::vector<app::CspDirective> policy{{"default-src", {"'self'"}}, {"script-src", {"'self'"}}};
    app::AssetTable table;
};

std::vector<std::uint8_t> brotli(std::string_view content) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               content.size(), reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                               out.data())) {
        fail("setup", "cannot compress");
    }
    out.resize(size);
    return out;
}

// Filled in place: the table's views point into the other members.
void fill(Table& t) {
    // Sorted by key, as the embedding tool writes them; one stream is broken on purpose.
    t.keys = {"/assets/app.js",
              "/assets/dos partes.css",
              "/assets/index.html",
              "/broken.js",
              "/index.html",
              "/otra.html",
              "/%41.txt"};
    std::sort(t.keys.begin(), t.keys.end());
    for (const std::string& key : t.keys) {
        t.contents.push_back("contenido de " + key);
        t.streams.push_back(brotli(t.contents.back()));
        if (key == "/broken.js") {
            t.streams.back().resize(t.streams.back().size() / 2);
        }
    }
    for (std::size_t i = 0; i < t.keys.size(); ++i) {
        t.files.push_back(app::EmbeddedFile{t.keys[i], t.streams[i]});
    }
    t.table.files = t.files;
    t.table.global_script_hashes = t.global_hashes;
}

const Table& table() {
    static Table t;
    static const bool filled = (fill(t), true);
    static_cast<void>(filled);
    return t;
}

void check_key(std::string_view address, const std::string& key) {
    if (key.empty() || key.front() != '/') {
        fail("a key that does not begin with /", address);
    }
    if (key.find('\\') != std::string::npos || key.find("//") != std::string::npos) {
        fail("a key with an empty part or a backslash", address);
    }
    if (key.size() > 1 && key.back() == '/') {
        fail("a key ending with /", address);
    }
    // A key free of the characters that addresses give a meaning of their own resolves to itself.
    if (key.find_first_of("%?#") == std::string::npos) {
        const auto again = app::request_key(std::string(channel::own_origin) + key);
        if (!again || *again != key) {
            fail("a key does not resolve to itself", address);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const Table& t = table();
    // Most inputs are paths on the origin; the first byte "!" leaves the address as written.
    const std::string address = raw.starts_with('!') ? std::string(raw.substr(1))
                                                     : std::string(channel::own_origin) + std::string(raw);

    const auto key = app::request_key(address);
    if (!address.starts_with(channel::own_origin) && key) {
        fail("an address off the origin got a key", address);
    }
    if (key) {
        check_key(address, *key);
    }
    const auto answer = app::serve_request(t.table, t.policy, address);
    if (!key) {
        if (answer) {
            fail("an answer without a key", address);
        }
        return 0;
    }
    // "/index.html" is there, so every address on the origin is answered.
    if (!answer) {
        fail("no answer on the origin", address);
    }
    const std::array<std::string, 4> candidates{*key, *key + ".html", *key + "/index.html", "/index.html"};
    if (std::find(candidates.begin(), candidates.end(), answer->served_key) == candidates.end()) {
        fail("served a file that is no candidate", address);
    }
    const auto found = std::find(t.keys.begin(), t.keys.end(), answer->served_key);
    if (found == t.keys.end() || answer->served_key == "/broken.js") {
        fail("served a file that is missing or broken", address);
    }
    const std::string& content = t.contents[static_cast<std::size_t>(found - t.keys.begin())];
    if (std::string_view(reinterpret_cast<const char*>(answer->body.data()), answer->body.size()) !=
        content) {
        fail("served other bytes than the file's", address);
    }
    return 0;
}
