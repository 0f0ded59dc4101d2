#pragma once

#include <string>
#include <webkit2/webkit2.h>

namespace brindlex::shell {

// Adds `source` to the scripts of `manager` that run at document start in the top frame, before
// any script of the page; injected only into our own pages, never into another document the view
// might show.
void add_own_page_script(WebKitUserContentManager* manager, const std::string& source);

} // namespace brindlex::shell
