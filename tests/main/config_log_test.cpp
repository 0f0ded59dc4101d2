/*
 * Checks the fixed application settings, the Content-Security-Policy text built from them, and the
 * logging pieces. A LogFilter is built from directive text, or chosen from an optional setting
 * value. Its least level per target then decides what LogFormatter passes to its spdlog logger.
 */
#include "main/app_config.hpp"
#include "main/log_format.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sstream>
#include <string>

namespace brindlex::app {
namespace {

TEST(AppConfig, HoldsTheOneWindowAndTheProduct) {
    const AppConfig config = app_config();
    EXPECT_EQ(config.product_name, "Brindlex");
    EXPECT_EQ(config.version, "0.1.0");
    // The identifier needs a lowercase first label and at least two more dot-separated labels,
    // each starting with a letter, so a two-label value fails.
    EXPECT_TRUE(std::regex_match(std::string(config.identifier),
                                 std::regex(R"([a-z]+(\.[A-Za-z][A-Za-z0-9]*){2,})")));
    ASSERT_EQ(config.windows.size(), 1u);
    const WindowConfig& window = config.windows.front();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Brindlex");
    EXPECT_EQ(window.page, "index.html");
    EXPECT_EQ(window.width, 1000);
    EXPECT_EQ(window.height, 700);
    EXPECT_EQ(window.min_width, 950);
    EXPECT_EQ(window.min_height, 650);
    EXPECT_TRUE(window.resizable && window.decorations && window.visible && window.focus);
    EXPECT_FALSE(window.centered || window.fullscreen || window.maximized || window.always_on_top);
    const PackageInfo& info = package_info();
    EXPECT_EQ(info.description, "Gestor de contraseñas local seguro");
    EXPECT_EQ(info.authors, "you");
    // Packs the version into one number. With 0.1.0 that is 0*10000 + 1*100 + 0 = 100, so it
    // matches the version text above. The packing is only unambiguous while minor and patch stay
    // below 100.
    EXPECT_EQ(info.version.major * 10000 + info.version.minor * 100 + info.version.patch, 100);
}

TEST(CspHeaderText, NineDirectivesAndTheHashesAfterScriptSources) {
    const auto policy = app_config().csp;
    ASSERT_EQ(policy.size(), 9u);
    // With no hashes, each directive is its name and sources joined by spaces. The directives keep
    // their stored order, are separated by "; " and have no trailing separator.
    EXPECT_EQ(csp_header_text(policy, {}),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' "
              "https://fonts.googleapis.com; "
              "img-src 'self' data:; connect-src 'self'; font-src 'self' https://fonts.gstatic.com; "
              "object-src 'none'; base-uri 'self'; form-action 'self'");
    const std::vector<std::string> hashes{"'sha256-A='", "'sha256-B='"};
    EXPECT_NE(csp_header_text(policy, hashes).find("; script-src 'self' 'sha256-A=' 'sha256-B='; style-src"),
              std::string::npos);

    // A script-src without 'self' gets it in front of its own sources.
    const std::vector<CspDirective> bare{{"default-src", {"'none'"}}, {"script-src", {"https://x.example"}}};
    // Both steps apply here: 'self' comes first, then the directive's own sources, then the hashes
    // in the order given. default-src keeps 'none'.
    EXPECT_EQ(csp_header_text(bare, hashes),
              "default-src 'none'; script-src 'self' https://x.example 'sha256-A=' 'sha256-B='");
}

// Empty or blank text means info for every target, and level words ignore case. A name=level entry
// covers every target that begins with that name. The longest matching name wins wherever it
// stands, so GLib beats G for GLib while G still covers Gdk. A bare level replaces the default,
// with the later one winning. A bare name opens that target to trace.
TEST(LogFilter, ReadsDirectiveLists) {
    using L = LogLevel;
    const struct {
        std::string_view text;
        std::string_view target;
        L least;
    } cases[] = {
        {"", "anything", L::info},
        {"   ", "anything", L::info},
        {"debug", "anything", L::debug},
        {"DEBUG", "anything", L::debug},
        {"warn", "Gtk", L::warn},
        {"off", "WebKit", L::off},
        {"trace", "x", L::trace},
        {"error", "x", L::error},
        {"brindlex-shell=debug", "brindlex-shell", L::debug},
        {"brindlex-shell=debug", "GLib", L::info},
        {"GLib=warn,debug", "GLib-GObject", L::warn},
        {"GLib=warn,debug", "Gtk", L::debug},
        {"G=debug,GLib=error", "GLib", L::error},
        {"GLib=error,G=debug", "GLib", L::error},
        {"GLib=error,G=debug", "Gdk", L::debug},
        {" warn , WebKit = error ,", "WebKit", L::error},
        {" warn , WebKit = error ,", "Gtk", L::warn},
        {"Gtk", "Gtk", L::trace},
        {"Gtk", "GLib", L::info},
        {"info,off", "x", L::off},
        {"a::b=trace", "a::b::c", L::trace},
    };
    for (const auto& c : cases) {
        auto filter = LogFilter::parse(c.text);
        ASSERT_TRUE(filter.has_value()) << c.text << ": " << filter.error();
        EXPECT_EQ(filter->level_for(c.target), c.least) << c.text << " / " << c.target;
    }
}

// Each text breaks a rule of the format. The breaks are an empty name or level, an unknown level
// word, two equals signs, a space or slash inside a name, a separator other than a comma, or a
// name with characters outside the accepted set.
TEST(LogFilter, RefusesWhatItCannotRead) {
    for (std::string_view text :
         {"d\xC3\xA9"
          "bug",
          "=info", "Gtk=", "Gtk=loud", "a=b=c", "two words", "Gtk=debug,=", "x/y=info", "info;debug"}) {
        EXPECT_FALSE(LogFilter::parse(text).has_value()) << text;
    }
}

// A message passes when its level is at or above the target's least level. So warn and critical
// pass for Gtk, info does not, and a default-constructed filter stops at info.
TEST(LogFilter, AllowsByLevel) {
    const LogFilter filter = *LogFilter::parse("warn,brindlex-shell=debug");
    EXPECT_TRUE(filter.allows("Gtk", LogLevel::warn));
    EXPECT_TRUE(filter.allows("Gtk", LogLevel::critical));
    EXPECT_FALSE(filter.allows("Gtk", LogLevel::info));
    EXPECT_TRUE(filter.allows("brindlex-shell", LogLevel::debug));
    EXPECT_FALSE(filter.allows("brindlex-shell", LogLevel::trace));
    EXPECT_FALSE(LogFilter::silent().allows("Gtk", LogLevel::critical));
    EXPECT_TRUE(LogFilter().allows("Gtk", LogLevel::info));
    EXPECT_FALSE(LogFilter().allows("Gtk", LogLevel::debug));
}

// With no value the info default applies and the report stays empty.
TEST(LogFilterFrom, UnsetUnreadableAndNotText) {
    std::string report;
    EXPECT_TRUE(log_filter_from(std::nullopt, report).allows("x", LogLevel::info));
    EXPECT_FALSE(log_filter_from(std::nullopt, report).allows("x", LogLevel::debug));
    EXPECT_EQ(report, "");

    // Cannot be read: reported, and nothing passes, not even the worst.
    const LogFilter silent = log_filter_from("Gtk=loud", report);
    EXPECT_NE(report.find("BRINDLEX_LOG"), std::string::npos);
    EXPECT_NE(report.find("Gtk=loud"), std::string::npos);
    EXPECT_FALSE(silent.allows("Gtk", LogLevel::critical));
    EXPECT_FALSE(silent.allows("other", LogLevel::critical));

    // Not text: reported, and the default applies.
    report.clear();
    // This differs from the unreadable case above: text that is not valid is reported but falls
    // back to the info default instead of silencing everything.
    const LogFilter fallback = log_filter_from("debug\xff", report);
    EXPECT_NE(report.find("not valid text"), std::string::npos);
    EXPECT_TRUE(fallback.allows("x", LogLevel::info));
    EXPECT_FALSE(fallback.allows("x", LogLevel::debug));
}

// Any non-empty value turns colours off, even "0" or a single space.
TEST(ColoursWanted, OnlyANonEmptyNoColorTurnsThemOff) {
    EXPECT_TRUE(colours_wanted(std::nullopt));
    EXPECT_TRUE(colours_wanted(""));
    EXPECT_FALSE(colours_wanted("1"));
    EXPECT_FALSE(colours_wanted("0"));
    EXPECT_FALSE(colours_wanted(" "));
}

// The first install in the test process succeeds, and a second one fails with this exact text.
TEST(LogFormatter, InstallsOnceOnly) {
    auto first = LogFormatter::install();
    ASSERT_TRUE(first.has_value()) << first.error();
    auto second = LogFormatter::install();
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "Unable to install global subscriber");
}

TEST(LogFormatter, WritesEachLevelUnderItsOwnNameAndFiltersByTarget) {
    std::ostringstream out;
    auto logger =
        std::make_shared<spdlog::logger>("levels", std::make_shared<spdlog::sinks::ostream_sink_st>(out));
    // With "%l %v" each line is spdlog's level name, a space and the message. The message is the
    // target, a colon and the text, so warn comes out as "warning t: x".
    logger->set_pattern("%l %v");
    logger->set_level(spdlog::level::trace);
    const LogFormatter formatter(LogFilter::parse("trace,quiet=off").value(), logger);
    const struct {
        LogLevel level;
        std::string_view line;
    } cases[] = {
        {LogLevel::trace, "trace t: x\n"}, {LogLevel::debug, "debug t: x\n"},
        {LogLevel::info, "info t: x\n"},   {LogLevel::warn, "warning t: x\n"},
        {LogLevel::error, "error t: x\n"}, {LogLevel::critical, "critical t: x\n"},
    };
    for (const auto& c : cases) {
        out.str("");
        formatter.write("t", c.level, "x");
        // quiet=off blocks every level for this target. out therefore holds only the single line
        // from t.
        formatter.write("quiet", c.level, "never");
        EXPECT_EQ(out.str(), c.line);
    }
}

} // namespace
} // namespace brindlex::app
