#include "shell/web_view_data_folder.hpp"

#include <glib.h>

namespace brindlex::shell {

std::string web_view_data_folder(const std::string& identifier) {
    // GLib's user data folder is $XDG_DATA_HOME, else ~/.local/share.
    gchar* folder = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
    std::string path = folder;
    g_free(folder);
    return path;
}

} // namespace brindlex::shell
