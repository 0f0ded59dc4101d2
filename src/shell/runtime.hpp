#pragma once

// The shell's running state: owned by Builder::run for the length of the event loop and reached by
// the GTK and WebKit callbacks through their user data.

#include "shell/gobject_ptr.hpp"
#include "shell/restart_budget.hpp"
#include "shell/shell.hpp"
#include "shell/view_responder.hpp"
#include "shell/window_reveal.hpp"

#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace brindlex::shell {

struct BuilderSettings {
    std::string ipc_token;
    SetupHook setup;
    channel::InvokeHandler invoke;
    bool automation = false;
};

struct Runtime;

// One window with its web view and the responder that carries replies to its page.
class MainWindow {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<MainWindow>, ShellError>
    create(Runtime& runtime, const WindowLayout& layout);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    WebKitWebView* view() const { return view_.get(); }
    bool open() const { return window_ != nullptr; }

private:
    struct Key {};

public:
    MainWindow(Key, Runtime& runtime, std::string page);

private:
    [[nodiscard]] std::expected<void, ShellError> create_content_manager();
    [[nodiscard]] std::expected<void, ShellError> create_view();
    void create_window(const WindowLayout& layout);
    bool compositing() const;

    static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                  gpointer data);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer data);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer data);
    static void on_view_close(WebKitWebView* view, gpointer data);
    static void on_destroy(GtkWidget* widget, gpointer data);

    Runtime& runtime_;
    std::string page_; // the address the view loads first, and again after its web process ended
    RestartBudget restarts_;
    GtkWindow* window_ = nullptr; // owned by GTK's list of toplevels; null once destroyed
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GObjectPtr<WebKitWebView> view_;
    std::unique_ptr<WindowReveal> reveal_;
    std::unique_ptr<ViewResponder> responder_;
};

struct Runtime {
    Runtime(BuilderSettings& settings_in, Context context_in)
        : settings(settings_in), context(std::move(context_in)) {}
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    BuilderSettings& settings;
    Context context;
    std::shared_ptr<channel::StateContainer> state = std::make_shared<channel::StateContainer>();
    channel::AcceptContext accept;
    GtkApplication* application = nullptr;
    GObjectPtr<WebKitWebsiteDataManager> data_manager;
    GObjectPtr<WebKitWebContext> web_context;
    std::vector<std::unique_ptr<MainWindow>> windows;
    std::optional<ShellError> failure;

    // Records the first failure and ends the event loop.
    void fail(ShellError error);
};

} // namespace brindlex::shell
