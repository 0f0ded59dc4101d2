#pragma once

// The desktop web-view shell: a GTK 3 application whose one window shows a WebKitGTK web view. The
// page comes from the private origin brindlex://localhost/, served by the context's page service;
// an injected page script carries the per-run channel token; every page message goes through the
// channel's acceptance to the invoke handler, and replies run in the page that sent the message.
// When the page's web process ends, the page is loaded again in a new one, a bounded number of
// times; the state registered by the set-up hook stays.
//
// This header is free of GTK and WebKit so start-up code can use it without their headers.

#include "channel/accept.hpp"
#include "channel/state_container.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlex::shell {

struct ShellError {
    std::string text;
};

struct WindowLayout {
    std::string label;
    std::string page; // path of the first page in the origin, e.g. "index.html"
    std::string title;
    int width = 0; // inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
};

struct IconPixels {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba; // 4 bytes a pixel, rows from the top; outlives the shell
};

// One answer of the page service.
struct PageResponse {
    std::string content_type;
    std::vector<std::uint8_t> body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Answers a request for `address` (the whole address, "brindlex://localhost/..."); nothing when
// there is no such page. Only addresses on the own origin reach it.
using PageService = std::function<std::optional<PageResponse>(std::string_view address)>;

// How the web view spends time and memory. The defaults are the ones measured best for this page.
struct WebViewTuning {
    // GPU compositing, which alone paints the page's background blur. Unset: on when the machine
    // has a GPU; without one WebKit composites on software GL, which costs start-up time and
    // memory, so it stays off and the page is told to draw its glass opaque instead.
    std::optional<bool> accelerated_compositing;
    // Caches sized for a single local document instead of browsing.
    bool document_viewer_cache = true;
    // Memory-pressure handling of the web process: a limit in MiB (0 keeps WebKit's own, which is
    // the machine's memory up to 3 GiB) and the thresholds as fractions of it (0 keeps WebKit's:
    // 0.33, where it gives back what its caches hold, and 0.5, where it also collects garbage and
    // hands the allocator's free memory back to the system). WebKit checks every 30 s. The page
    // needs 50-90 MiB (a vault of 5,000 records included), so with 384 MiB the web process gives
    // memory back past about 127 and 192 MiB; under WebKit's own limit it never did, and what a
    // run of repaints had freed stayed with the process. The process is never killed for it.
    unsigned memory_limit_mib = 384;
    double conservative_threshold = 0;
    double strict_threshold = 0;
    // Page zoom (1 = none).
    double zoom = 1.0;
};

struct Context {
    std::string product_name;
    int version_major = 0;
    int version_minor = 0;
    int version_patch = 0;
    std::string identifier; // reverse-domain; names the web view's data folder
    std::vector<WindowLayout> windows;
    PageService pages;
    IconPixels icon;
    WebViewTuning tuning;
};

// What the set-up hook receives: the place to register managed state.
class Application {
public:
    explicit Application(channel::StateContainer& container) : container_(container) {}

    // Registers the one object of type T. A second registration of the same type is refused and
    // leaves the first in place.
    template <class T> bool manage(std::shared_ptr<T> state) {
        if (container_.try_get<T>() != nullptr) {
            return false;
        }
        container_.manage<T>(std::move(state));
        return true;
    }

private:
    channel::StateContainer& container_;
};

// Called once on the main thread after the window and its web view exist and before any page
// message is delivered. A failure value makes the run fail.
using SetupHook = std::function<std::expected<void, ShellError>(Application&)>;

// Where the shell's own log records and those of GLib, GTK and WebKit go.
enum class LogLevel { trace, debug, info, warn, error, critical };
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(std::string_view target, LogLevel level, std::string_view text) = 0;
};

// Sends every GLib log record of this process (GLib, GTK, WebKit and the shell's own) to `sink`,
// which must live until the process ends. Call once, before anything logs.
void forward_glib_log(LogSink& sink);

struct BuilderSettings;

class Builder {
public:
    // `ipc_token` is the per-run channel token; the injected page script carries it and every page
    // message without it is dropped.
    explicit Builder(std::string ipc_token);
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;
    ~Builder();

    Builder& setup(SetupHook hook);
    Builder& invoke_handler(channel::InvokeHandler handler);

    // Lets WebKitWebDriver drive the window (end-to-end build only; the shipped program never
    // calls it, and without it the web view refuses every remote-inspection request).
    Builder& allow_automation(bool allowed);

    // Creates the event loop, the windows and their web views, calls the set-up hook, then runs the
    // loop until the last window closes (or SIGTERM/SIGINT). Returns only a failure, or success once
    // the loop has ended.
    [[nodiscard]] std::expected<void, ShellError> run(Context context) &&;

private:
    std::unique_ptr<BuilderSettings> settings_;
};

} // namespace brindlex::shell
