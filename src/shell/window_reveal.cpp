#include "shell/window_reveal.hpp"

#include "shell/page_script.hpp"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

namespace brindlex::shell {

namespace {

// The web view's message handler that the theme script posts to.
constexpr const char* theme_handler_name = "theme";

// The page's own background (its --bg-shell) in each theme: what its first frame paints before
// any screen is rendered.
constexpr const char* light_background = "#dfe8f3";
constexpr const char* dark_background = "#0f1117";

// Document-start scripts run once the root element exists and before the page's stylesheet and
// script: the attribute is there for the first frame. The page's theme step sets it again, with the
// same value, and is the one that writes storage.
std::string stored_theme_script() {
    const std::string handler = nlohmann::json(std::string(theme_handler_name)).dump();
    return R"JS((function () {
  'use strict';
  var theme = null;
  try {
    theme = window.localStorage.getItem('bx_theme');
  } catch (e) {
    // storage unavailable: the page starts in the light theme, as it does then
  }
  if (theme === null || theme === '') theme = 'light';
  document.documentElement.setAttribute('data-theme', theme);
  window.webkit.messageHandlers[)JS" +
           handler + R"JS(].postMessage(theme === 'dark' ? 'dark' : 'light');
})();
)JS";
}

// GTK marks a window that draws its own frame with one of these classes once it is realized.
bool draws_own_frame(GtkWindow* window) {
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
    return gtk_style_context_has_class(style, GTK_STYLE_CLASS_CSD) ||
           gtk_style_context_has_class(style, "solid-csd");
}

} // namespace

WindowReveal::WindowReveal(WebKitWebView* view, WebKitUserContentManager* manager)
    : view_(view), manager_(manager),
      window_style_(GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new())) {
    // Until the page reports, the base set's colour: the page's look before its theme is set.
    paint_background();
    const std::string signal = std::string("script-message-received::") + theme_handler_name;
    g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_theme), this);
    webkit_user_content_manager_register_script_message_handler(manager_, theme_handler_name);
    add_own_page_script(manager_, stored_theme_script());
}

WindowReveal::~WindowReveal() {
    if (fallback_ != 0) {
        g_source_remove(fallback_);
    }
    g_signal_handlers_disconnect_by_data(manager_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
    }
}

void WindowReveal::show_when_ready(GtkWindow* window, guint fallback_ms) {
    window_ = window;
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                   GTK_STYLE_PROVIDER(window_style_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroy), this);
    g_signal_connect_after(window_, "realize", G_CALLBACK(on_realize), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    waiting_ = true;
    fallback_ms_ = fallback_ms;
    arm_fallback();
}

void WindowReveal::arm_fallback() {
    if (fallback_ != 0) {
        g_source_remove(fallback_);
    }
    fallback_ = g_timeout_add(fallback_ms_, on_fallback, this);
}

void WindowReveal::paint_background() {
    const char* background = dark_ ? dark_background : light_background;
    GdkRGBA colour{};
    gdk_rgba_parse(&colour, background);
    webkit_web_view_set_background_color(view_, &colour);
    const std::string window_style = std::string("window { background-color: ") + background + "; }";
    gtk_css_provider_load_from_data(window_style_.get(), window_style.c_str(), -1, nullptr);
    // The windowing system's own fill, which shows from the mapping until GTK's first draw. A window
    // that draws its own frame (always under Wayland, and on X11 under a compositing window
    // manager) has the frame's shadow margin in the same surface, where the desktop must show
    // through: the fill would paint the margin opaque, so there only the content is painted (the
    // style above), which GTK's first frame already shows.
    GdkWindow* native = window_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
    if (native != nullptr && !draws_own_frame(window_)) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_set_background_rgba(native, &colour);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

void WindowReveal::on_realize(GtkWidget*, gpointer data) {
    static_cast<WindowReveal*>(data)->paint_background();
}

void WindowReveal::show(const char* reason) {
    if (!waiting_ || window_ == nullptr) {
        return;
    }
    // Only the moment and the reason, for the start-up checks.
    g_debug("window shown: %s", reason);
    waiting_ = false;
    if (fallback_ != 0) {
        g_source_remove(fallback_);
        fallback_ = 0;
    }
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Any page of ours may post here, at any time (a reload does): the text only picks one of two
// colours.
void WindowReveal::on_theme(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& self = *static_cast<WindowReveal*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    bool dark = false;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        dark = std::strcmp(text, "dark") == 0;
        g_free(text);
    }
    self.dark_ = dark;
    self.paint_background();
    self.show("the page reported its theme");
}

gboolean WindowReveal::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    static_cast<WindowReveal*>(data)->show("the page failed to load");
    return FALSE;
}

void WindowReveal::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                             gpointer data) {
    static_cast<WindowReveal*>(data)->show("the web process ended");
}

// A page on its way reports soon after a step of its load, and on a busy machine the whole load can
// take longer than the wait: the wait counts from the last step, so the window is not shown in the
// base set while the report is still coming.
void WindowReveal::on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer data) {
    auto& self = *static_cast<WindowReveal*>(data);
    if (self.waiting_) {
        self.arm_fallback();
    }
}

gboolean WindowReveal::on_fallback(gpointer data) {
    auto& self = *static_cast<WindowReveal*>(data);
    self.fallback_ = 0;
    self.show("no report from the page in time");
    return G_SOURCE_REMOVE;
}

void WindowReveal::on_window_destroy(GtkWidget*, gpointer data) {
    auto& self = *static_cast<WindowReveal*>(data);
    self.window_ = nullptr;
    self.waiting_ = false;
}

} // namespace brindlex::shell
