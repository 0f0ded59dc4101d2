#pragma once

#include "shell/gobject_ptr.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace brindlex::shell {

// Shows a window only once its page has said which theme it starts in, with the window's and the
// view's own background in that theme's page colour: the frames GTK and WebKit paint before the
// page's first one then match it instead of flashing GTK's grey and WebKit's white. The theme
// script it injects at document start puts the stored theme ("bx_theme" in local storage; "light"
// when missing or empty) on the root element before the page's first paint, and posts "dark" or
// "light" to the shell. A page that fails to load, a web process that ends or a page that never
// reports shows the window anyway.
class WindowReveal {
public:
    // Injects the theme script and registers its handler in `manager`, before the view loads its
    // page; `view` and `manager` must outlive this object.
    WindowReveal(WebKitWebView* view, WebKitUserContentManager* manager);
    ~WindowReveal();
    WindowReveal(const WindowReveal&) = delete;
    WindowReveal& operator=(const WindowReveal&) = delete;

    // Shows `window`, which holds the view, when the page reports, or once its load has made no
    // step for `fallback_ms`.
    void show_when_ready(GtkWindow* window, guint fallback_ms);

private:
    void paint_background();
    void show(const char* reason);
    void arm_fallback();

    static void on_theme(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                   gpointer data);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer data);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean on_fallback(gpointer data);
    static void on_window_destroy(GtkWidget* widget, gpointer data);
    static void on_realize(GtkWidget* widget, gpointer data);

    WebKitWebView* view_;
    WebKitUserContentManager* manager_;
    GtkWindow* window_ = nullptr; // null until show_when_ready and once destroyed
    GObjectPtr<GtkCssProvider> window_style_;
    bool dark_ = false;
    bool waiting_ = false;
    guint fallback_ = 0;
    guint fallback_ms_ = 0;
};

} // namespace brindlex::shell
