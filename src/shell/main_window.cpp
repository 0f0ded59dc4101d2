#include "channel/page_origin.hpp"
#include "shell/channel_script.hpp"
#include "shell/context_menu.hpp"
#include "shell/page_script.hpp"
#include "shell/runtime.hpp"
#include "shell/view_settings.hpp"
#include "shell/window_setup.hpp"

#include <chrono>
#include <cstring>
#include <openssl/crypto.h>

namespace brindlex::shell {

namespace {

// The page normally reports its theme well within this of a step of its load; a load that makes no
// step for this long shows the window without waiting.
constexpr guint reveal_fallback_ms = 3000;

// A web process that ends (a crash, the memory limit, a kill) leaves the view without a page; it is
// loaded again this often within a minute. Past that the run fails: a page that cannot be kept
// alive is no use to the user.
constexpr std::size_t web_process_restarts = 3;
constexpr std::chrono::seconds web_process_restart_window{60};

// The page's message text as WebKit hands it over. It can carry a master password or a credential,
// so it is wiped before its memory goes back to the allocator; nothing else of ours copies it.
class ScriptMessageText {
public:
    explicit ScriptMessageText(WebKitJavascriptResult* result) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        // Anything but a string is written out as JSON, so the channel's checks see every message.
        text_ = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
        size_ = text_ != nullptr ? std::strlen(text_) : 0;
    }
    ~ScriptMessageText() {
        if (text_ != nullptr) {
            OPENSSL_cleanse(text_, size_);
            g_free(text_);
        }
    }
    ScriptMessageText(const ScriptMessageText&) = delete;
    ScriptMessageText& operator=(const ScriptMessageText&) = delete;

    std::string_view view() const { return {text_ != nullptr ? text_ : "", size_}; }

private:
    gchar* text_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace

std::expected<std::unique_ptr<MainWindow>, ShellError> MainWindow::create(Runtime& runtime,
                                                                          const WindowLayout& layout) {
    auto self =
        std::make_unique<MainWindow>(Key{}, runtime, std::string(channel::own_origin) + "/" + layout.page);
    if (auto made = self->create_content_manager(); !made) {
        return std::unexpected(made.error());
    }
    if (auto made = self->create_view(); !made) {
        return std::unexpected(made.error());
    }
    self->reveal_ = std::make_unique<WindowReveal>(self->view_.get(), self->content_manager_.get());
    // The load starts WebKit's web process, the longest step of start-up: it goes first, and the
    // window is built while that process starts.
    webkit_web_view_load_uri(self->view_.get(), self->page_.c_str());
    self->create_window(layout);
    if (layout.visible) {
        self->reveal_->show_when_ready(self->window_, reveal_fallback_ms);
    }
    return self;
}

// The page's message handler, and the channel script that carries the token to the page.
std::expected<void, ShellError> MainWindow::create_content_manager() {
    content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* manager = content_manager_.get();
    const std::string signal = "script-message-received::" + std::string(message_handler_name);
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), this);
    if (!webkit_user_content_manager_register_script_message_handler(
            manager, std::string(message_handler_name).c_str())) {
        return std::unexpected(ShellError{"the web view refused the page's message handler"});
    }
    add_own_page_script(manager, channel_script(runtime_.settings.ipc_token, compositing()));
    return {};
}

std::expected<void, ShellError> MainWindow::create_view() {
    const bool automation = runtime_.settings.automation;
    const GObjectPtr<WebKitSettings> settings = view_settings(automation, compositing());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", runtime_.web_context.get(),
                                              "user-content-manager", content_manager_.get(), "settings",
                                              settings.get(), "is-controlled-by-automation",
                                              automation ? TRUE : FALSE, nullptr));
    view_ = GObjectPtr<WebKitWebView>::share(GTK_IS_WIDGET(view) ? view : nullptr);
    if (!view_) {
        return std::unexpected(ShellError{"the web view could not be created"});
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
    trim_context_menus(view, automation);
    responder_ = std::make_unique<ViewResponder>(view);
    const double zoom = runtime_.context.tuning.zoom;
    if (zoom > 0 && zoom != 1.0) {
        webkit_web_view_set_zoom_level(view, zoom);
    }
    return {};
}

void MainWindow::create_window(const WindowLayout& layout) {
    GtkWidget* window = gtk_application_window_new(runtime_.application);
    window_ = GTK_WINDOW(window);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    apply_layout(window_, GTK_WIDGET(view_.get()), layout);
    set_icon(window_, runtime_.context.icon);
    close_on_ctrl_q(window_);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_.get()));
    if (layout.fullscreen) {
        gtk_window_fullscreen(window_);
    } else if (layout.maximized) {
        gtk_window_maximize(window_);
    }
}

bool MainWindow::compositing() const {
    return runtime_.context.tuning.accelerated_compositing.value_or(false);
}

MainWindow::MainWindow(Key, Runtime& runtime, std::string page)
    : runtime_(runtime), page_(std::move(page)), restarts_(web_process_restarts, web_process_restart_window) {
}

MainWindow::~MainWindow() {
    if (content_manager_) {
        g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
    }
    if (view_) {
        g_signal_handlers_disconnect_by_data(view_.get(), this);
    }
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
        window_ = nullptr;
    }
}

void MainWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& self = *static_cast<MainWindow*>(data);
    if (!self.view_ || !self.responder_) {
        return;
    }
    const ScriptMessageText text(result);
    const char* page = webkit_web_view_get_uri(self.view_.get());
    const channel::AcceptOutcome outcome = channel::accept_message(text.view(), page != nullptr ? page : "",
                                                                   self.runtime_.accept, *self.responder_);
    switch (outcome.status) {
    case channel::AcceptStatus::dropped:
        g_warning("%s", outcome.text.c_str());
        break;
    case channel::AcceptStatus::json_error:
        // The reader's words go to the page's console only: they can quote the message, which can
        // hold a master password.
        g_debug("page message refused: %.*s", static_cast<int>(outcome.reason.size()), outcome.reason.data());
        break;
    case channel::AcceptStatus::initialized:
        g_debug("page loaded: %s", outcome.text.c_str());
        break;
    case channel::AcceptStatus::answered:
    case channel::AcceptStatus::dispatched:
        // No name, no arguments: only the moment, for timing the channel.
        g_debug("page message answered");
        break;
    }
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
    const auto& self = *static_cast<MainWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The view shows our own pages only; a driven view may also open the blank page.
    const std::string_view target = address != nullptr ? address : "";
    const bool allowed =
        channel::is_own_origin(target) || (self.runtime_.settings.automation && target == "about:blank");
    if (!allowed) {
        g_warning("refused to navigate to %s", address != nullptr ? address : "");
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean MainWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // The page needs no device, location, notification or clipboard-reading permission.
    webkit_permission_request_deny(request);
    return TRUE;
}

// The page is loaded again in a new web process. The native side keeps its state, the session
// included; the page's start sequence then decides what to show, as after any reload. The channel
// script and the theme script stay in the view's content manager, so WebKit injects them into the
// new page at document start, with the same token. No reply can reach the new page for a message
// of the old one: each command is answered before its message handler returns, so every reply for
// the old page was sent to the old process before its end was reported here.
void MainWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer data) {
    auto& self = *static_cast<MainWindow*>(data);
    g_warning("the page's web process ended (reason %d)", static_cast<int>(reason));
    if (self.window_ == nullptr) {
        return; // the window is closing; nothing to show the page in
    }
    if (!self.restarts_.take(RestartBudget::Clock::now())) {
        self.runtime_.fail(ShellError{"el proceso web de la página terminó " +
                                      std::to_string(self.restarts_.restarts() + 1) + " veces en un minuto"});
        return;
    }
    g_message("loading the page again in a new web process");
    webkit_web_view_load_uri(view, self.page_.c_str());
}

// The page (window.close()) or the driver asked to close the view: close its window, which ends
// the program when it is the last.
void MainWindow::on_view_close(WebKitWebView*, gpointer data) {
    auto& self = *static_cast<MainWindow*>(data);
    if (self.window_ != nullptr) {
        gtk_widget_destroy(GTK_WIDGET(self.window_));
    }
}

void MainWindow::on_destroy(GtkWidget*, gpointer data) {
    auto& self = *static_cast<MainWindow*>(data);
    self.window_ = nullptr;
}

} // namespace brindlex::shell
