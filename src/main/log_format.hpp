#pragma once

// The console log formatter: one process-wide sink on standard output, filtered by the variable
// BRINDLEX_LOG (a list of "level", "target" or "target=level" directives; INFO and above when it is
// unset), coloured unless NO_COLOR is set to a non-empty text. The system's own code writes no log
// lines; the sink carries what the shell and its libraries (GLib, GTK, WebKit) report.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace brindlex::app {

inline constexpr std::string_view log_filter_variable = "BRINDLEX_LOG";

// A record's level, least first; `off` as a filter's level lets nothing pass.
enum class LogLevel : std::uint8_t { trace, debug, info, warn, error, critical, off };

struct LogDirective {
    std::string target; // empty: the default for every target
    LogLevel level;
};

class LogFilter {
public:
    explicit LogFilter(LogLevel default_level = LogLevel::info) : default_level_(default_level) {}

    // Reads a directive list. Whitespace around directives is ignored and so are empty directives;
    // a target alone passes every level of it. The error names the directive that cannot be read.
    [[nodiscard]] static std::expected<LogFilter, std::string> parse(std::string_view text);

    // Nothing passes.
    static LogFilter silent() { return LogFilter(LogLevel::off); }

    // The least level that passes for `target`: the directive with the longest target that is a
    // prefix of it, else the default.
    LogLevel level_for(std::string_view target) const;
    bool allows(std::string_view target, LogLevel level) const;

private:
    LogLevel default_level_;
    std::vector<LogDirective> directives_;
};

// The filter from the variable's value: unset gives the default; a value that is not text is
// reported and gives the default; a value that cannot be read is reported and nothing passes.
// Reports go to `report` (standard error in the program).
LogFilter log_filter_from(std::optional<std::string_view> value, std::string& report);

// Colours stay on unless the value is set and not empty.
bool colours_wanted(std::optional<std::string_view> no_color);

// The process-wide formatter. Only one may be installed.
class LogFormatter {
public:
    // Reads both variables, reports a bad filter on standard error and installs the sink as spdlog's
    // default logger. Fails with "Unable to install global subscriber" when one is installed already.
    [[nodiscard]] static std::expected<std::unique_ptr<LogFormatter>, std::string> install();

    LogFormatter(LogFilter filter, std::shared_ptr<spdlog::logger> logger);
    ~LogFormatter();
    LogFormatter(const LogFormatter&) = delete;
    LogFormatter& operator=(const LogFormatter&) = delete;

    bool allows(std::string_view target, LogLevel level) const { return filter_.allows(target, level); }
    void write(std::string_view target, LogLevel level, std::string_view text) const;

private:
    LogFilter filter_;
    std::shared_ptr<spdlog::logger> logger_;
};

} // namespace brindlex::app
