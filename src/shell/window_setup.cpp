#include "shell/window_setup.hpp"

#include "shell/gobject_ptr.hpp"
#include "shell/window_size.hpp"

namespace brindlex::shell {

namespace {

// The desktop's text scale: the font resolution (which GDK_DPI_SCALE and a desktop's large-text
// setting raise) over the 96 dpi of an unscaled desktop. WebKit zooms the page by it.
double text_scale(GtkWindow* window) {
    const double resolution = gdk_screen_get_resolution(gtk_window_get_screen(window));
    return resolution > 0 ? resolution / 96.0 : 1.0;
}

// The work area of the monitor a new window opens on (the primary one, else the first); 0 x 0
// when the display names none.
WindowSize work_area(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return {};
    }
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
}

gboolean on_close_key(GtkAccelGroup*, GObject* window, guint, GdkModifierType, gpointer) {
    gtk_window_close(GTK_WINDOW(window));
    return TRUE;
}

} // namespace

void apply_layout(GtkWindow* window, GtkWidget* view, const WindowLayout& layout) {
    gtk_window_set_title(window, layout.title.c_str());
    const double zoom = text_scale(window);
    const WindowSize area = work_area(window);
    const WindowSize size = window_size({layout.width, layout.height}, zoom, area);
    const WindowSize minimum = window_size({layout.min_width, layout.min_height}, zoom, area);
    gtk_window_set_default_size(window, size.width, size.height);
    // The minimum is the content's: the web view never gets smaller than this.
    gtk_widget_set_size_request(view, minimum.width, minimum.height);
    gtk_window_set_resizable(window, layout.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(window, layout.decorations ? TRUE : FALSE);
    gtk_window_set_keep_above(window, layout.always_on_top ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(window, layout.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_set_focus_on_map(window, layout.focus ? TRUE : FALSE);
}

// The window's accelerators see a key before the web view, so the page never gets this one.
void close_on_ctrl_q(GtkWindow* window) {
    const auto keys = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_accel_group_connect(keys.get(), GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(on_close_key), nullptr, nullptr));
    gtk_window_add_accel_group(window, keys.get());
}

void set_icon(GtkWindow* window, const IconPixels& icon) {
    if (icon.width <= 0 || icon.rgba.empty()) {
        return;
    }
    const BytesPtr pixels(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    const auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
    gtk_window_set_icon(window, pixbuf.get());
}

} // namespace brindlex::shell
