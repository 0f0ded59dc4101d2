#pragma once

#include "shell/gobject_ptr.hpp"

#include <webkit2/webkit2.h>

namespace brindlex::shell {

// The settings of the window's web view: no developer extras, console messages on standard output
// only for a driven view, GPU acceleration only with compositing.
GObjectPtr<WebKitSettings> view_settings(bool automation, bool compositing);

} // namespace brindlex::shell
