#pragma once

// Answers the web view's requests on the private page origin from the embedded files. GUI-free: the
// shell hands over the request's address and turns the answer into its web view's response.

#include "main/app_config.hpp"
#include "main/asset_table.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlex::app {

struct PageAnswer {
    std::string served_key;   // the key whose file answers the request
    std::string content_type; // MIME type without parameters
    std::vector<std::uint8_t> body;
    std::vector<std::pair<std::string, std::string>> headers; // in this order
};

// The table key a request address maps to: the origin removed, cut at the first "?" or "#", one
// closing "/" removed, percent escapes decoded, then "/" plus its non-empty parts (split at "/" or
// "\") joined with "/". Nothing when the address is not on the own origin (channel/page_origin.hpp).
std::optional<std::string> request_key(std::string_view address);

// MIME type by the key's extension.
std::string_view content_type_for(std::string_view key);

// Serves one request: the key, else the key with ".html", with "/index.html", else "/index.html";
// a file whose stream fails to decode counts as missing. ".html" answers carry the policy with the
// table's script hashes for that page, and every answer allows the own origin. Nothing when no
// candidate exists or the address is not on the own origin.
std::optional<PageAnswer> serve_request(const AssetTable& table, std::span<const CspDirective> policy,
                                        std::string_view address);

} // namespace brindlex::app
