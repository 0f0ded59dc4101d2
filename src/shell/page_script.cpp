#include "shell/page_script.hpp"

namespace brindlex::shell {

void add_own_page_script(WebKitUserContentManager* manager, const std::string& source) {
    const gchar* allow[] = {"brindlex://localhost/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

} // namespace brindlex::shell
