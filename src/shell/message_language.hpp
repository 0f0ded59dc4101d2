#pragma once

namespace brindlex::shell {

// Makes WebKit's own texts Spanish whatever the desktop's locale (sets LANGUAGE, and the locale
// where plain C would make gettext ignore it). Call before GTK starts.
void follow_spanish_messages();

} // namespace brindlex::shell
