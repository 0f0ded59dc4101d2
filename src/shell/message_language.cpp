#include "shell/message_language.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <locale.h>

namespace brindlex::shell {

// Every text the user reads is Spanish, WebKit's own too (form-check notices, context menu).
// WebKit takes them from its gettext catalogue, in the web process and here; LANGUAGE picks the
// catalogue whatever the desktop's locale, except under the plain C locale (also what an
// uninstalled locale falls back to), where gettext ignores it. C.UTF-8 is always there and
// honours LANGUAGE, so it takes the place of C. Set before GTK reads the locale and before the
// web process inherits the environment.
void follow_spanish_messages() {
    g_setenv("LANGUAGE", "es", TRUE);
    const char* messages = std::setlocale(LC_MESSAGES, "");
    const bool plain_c =
        messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0;
    if (!plain_c) {
        return;
    }
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr)) {
        return; // a C library without C.UTF-8: nothing better to offer
    }
    freelocale(utf8);
    // LC_ALL: an uninstalled locale in LANG or LC_* would make the web process's whole
    // setlocale(LC_ALL, "") fail and leave it in C.
    g_setenv("LC_ALL", "C.UTF-8", TRUE);
    std::setlocale(LC_ALL, "");
}

} // namespace brindlex::shell
