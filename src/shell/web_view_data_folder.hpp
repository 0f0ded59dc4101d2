#pragma once

#include <string>

namespace brindlex::shell {

// The folder of the web view's data: the identifier under $XDG_DATA_HOME (or ~/.local/share).
std::string web_view_data_folder(const std::string& identifier);

} // namespace brindlex::shell
