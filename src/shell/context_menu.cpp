#include "shell/context_menu.hpp"

#include <string>

namespace brindlex::shell {

namespace {

bool dropped(WebKitContextMenuItem* item) {
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    // The shell adds no entry of its own, so every custom one is WebKit's.
    return action == WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI || action == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM;
}

// A separator that no longer stands between two entries.
bool loose_separator(GList* link) {
    auto* item = static_cast<WebKitContextMenuItem*>(link->data);
    if (!webkit_context_menu_item_is_separator(item)) {
        return false;
    }
    return link->prev == nullptr || link->next == nullptr ||
           webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(link->next->data));
}

void remove_where(WebKitContextMenu* menu, bool (*test)(GList*)) {
    for (GList* link = webkit_context_menu_get_items(menu); link != nullptr;) {
        GList* next = link->next; // removing an entry frees its link, not the others
        if (test(link)) {
            webkit_context_menu_remove(menu, static_cast<WebKitContextMenuItem*>(link->data));
        }
        link = next;
    }
}

std::string labels(WebKitContextMenu* menu) {
    std::string text;
    for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(link->data);
        if (webkit_context_menu_item_is_separator(item)) {
            continue;
        }
        // The label lives only on the item's GtkAction in this API.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkAction* action = webkit_context_menu_item_get_action(item);
        const char* label = action != nullptr ? gtk_action_get_label(action) : nullptr;
        G_GNUC_END_IGNORE_DEPRECATIONS
        text += (text.empty() ? "" : " | ") + std::string(label != nullptr ? label : "");
    }
    return text;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer log_labels) {
    remove_where(menu, [](GList* link) { return dropped(static_cast<WebKitContextMenuItem*>(link->data)); });
    remove_where(menu, loose_separator);
    if (GPOINTER_TO_INT(log_labels) != 0) {
        g_debug("context menu shown: %s", labels(menu).c_str());
    }
    // An empty menu is not shown at all.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

} // namespace

void trim_context_menus(WebKitWebView* view, bool log_labels) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), GINT_TO_POINTER(log_labels ? 1 : 0));
}

} // namespace brindlex::shell
