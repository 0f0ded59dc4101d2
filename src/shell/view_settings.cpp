#include "shell/view_settings.hpp"

namespace brindlex::shell {

GObjectPtr<WebKitSettings> view_settings(bool automation, bool compositing) {
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    // The generator clears a copied password from the clipboard 30 s later, from a timer: WebKitGTK
    // lets a script write the clipboard outside a click only with this setting (which also lets it
    // read). The view runs only our embedded page, under a policy with no inline script or eval, and
    // every other origin is refused, so no script that is not ours can use it.
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), automation ? TRUE : FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     compositing ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

} // namespace brindlex::shell
