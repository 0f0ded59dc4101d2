#pragma once

#include <webkit2/webkit2.h>

namespace brindlex::shell {

// Trims the web view's context menus to WebKit's Spanish entries: it drops "Insert Emoji" (left
// in English by WebKit's catalogue) and every entry WebKit offers without a stock action, among
// them "Copy Link with Highlight", which puts the selected text, a revealed password included, on
// the clipboard inside a link. A driven view logs the labels it shows, for the window tests.
void trim_context_menus(WebKitWebView* view, bool log_labels);

} // namespace brindlex::shell
