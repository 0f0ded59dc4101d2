// Draws the program's icon files from the SVG sources in assets/ (run by hand after changing the
// artwork; the results are committed):
//
//   make_icons <repository root>
//
// assets/icons/icon-256.png       the window icon, 256 x 256, and the installed 256 x 256 icon
// assets/icons/icon-48.png        the installed 48 x 48 icon
// assets/icons/icon.ico           one 256 x 256 image, 32 bits a pixel
// ui/public/*.png, favicon.ico    the page's icon files
// ui/public/vite.svg              the build tool's logo (copied)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_icons: %s\n", message.c_str());
    std::exit(1);
}

// Renders the square drawing at the larger of width and height and keeps its centre, width x height:
// the page's icons, a few pixels taller than wide, lose only transparent margin at the sides.
GdkPixbuf* render(const fs::path& svg, int width, int height) {
    const int side = std::max(width, height);
    GError* error = nullptr;
    GdkPixbuf* drawn = gdk_pixbuf_new_from_file_at_scale(svg.c_str(), side, side, TRUE, &error);
    if (drawn == nullptr) {
        fail(std::string("cannot draw ") + svg.string() + ": " + (error != nullptr ? error->message : "?"));
    }
    GdkPixbuf* canvas = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_copy_area(drawn, (side - width) / 2, (side - height) / 2, width, height, canvas, 0, 0);
    g_object_unref(drawn);
    return canvas;
}

void save(GdkPixbuf* image, const fs::path& path, const char* type) {
    GError* error = nullptr;
    if (!gdk_pixbuf_save(image, path.c_str(), type, &error, nullptr)) {
        fail(std::string("cannot write ") + path.string() + ": " + (error != nullptr ? error->message : "?"));
    }
    std::printf("wrote %s\n", path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fail("usage: make_icons <repository root>");
    }
    const fs::path root = argv[1];
    const fs::path logo = root / "assets/logo.svg";
    const fs::path icons = root / "assets/icons";
    const fs::path page = root / "ui/public";
    fs::create_directories(icons);
    fs::create_directories(page);

    struct Output {
        fs::path path;
        int width;
        int height;
        const char* type;
    };
    const Output outputs[] = {
        {icons / "icon-256.png", 256, 256, "png"},
        {icons / "icon-48.png", 48, 48, "png"},
        {icons / "icon.ico", 256, 256, "ico"},
        {page / "android-chrome-512x512.png", 512, 515, "png"},
        {page / "android-chrome-192x192.png", 192, 193, "png"},
        {page / "apple-touch-icon.png", 180, 181, "png"},
        {page / "favicon-16x16.png", 16, 16, "png"},
        {page / "favicon-32x32.png", 32, 32, "png"},
        {page / "favicon.ico", 256, 256, "ico"},
    };
    for (const Output& output : outputs) {
        GdkPixbuf* image = render(logo, output.width, output.height);
        save(image, output.path, output.type);
        g_object_unref(image);
    }
    fs::copy_file(root / "assets/build-tool.svg", page / "vite.svg", fs::copy_options::overwrite_existing);
    std::printf("wrote %s\n", (page / "vite.svg").c_str());
    return 0;
}
