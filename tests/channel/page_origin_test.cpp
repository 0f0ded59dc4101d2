// The one check of the own origin, which the channel, the shell's page service and navigation, and
// the embedded-file serving all use: hostile spellings of an address that only look like ours.

#include "channel/page_origin.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace brindlex::channel {
namespace {

// The shell registers own_scheme with WebKit, which reports every address it shows with its scheme
// in lower case, and loads own_origin + "/" + page. A scheme WebKit handles itself cannot be
// registered, and one spelt with a capital would make every page of ours foreign to the channel.
TEST(PageOrigin, TheRegisteredSchemeIsAFreeLowerCaseOneWhoseAddressesAreOurs) {
    ASSERT_FALSE(own_scheme.empty());
    EXPECT_TRUE(own_scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") ==
                    std::string_view::npos &&
                own_scheme.front() >= 'a' && own_scheme.front() <= 'z')
        << own_scheme;
    for (const std::string_view builtin : {"http", "https", "file", "data", "about", "blob", "javascript",
                                           "ws", "wss", "resource", "webkit-pdfjs-viewer"}) {
        EXPECT_NE(own_scheme, builtin);
    }
    const std::string scheme(own_scheme);
    EXPECT_TRUE(is_own_origin(scheme + "://localhost/index.html"));
    EXPECT_EQ(origin_of(std::string(own_origin) + "/index.html"), own_origin);
    EXPECT_TRUE(is_own_origin(std::string(own_origin) + "/index.html"));
    EXPECT_FALSE(is_own_origin(scheme + "://elsewhere/index.html"));
}

TEST(PageOrigin, OnlyTheExactSchemeAndHostWithNothingInBetweenAreOurs) {
    const struct {
        std::string_view address;
        bool own;
    } cases[] = {
        {"brindlex://localhost", true},
        {"brindlex://localhost/", true},
        {"brindlex://localhost/index.html", true},
        {"brindlex://localhost/index.html?x#y", true},
        {"brindlex://localhost?q", true},
        {"brindlex://localhost#f", true},
        {"brindlex://localhost/@evil.example/", true}, // a path, not a user part
        {"brindlex://localhost/brindlex://evil/", true},

        // Another host that starts or ends like ours.
        {"brindlex://localhost.evil/", false},
        {"brindlex://localhostile/", false},
        {"brindlex://evil.localhost/", false},
        {"brindlex://evil/brindlex://localhost/", false},
        {"brindlex://localhost\\evil/", false},
        // A port, an empty one too.
        {"brindlex://localhost:8080/", false},
        {"brindlex://localhost:/", false},
        {"brindlex://localhost:", false},
        // A user part, an empty one too.
        {"brindlex://user@localhost/", false},
        {"brindlex://@localhost/", false},
        {"brindlex://localhost@evil/", false},
        {"brindlex://user:pass@localhost/", false},
        // The host in other letters, escaped, or cut short by a NUL.
        {"brindlex://LOCALHOST/", false},
        {"brindlex://Localhost/", false},
        {"brindlex://local%68ost/", false},
        {"brindlex://localhost%2e/", false},
        {std::string_view("brindlex://localhost\0.evil/", 27), false},
        {"brindlex://127.0.0.1/", false},
        {"brindlex://[::1]/", false},
        // Another scheme, or ours in other letters or without its authority.
        {"BRINDLEX://localhost/", false},
        {"Brindlex://localhost/", false},
        {"http://localhost/", false},
        {"https://localhost/", false},
        {"file://localhost/", false},
        {"xbrindlex://localhost/", false},
        {"brindlex:localhost/", false},
        {"brindlex:/localhost/", false},
        {"brindlex:///localhost/", false},
        {" brindlex://localhost/", false},
        {"://localhost/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_own_origin(c.address), c.own) << ::testing::PrintToString(std::string(c.address));
    }
}

TEST(PageOrigin, TheOriginOfAnAddressEndsAtItsAuthority) {
    const struct {
        std::string_view address;
        std::string_view origin;
    } cases[] = {
        {"brindlex://localhost/index.html", "brindlex://localhost"},
        {"brindlex://localhost?q", "brindlex://localhost"},
        {"brindlex://localhost#f", "brindlex://localhost"},
        {"brindlex://localhost", "brindlex://localhost"},
        {"brindlex://user@localhost:1/x", "brindlex://user@localhost:1"},
        {"https://example.com/a/b", "https://example.com"},
        {"about:blank", ""},
        {"://localhost/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
    }
}

} // namespace
} // namespace brindlex::channel
