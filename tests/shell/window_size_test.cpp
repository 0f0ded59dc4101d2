// The window's default and minimum sizes under a desktop text scale: the page's sizes times the
// page's zoom, within the monitor's work area.

#include "shell/window_size.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace brindlex::shell {

// Google Test prints a failing WindowSize through this overload as "width x height", finding it by
// argument lookup in WindowSize's namespace.
void PrintTo(const WindowSize& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

namespace {

// Each side is multiplied by the zoom, rounded up and capped by the work area: 950 × 1.25 is
// 1187.5, which gives 1188, while 950 × 1.1 must stay 1045 and not gain a pixel. A zoom that is
// not a positive finite number counts as 1.0, and a zero work area caps nothing.
TEST(WindowSize, IsThePageSizeTimesTheZoomRoundedUpAndBoundedByTheWorkArea) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        WindowSize page;
        double zoom;
        WindowSize area;
        WindowSize expected;
    } cases[] = {
        {"no text scale", {1000, 700}, 1.0, {1920, 1080}, {1000, 700}},
        {"text scale 1.5: the default", {1000, 700}, 1.5, {1920, 1200}, {1500, 1050}},
        {"text scale 1.5: the minimum", {950, 650}, 1.5, {1920, 1200}, {1425, 975}},
        {"text scale 1.25 rounds up", {950, 650}, 1.25, {1920, 1200}, {1188, 813}},
        {"an exact product stays as it is", {950, 650}, 1.1, {1920, 1200}, {1045, 715}},
        {"a small text scale", {1000, 700}, 0.8, {1920, 1200}, {800, 560}},
        {"wider than the work area", {1000, 700}, 1.5, {1280, 1200}, {1280, 1050}},
        {"taller than the work area", {1000, 700}, 1.5, {1920, 800}, {1500, 800}},
        {"larger than both sides", {950, 650}, 2.0, {1280, 800}, {1280, 800}},
        {"an unknown work area bounds nothing", {1000, 700}, 1.5, {0, 0}, {1500, 1050}},
        {"an unknown resolution counts as no scale", {1000, 700}, -1.0, {1920, 1200}, {1000, 700}},
        {"a zero zoom counts as no scale", {1000, 700}, 0.0, {1920, 1200}, {1000, 700}},
        {"not a number counts as no scale", {1000, 700}, nan, {1920, 1200}, {1000, 700}},
        {"an infinite zoom counts as no scale", {1000, 700}, infinity, {1920, 1200}, {1000, 700}},
    };
    for (const auto& c : cases) {
        // Adds the case's name to any failure reported during this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window_size(c.page, c.zoom, c.area), c.expected);
    }
}

} // namespace
} // namespace brindlex::shell
