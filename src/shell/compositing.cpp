#include "shell/compositing.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace brindlex::shell {

namespace {

// Kernel drivers that give a render node but no hardware to render with.
constexpr std::array<std::string_view, 2> renderless_drivers = {"vgem", "vkms"};
// Mesa's software rasterisers, when the environment forces one.
constexpr std::array<std::string_view, 3> software_gallium_drivers = {"llvmpipe", "softpipe", "swrast"};

bool software_rendering_forced() {
    const char* always_software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (always_software != nullptr && *always_software != '\0' && std::string_view(always_software) != "0") {
        return true;
    }
    const char* gallium = std::getenv("GALLIUM_DRIVER");
    if (gallium == nullptr) {
        return false;
    }
    return std::ranges::find(software_gallium_drivers, std::string_view(gallium)) !=
           software_gallium_drivers.end();
}

bool renders_in_hardware(const std::string& node_name) {
    std::error_code error;
    const std::filesystem::path driver =
        std::filesystem::read_symlink("/sys/class/drm/" + node_name + "/device/driver", error);
    if (error) {
        return true; // a render node whose driver cannot be read: trust the node
    }
    const std::string name = driver.filename().string();
    return std::ranges::find(renderless_drivers, std::string_view(name)) == renderless_drivers.end();
}

} // namespace

// Without a GPU, WebKit's compositing runs on Mesa's software GL (llvmpipe) and costs seconds of
// start-up; with one it is cheap and paints the page's background blur. Creating a GL context to
// read the renderer's name would itself cost start-up time, so this looks only at what the kernel
// and the environment say: a DRI render node with a driver that renders, and no forced software GL.
bool machine_has_gpu_renderer() {
    if (software_rendering_forced()) {
        return false;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") && renders_in_hardware(name)) {
            return true;
        }
    }
    return false;
}

} // namespace brindlex::shell
