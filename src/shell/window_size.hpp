#pragma once

// The window's size from the page's: WebKit zooms the page by the desktop's text scale while the
// window keeps its pixel size, so a layout given in page pixels is scaled by the same factor, then
// kept within the monitor's work area. Free of GTK, so it can be checked without it.

#include <algorithm>
#include <cmath>

namespace brindlex::shell {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// `page` shown at `zoom` (anything but a positive number counts as 1), no larger than `area` (a
// side of 0 or less is not known and bounds nothing). Rounded up, so the page gets at least its
// size wherever the area leaves room.
inline WindowSize window_size(WindowSize page, double zoom, WindowSize area) {
    const double factor = zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
    const auto scale = [factor](int side, int bound) {
        // The tolerance keeps an exact product (950 x 1.1) from rounding up past itself.
        const int scaled = static_cast<int>(std::ceil(side * factor - 1e-6));
        return bound > 0 ? std::min(scaled, bound) : scaled;
    };
    return {scale(page.width, area.width), scale(page.height, area.height)};
}

} // namespace brindlex::shell
