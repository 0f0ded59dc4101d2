#pragma once

#include "shell/shell.hpp"

#include <gtk/gtk.h>

namespace brindlex::shell {

// The window's title, sizes and flags from `layout`. Its sizes are the page's: WebKit zooms the page
// by the desktop's text scale, so the default and the minimum (held by `view`, the content) grow
// by that scale too, within the monitor's work area.
void apply_layout(GtkWindow* window, GtkWidget* view, const WindowLayout& layout);

// The window's icon from the embedded image; none when the image is empty.
void set_icon(GtkWindow* window, const IconPixels& icon);

// Ctrl+Q closes the window as its close button does, as in GNOME's and KDE's applications.
void close_on_ctrl_q(GtkWindow* window);

} // namespace brindlex::shell
