#include "shell/compositing.hpp"
#include "shell/message_language.hpp"
#include "shell/page_scheme.hpp"
#include "shell/runtime.hpp"
#include "shell/web_view_data_folder.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <memory>
#include <string_view>

extern char** environ;

namespace brindlex::shell {

namespace {

// WebKit opens its remote inspector for any page, to any local client, when one of these is set;
// the vault page must never be reachable that way.
void drop_remote_inspection_variables() {
    std::vector<std::string> names;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("WEBKIT_INSPECTOR")) {
            names.emplace_back(text.substr(0, text.find('=')));
        }
    }
    for (const std::string& name : names) {
        g_unsetenv(name.c_str());
    }
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto& runtime = *static_cast<Runtime*>(data);
    for (const auto& window : runtime.windows) {
        if (window->open()) {
            return window->view();
        }
    }
    if (runtime.context.windows.empty()) {
        return nullptr;
    }
    auto window = MainWindow::create(runtime, runtime.context.windows.front());
    if (!window) {
        g_warning("%s", window.error().text.c_str());
        return nullptr;
    }
    runtime.windows.push_back(std::move(*window));
    return runtime.windows.back()->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& runtime = *static_cast<Runtime*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, runtime.context.product_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(runtime.context.version_major),
                                        static_cast<guint64>(runtime.context.version_minor),
                                        static_cast<guint64>(runtime.context.version_patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), &runtime);
}

struct MemoryPressureFree {
    void operator()(WebKitMemoryPressureSettings* settings) const {
        webkit_memory_pressure_settings_free(settings);
    }
};
using MemoryPressurePtr = std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureFree>;

// Null when the tuning keeps every one of WebKit's own values.
MemoryPressurePtr memory_pressure_settings(const WebViewTuning& tuning) {
    if (tuning.memory_limit_mib == 0 && tuning.conservative_threshold <= 0 && tuning.strict_threshold <= 0) {
        return nullptr;
    }
    MemoryPressurePtr pressure(webkit_memory_pressure_settings_new());
    if (tuning.memory_limit_mib > 0) {
        webkit_memory_pressure_settings_set_memory_limit(pressure.get(), tuning.memory_limit_mib);
    }
    if (tuning.conservative_threshold > 0) {
        webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(),
                                                                   tuning.conservative_threshold);
    }
    if (tuning.strict_threshold > 0) {
        webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), tuning.strict_threshold);
    }
    return pressure;
}

// The web context with its data folder (private, under the XDG data folder) and its cache.
[[nodiscard]] std::expected<void, ShellError> create_web_context(Runtime& runtime) {
    const std::string folder = web_view_data_folder(runtime.context.identifier);
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        const int error = errno;
        return std::unexpected(
            ShellError{"cannot create the web view's data folder " + folder + ": " + std::strerror(error)});
    }
    const std::string cache = folder + "/cache";
    runtime.data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    const WebViewTuning& tuning = runtime.context.tuning;
    const MemoryPressurePtr pressure = memory_pressure_settings(tuning);
    runtime.web_context = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", runtime.data_manager.get(),
                     pressure ? "memory-pressure-settings" : nullptr, pressure.get(), nullptr)));
    webkit_web_context_set_cache_model(runtime.web_context.get(), tuning.document_viewer_cache
                                                                      ? WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER
                                                                      : WEBKIT_CACHE_MODEL_WEB_BROWSER);
    return {};
}

void allow_automation(Runtime& runtime) {
    webkit_web_context_set_automation_allowed(runtime.web_context.get(), TRUE);
    g_signal_connect(runtime.web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     &runtime);
}

[[nodiscard]] std::expected<void, ShellError> open_windows(Runtime& runtime) {
    for (const WindowLayout& layout : runtime.context.windows) {
        auto window = MainWindow::create(runtime, layout);
        if (!window) {
            return std::unexpected(window.error());
        }
        runtime.windows.push_back(std::move(*window));
    }
    return {};
}

[[nodiscard]] std::expected<void, ShellError> run_setup_hook(Runtime& runtime) {
    if (!runtime.settings.setup) {
        return {};
    }
    Application application(*runtime.state);
    return runtime.settings.setup(application);
}

[[nodiscard]] std::expected<void, ShellError> start(Runtime& runtime) {
    if (auto made = create_web_context(runtime); !made) {
        return made;
    }
    register_page_scheme(runtime);
    if (runtime.settings.automation) {
        allow_automation(runtime);
    }
    if (auto opened = open_windows(runtime); !opened) {
        return opened;
    }
    return run_setup_hook(runtime);
}

void on_activate(GApplication*, gpointer data) {
    auto& runtime = *static_cast<Runtime*>(data);
    if (runtime.web_context) {
        // Activated again: no other start of the program reaches this one (each is a process of its
        // own), but GApplication exports its object on the session bus even when not unique, and any
        // client there may call org.gtk.Application.Activate on it. That call changes nothing: the
        // windows stay as they are.
        return;
    }
    if (auto started = start(runtime); !started) {
        runtime.fail(started.error());
    }
}

gboolean on_stop_signal(gpointer data) {
    g_application_quit(G_APPLICATION(static_cast<Runtime*>(data)->application));
    return G_SOURCE_CONTINUE;
}

} // namespace

void Runtime::fail(ShellError error) {
    if (!failure) {
        failure = std::move(error);
    }
    if (application != nullptr) {
        g_application_quit(G_APPLICATION(application));
    }
}

Builder::Builder(std::string ipc_token) : settings_(std::make_unique<BuilderSettings>()) {
    settings_->ipc_token = std::move(ipc_token);
}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::setup(SetupHook hook) {
    settings_->setup = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(channel::InvokeHandler handler) {
    settings_->invoke = std::move(handler);
    return *this;
}

Builder& Builder::allow_automation(bool allowed) {
    settings_->automation = allowed;
    return *this;
}

std::expected<void, ShellError> Builder::run(Context context) && {
    if (!settings_->automation) {
        drop_remote_inspection_variables();
    }
    if (!context.tuning.accelerated_compositing) {
        context.tuning.accelerated_compositing = machine_has_gpu_renderer();
    }
    follow_spanish_messages();
    if (!*context.tuning.accelerated_compositing) {
        // Without compositing WebKit never uses its DMA-BUF renderer, but it still probes the GPU
        // devices for it at start (measured: 180 ms of start-up and 6 MiB). A value the user set wins.
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    }
    if (context.windows.empty()) {
        return std::unexpected(ShellError{"the configuration names no window"});
    }
    if (!g_application_id_is_valid(context.identifier.c_str())) {
        return std::unexpected(ShellError{"invalid application identifier " + context.identifier});
    }
    // Desktops match a window to its desktop entry by the entry's id: GTK hands the program's name
    // to Wayland as the window's app_id and to X11 as its WM_CLASS.
    g_set_prgname(context.identifier.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        return std::unexpected(ShellError{"cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)"});
    }
    gdk_set_program_class(context.identifier.c_str());

    Runtime runtime(*settings_, std::move(context));
    runtime.accept.ipc_token = settings_->ipc_token;
    runtime.accept.invoke = settings_->invoke;
    runtime.accept.state = runtime.state;

    // Non-unique: every start is a process of its own (the WebDriver starts one per session).
    runtime.application = gtk_application_new(runtime.context.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(runtime.application, "activate", G_CALLBACK(on_activate), &runtime);
    const guint term = g_unix_signal_add(SIGTERM, on_stop_signal, &runtime);
    const guint interrupt = g_unix_signal_add(SIGINT, on_stop_signal, &runtime);

    // The command line is not ours to read: GApplication gets none.
    const int status = g_application_run(G_APPLICATION(runtime.application), 0, nullptr);

    g_source_remove(term);
    g_source_remove(interrupt);
    runtime.windows.clear();
    runtime.web_context.reset();
    runtime.data_manager.reset();
    g_object_unref(runtime.application);
    runtime.application = nullptr;

    if (runtime.failure) {
        return std::unexpected(std::move(*runtime.failure));
    }
    if (status != 0) {
        return std::unexpected(ShellError{"the event loop ended with status " + std::to_string(status)});
    }
    return {};
}

} // namespace brindlex::shell
