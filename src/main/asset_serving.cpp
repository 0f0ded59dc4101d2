#include "main/asset_serving.hpp"

#include "channel/page_origin.hpp"

#include <array>

namespace brindlex::app {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// An escape that is not "%" and two hex digits stays as written.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool is_text_kind(std::string_view type) {
    return type.starts_with("text/") || type == "application/json" || type == "image/svg+xml";
}

} // namespace

std::optional<std::string> request_key(std::string_view address) {
    if (!channel::is_own_origin(address)) {
        return std::nullopt;
    }
    std::string_view path = address.substr(channel::own_origin.size());
    if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos) {
        path = path.substr(0, cut);
    }
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const std::string decoded = percent_decode(path);
    std::string key;
    std::size_t start = 0;
    while (start <= decoded.size()) {
        std::size_t end = decoded.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = decoded.size();
        }
        if (end > start) {
            key += '/';
            key.append(decoded, start, end - start);
        }
        start = end + 1;
    }
    if (key.empty()) {
        key.assign(1, '/'); // not `key = "/"`, which g++ 12 warns about falsely (-Wrestrict)
    }
    return key;
}

std::string_view content_type_for(std::string_view key) {
    struct Kind {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr std::array kinds{
        Kind{".html", "text/html"},       Kind{".htm", "text/html"},
        Kind{".js", "text/javascript"},   Kind{".mjs", "text/javascript"},
        Kind{".css", "text/css"},         Kind{".json", "application/json"},
        Kind{".map", "application/json"}, Kind{".svg", "image/svg+xml"},
        Kind{".png", "image/png"},        Kind{".jpg", "image/jpeg"},
        Kind{".jpeg", "image/jpeg"},      Kind{".gif", "image/gif"},
        Kind{".webp", "image/webp"},      Kind{".ico", "image/x-icon"},
        Kind{".woff", "font/woff"},       Kind{".woff2", "font/woff2"},
        Kind{".ttf", "font/ttf"},         Kind{".otf", "font/otf"},
        Kind{".txt", "text/plain"},       Kind{".wasm", "application/wasm"},
    };
    const auto slash = key.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    for (const Kind& kind : kinds) {
        if (name.size() > kind.extension.size() && name.ends_with(kind.extension)) {
            return kind.type;
        }
    }
    return "application/octet-stream";
}

std::optional<PageAnswer> serve_request(const AssetTable& table, std::span<const CspDirective> policy,
                                        std::string_view address) {
    const std::optional<std::string> key = request_key(address);
    if (!key) {
        return std::nullopt;
    }
    const std::array<std::string, 4> candidates{*key, *key + ".html", *key + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates) {
        std::optional<std::vector<std::uint8_t>> bytes = table.read(candidate);
        if (!bytes) {
            continue;
        }
        PageAnswer answer;
        answer.served_key = candidate;
        answer.content_type = std::string(content_type_for(candidate));
        answer.body = std::move(*bytes);
        answer.headers.emplace_back("Content-Type", is_text_kind(answer.content_type)
                                                        ? answer.content_type + "; charset=utf-8"
                                                        : answer.content_type);
        answer.headers.emplace_back("Access-Control-Allow-Origin", std::string(channel::own_origin));
        if (candidate.ends_with(".html") && !policy.empty()) {
            const std::vector<std::string> hashes = table.script_hashes_for(candidate);
            answer.headers.emplace_back("Content-Security-Policy", csp_header_text(policy, hashes));
        }
        return answer;
    }
    return std::nullopt;
}

} // namespace brindlex::app
