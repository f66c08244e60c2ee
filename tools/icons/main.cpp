// icon_maker: the desktop icons of the game, from its logo art.
//
//   icon_maker LOGO.svg OUT_DIR SIZE...
//
// Writes OUT_DIR/<size>x<size>/tessellon.png for each size: the whole logo fitted into the
// square and centred, the rest transparent. Problems go to stderr as "<file>: <problem>"
// with exit status 1, so the build stops.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// librsvg's font machinery keeps its caches for the life of the process; in the sanitizer
// build that would read as leaks and fail the build.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

bool writeIcon(RsvgHandle* svg, double w, double h, int size, const fs::path& out) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const double scale = std::min(size / w, size / h);
    const RsvgRectangle box{(size - w * scale) / 2, (size - h * scale) / 2, w * scale, h * scale};
    GError* error = nullptr;
    bool ok = rsvg_handle_render_document(svg, cr, &box, &error);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", out.string().c_str(),
                     error ? error->message : "cannot draw");
        if (error) g_error_free(error);
    }
    cairo_destroy(cr);
    if (ok) {
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (cairo_surface_write_to_png(surface, out.string().c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "%s: cannot be written\n", out.string().c_str());
            ok = false;
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs("usage: icon_maker LOGO.svg OUT_DIR SIZE...\n", stdout);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_maker LOGO.svg OUT_DIR SIZE...\n");
        return 2;
    }
    GError* error = nullptr;
    RsvgHandle* svg = rsvg_handle_new_from_file(argv[1], &error);
    if (!svg) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error ? error->message : "not an SVG");
        if (error) g_error_free(error);
        return 1;
    }
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(svg, &w, &h) || w <= 0 || h <= 0) {
        std::fprintf(stderr, "%s: the logo needs a width and a height\n", argv[1]);
        g_object_unref(svg);
        return 1;
    }
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "icon_maker: %s is no size\n", argv[i]);
            status = 1;
            continue;
        }
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        if (!writeIcon(svg, w, h, size, fs::path(argv[2]) / dir / "tessellon.png")) status = 1;
    }
    g_object_unref(svg);
    return status;
}
