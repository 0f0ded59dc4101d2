/* The yardstick of the start-up measurement: the least a GTK 3 + WebKitGTK 4.1 program must do to show a
 * local page -- one window of the program's size, one web view with the program's web-view settings
 * (no GPU compositing, a persistent data folder, caches for one document), a tiny HTML document from
 * its own URI scheme. The page is dark round a light card, so its first frame differs clearly from
 * the blank window before it. Built by lib/app.mjs on first use; never installed.
 *
 *   bare_window
 *
 * Prints "milestone <name> <microseconds since the epoch>" lines on standard output: "main" when
 * main() starts and "document" when a script injected at document start runs in the page. SIGTERM or
 * closing the window ends it with exit 0.
 */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char page[] =
    "<!doctype html><html lang=\"es\"><head><meta charset=\"UTF-8\"><title>Bare</title><style>"
    "body{margin:0;min-height:100vh;display:grid;place-items:center;font-family:Arial,sans-serif;"
    "background:linear-gradient(135deg,#1d2f4d,#2b3f63 48%,#3a2c4f);color:#233047}"
    ".card{padding:32px;border-radius:18px;background:#f8fbff;width:420px;text-align:center}"
    "h1{font-size:16px;margin:0 0 6px}p{font-size:12px;margin:0}"
    "</style></head><body><div class=\"card\"><h1>Iniciar Sesi\xc3\xb3n</h1>"
    "<p>Introduce tu contrase\xc3\xb1"
    "a maestra</p></div></body></html>";

static void milestone(const char* name) {
    printf("milestone %s %" G_GINT64_FORMAT "\n", name, g_get_real_time());
    fflush(stdout);
}

static void on_request(WebKitURISchemeRequest* request, gpointer data) {
    (void)data;
    GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, NULL);
    webkit_uri_scheme_request_finish(request, stream, (gint64)(sizeof page - 1), "text/html");
    g_object_unref(stream);
}

static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
    (void)manager;
    (void)result;
    (void)data;
    milestone("document");
}

static gboolean on_stop(gpointer data) {
    g_application_quit(G_APPLICATION(data));
    return G_SOURCE_CONTINUE;
}

static void on_activate(GtkApplication* application, gpointer data) {
    (void)data;
    gchar* folder = g_build_filename(g_get_user_data_dir(), "bare-window", NULL);
    gchar* cache = g_build_filename(folder, "cache", NULL);
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", folder, "base-cache-directory", cache, NULL);
    g_free(folder);
    g_free(cache);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context, "bare", on_request, NULL, NULL);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_message), NULL);
    webkit_user_content_manager_register_script_message_handler(content, "bare");
    WebKitUserScript* script = webkit_user_script_new(
        "window.webkit.messageHandlers.bare.postMessage('d');", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, "settings", settings, NULL));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context); /* the view holds it */
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");

    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), "Bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    gtk_widget_set_size_request(view, 950, 650);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
}

int main(void) {
    milestone("main");
    /* As the program does without compositing: WebKit would probe the GPU for its DMA-BUF renderer. */
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    GtkApplication* application = gtk_application_new("app.brindlex.BareWindow", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), NULL);
    g_unix_signal_add(SIGTERM, on_stop, application);
    int status = g_application_run(G_APPLICATION(application), 0, NULL);
    g_object_unref(application);
    return status;
}
