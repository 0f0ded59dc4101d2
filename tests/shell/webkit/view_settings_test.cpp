// The web view's settings as both programs build them: the shipped one (a view no driver controls)
// and the end-to-end build (a driven view) take them from view_settings(). Developer extras would
// put "Inspeccionar elemento" in every context menu and let it open WebKit's inspector on the
// vault's page, its fields and the channel's messages; the shipped program cannot be driven, so its
// settings are checked here rather than in the window tests.
#include "shell/view_settings.hpp"

#include <gtest/gtest.h>

namespace brindlex::shell {
namespace {

TEST(ViewSettings, NoViewHasDeveloperExtras) {
    for (const bool automation : {false, true}) {
        for (const bool compositing : {false, true}) {
            const GObjectPtr<WebKitSettings> settings = view_settings(automation, compositing);
            ASSERT_TRUE(settings);
            EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings.get()))
                << "automation " << automation << ", compositing " << compositing;
        }
    }
}

TEST(ViewSettings, ConsoleOnStandardOutputOnlyInADrivenView) {
    for (const bool automation : {false, true}) {
        const GObjectPtr<WebKitSettings> settings = view_settings(automation, false);
        EXPECT_EQ(webkit_settings_get_enable_write_console_messages_to_stdout(settings.get()) != FALSE,
                  automation);
    }
}

TEST(ViewSettings, GpuAccelerationOnlyWithCompositing) {
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(view_settings(false, true).get()),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(view_settings(false, false).get()),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace
} // namespace brindlex::shell
