#include "main/log_format.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace brindlex::app {

namespace {

constexpr std::string_view logger_name = "brindlex";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<LogLevel> level_named(std::string_view name) {
    struct Named {
        std::string_view name;
        LogLevel level;
    };
    static constexpr std::array names{
        Named{"trace", LogLevel::trace}, Named{"debug", LogLevel::debug}, Named{"info", LogLevel::info},
        Named{"warn", LogLevel::warn},   Named{"error", LogLevel::error}, Named{"off", LogLevel::off},
    };
    for (const Named& candidate : names) {
        if (std::ranges::equal(name, candidate.name, [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
            })) {
            return candidate.level;
        }
    }
    return std::nullopt;
}

spdlog::level::level_enum spdlog_level(LogLevel level) {
    switch (level) {
    case LogLevel::trace:
        return spdlog::level::trace;
    case LogLevel::debug:
        return spdlog::level::debug;
    case LogLevel::info:
        return spdlog::level::info;
    case LogLevel::warn:
        return spdlog::level::warn;
    case LogLevel::error:
        return spdlog::level::err;
    case LogLevel::critical:
        return spdlog::level::critical;
    case LogLevel::off:
        break;
    }
    return spdlog::level::off;
}

bool is_target(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    });
}

} // namespace

std::expected<LogFilter, std::string> LogFilter::parse(std::string_view text) {
    LogFilter filter;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view directive = trim(text.substr(start, end - start));
        start = end + 1;
        if (directive.empty()) {
            continue;
        }
        const auto equals = directive.find('=');
        if (equals == std::string_view::npos) {
            if (auto level = level_named(directive)) {
                filter.default_level_ = *level;
            } else if (is_target(directive)) {
                filter.directives_.push_back({std::string(directive), LogLevel::trace});
            } else {
                return std::unexpected(fmt::format("invalid directive `{}`", directive));
            }
            continue;
        }
        const std::string_view target = trim(directive.substr(0, equals));
        const std::string_view level_text = trim(directive.substr(equals + 1));
        const auto level = level_named(level_text);
        if (!is_target(target) || !level) {
            return std::unexpected(fmt::format("invalid directive `{}`", directive));
        }
        filter.directives_.push_back({std::string(target), *level});
    }
    return filter;
}

LogLevel LogFilter::level_for(std::string_view target) const {
    const LogDirective* best = nullptr;
    for (const LogDirective& directive : directives_) {
        if (target.starts_with(directive.target) &&
            (best == nullptr || directive.target.size() >= best->target.size())) {
            best = &directive;
        }
    }
    return best != nullptr ? best->level : default_level_;
}

bool LogFilter::allows(std::string_view target, LogLevel level) const {
    const LogLevel least = level_for(target);
    return least != LogLevel::off && level != LogLevel::off && level >= least;
}

LogFilter log_filter_from(std::optional<std::string_view> value, std::string& report) {
    if (!value) {
        return LogFilter();
    }
    if (!base::is_valid_utf8(*value)) {
        report = fmt::format("{} is not valid text; using the default filter", log_filter_variable);
        return LogFilter();
    }
    auto parsed = LogFilter::parse(*value);
    if (!parsed) {
        report =
            fmt::format("{} cannot be read ({}); no log line will pass", log_filter_variable, parsed.error());
        return LogFilter::silent();
    }
    return std::move(*parsed);
}

bool colours_wanted(std::optional<std::string_view> no_color) {
    return !no_color || no_color->empty();
}

std::expected<std::unique_ptr<LogFormatter>, std::string> LogFormatter::install() {
    if (spdlog::get(std::string(logger_name)) != nullptr) {
        return std::unexpected(std::string("Unable to install global subscriber"));
    }
    auto environment = [](std::string_view name) -> std::optional<std::string_view> {
        const char* value = std::getenv(std::string(name).c_str());
        return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
    };
    std::string report;
    LogFilter filter = log_filter_from(environment(log_filter_variable), report);
    if (!report.empty()) {
        std::fprintf(stderr, "%s\n", report.c_str());
    }
    const auto mode =
        colours_wanted(environment("NO_COLOR")) ? spdlog::color_mode::automatic : spdlog::color_mode::never;
    auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
    auto logger = std::make_shared<spdlog::logger>(std::string(logger_name), std::move(sink));
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%f%z %^%-5l%$ %v");
    logger->set_level(spdlog::level::trace); // the filter decides, per target
    logger->flush_on(spdlog::level::warn);
    spdlog::register_logger(logger);
    spdlog::set_default_logger(logger);
    return std::make_unique<LogFormatter>(std::move(filter), std::move(logger));
}

LogFormatter::LogFormatter(LogFilter filter, std::shared_ptr<spdlog::logger> logger)
    : filter_(std::move(filter)), logger_(std::move(logger)) {}

LogFormatter::~LogFormatter() {
    if (logger_) {
        logger_->flush();
    }
}

void LogFormatter::write(std::string_view target, LogLevel level, std::string_view text) const {
    if (!filter_.allows(target, level)) {
        return;
    }
    logger_->log(spdlog_level(level), "{}: {}", target, text);
}

} // namespace brindlex::app
