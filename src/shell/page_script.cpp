#include "shell/page_script.hpp"

#include "channel/page_origin.hpp"

namespace brindlex::shell {

void add_own_page_script(WebKitUserContentManager* manager, const std::string& source) {
    // WebKit's allow-list takes a pattern, not a check: every path under the own origin.
    const std::string own_pages = std::string(channel::own_origin) + "/*";
    const gchar* allow[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

} // namespace brindlex::shell
