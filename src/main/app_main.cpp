#include "main/app_main.hpp"

#include "commands/app_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "main/app_config.hpp"
#include "main/asset_serving.hpp"
#include "main/asset_table.hpp"
#include "main/ipc_token.hpp"
#include "main/log_format.hpp"
#include "main/setup_app.hpp"
#include "main/startup_failure.hpp"
#include "shell/shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace brindlex::app {

namespace {

// Carries the shell's and its libraries' records into the formatter.
class LogBridge final : public shell::LogSink {
public:
    explicit LogBridge(const LogFormatter& formatter) : formatter_(formatter) {}

    void write(std::string_view target, shell::LogLevel level, std::string_view text) override {
        formatter_.write(target, level_of(level), text);
    }

private:
    static LogLevel level_of(shell::LogLevel level) {
        switch (level) {
        case shell::LogLevel::trace:
            return LogLevel::trace;
        case shell::LogLevel::debug:
            return LogLevel::debug;
        case shell::LogLevel::info:
            return LogLevel::info;
        case shell::LogLevel::warn:
            return LogLevel::warn;
        case shell::LogLevel::error:
            return LogLevel::error;
        case shell::LogLevel::critical:
            return LogLevel::critical;
        }
        return LogLevel::critical;
    }

    const LogFormatter& formatter_;
};

// The set-up hook: the data folder, the vault and the one AppState. Each failure ends the program.
[[nodiscard]] std::expected<void, shell::ShellError> setup_app(shell::Application& application) {
    auto database = open_vault_database(profile_folder());
    if (!database) {
        end_with_startup_failure(database.error());
    }
    // A second registration cannot happen; its result is not needed.
    (void)application.manage(
        std::make_shared<commands::AppState>(commands::new_app_state(std::move(*database))));
    return {};
}

#ifdef BRINDLEX_AUTOMATION
// The end-to-end build lets a measurement run try other web-view settings without a rebuild:
// BRINDLEX_E2E_TUNING="compositing=1,cache=browser,memory=300,conservative=0.33,strict=0.5"
// (compositing=0 or 1 overrides the shell's choice by the machine; memory=0 keeps WebKit's own
// memory limit). The shipped program has no such switch.
// BRINDLEX_E2E_ZOOM (a positive number) zooms the page, so a test can reach the page's narrow
// layouts inside the window's minimum size.
void apply_tuning_override(shell::WebViewTuning& tuning) {
    if (const char* zoom = std::getenv("BRINDLEX_E2E_ZOOM")) {
        const double value = std::strtod(zoom, nullptr);
        if (value > 0 && value <= 10) {
            tuning.zoom = value;
        }
    }
    const char* text = std::getenv("BRINDLEX_E2E_TUNING");
    if (text == nullptr) {
        return;
    }
    std::string_view rest(text);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = item.substr(0, equals);
        const std::string value(item.substr(equals + 1));
        if (name == "compositing") {
            tuning.accelerated_compositing = value == "1";
        } else if (name == "cache") {
            tuning.document_viewer_cache = value != "browser";
        } else if (name == "memory") {
            tuning.memory_limit_mib = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "conservative") {
            tuning.conservative_threshold = std::strtod(value.c_str(), nullptr);
        } else if (name == "strict") {
            tuning.strict_threshold = std::strtod(value.c_str(), nullptr);
        }
    }
}
#endif

shell::Context shell_context() {
    const PackageInfo& info = package_info();
    AppConfig config = app_config();
    shell::Context context;
    context.product_name = std::string(info.product_name);
    context.version_major = info.version.major;
    context.version_minor = info.version.minor;
    context.version_patch = info.version.patch;
    context.identifier = std::string(config.identifier);
    for (const WindowConfig& window : config.windows) {
        context.windows.push_back(shell::WindowLayout{
            .label = std::string(window.label),
            .page = std::string(window.page),
            .title = std::string(window.title),
            .width = window.width,
            .height = window.height,
            .min_width = window.min_width,
            .min_height = window.min_height,
            .resizable = window.resizable,
            .decorations = window.decorations,
            .visible = window.visible,
            .focus = window.focus,
            .fullscreen = window.fullscreen,
            .maximized = window.maximized,
            .always_on_top = window.always_on_top,
        });
    }
    context.pages =
        [policy = std::move(config.csp)](std::string_view address) -> std::optional<shell::PageResponse> {
        std::optional<PageAnswer> answer = serve_request(embedded_assets(), policy, address);
        if (!answer) {
            return std::nullopt;
        }
        return shell::PageResponse{std::move(answer->content_type), std::move(answer->body),
                                   std::move(answer->headers)};
    };
    const IconImage& icon = default_window_icon();
    context.icon = shell::IconPixels{icon.width, icon.height, icon.rgba};
#ifdef BRINDLEX_AUTOMATION
    apply_tuning_override(context.tuning);
    // BRINDLEX_E2E_MIN_SIZE="WxH" lowers the window's minimum so a test can reach the page's narrow
    // layouts (WebDriver's clicks miss on a zoomed page, so zoom alone does not serve).
    if (const char* size = std::getenv("BRINDLEX_E2E_MIN_SIZE")) {
        int width = 0;
        int height = 0;
        if (std::sscanf(size, "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
            for (shell::WindowLayout& window : context.windows) {
                window.min_width = width;
                window.min_height = height;
            }
        }
    }
#endif
    return context;
}

} // namespace

void app_main(bool automation) {
    // 1. The log formatter, with GLib's records (GTK, WebKit, the shell) forwarded to it.
    auto formatter = LogFormatter::install();
    if (!formatter) {
        end_with_startup_failure(formatter.error());
    }
#ifdef BRINDLEX_AUTOMATION
    // The start-up measurement dates the program's start by this record.
    (*formatter)->write("brindlex-e2e", LogLevel::debug, "main");
#endif
    LogBridge bridge(**formatter);
    shell::forward_glib_log(bridge);

    // 2. The builder with this run's channel token.
    auto token = make_ipc_token();
    if (!token) {
        end_with_startup_failure("failed to generate invoke key");
    }
    shell::Builder builder(std::move(*token));

    // 3. The set-up hook, then the invoke handler.
    builder.setup(setup_app).invoke_handler(dispatch::dispatch_command).allow_automation(automation);

    // 4. The context; 5. build and run.
    auto ran = std::move(builder).run(shell_context());
    if (!ran) {
        end_with_startup_failure("Error al ejecutar la aplicación: " + ran.error().text);
    }
    // The window has closed. exit() keeps this frame, and with it the log bridge, alive while the
    // libraries' exit handlers may still log.
    std::fflush(stdout);
    std::exit(0);
}

} // namespace brindlex::app
