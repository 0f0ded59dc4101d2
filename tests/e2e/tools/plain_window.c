/* The yardstick of the Wayland frame check: a plain GTK 3 window, with nothing of its own drawn,
 * whose frame and shadow are what every other GTK window on that desktop shows. Built by
 * lib/app.mjs on first use; never installed.
 *
 *   plain_window <width> <height>
 *
 * Opens one window titled "Plain" of that inner size. SIGTERM or closing the window ends it with 0.
 */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdlib.h>

static gboolean on_stop(gpointer data) {
    (void)data;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        g_printerr("usage: plain_window <width> <height>\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Plain");
    gtk_window_set_default_size(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_unix_signal_add(SIGTERM, on_stop, NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
