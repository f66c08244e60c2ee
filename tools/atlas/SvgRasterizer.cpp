/*
 * Draws an SVG text with librsvg onto a Cairo image surface and copies the pixels into a Picture.
 * render() takes the size from the document, draws, and hands the surface's memory to
 * unpremultiply(), which changes the pixel format. The Cairo and librsvg objects live only for the
 * one call and are released on the failure paths too.
 */
#include "SvgRasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

namespace {

// Cairo keeps premultiplied native-endian ARGB; PNG wants straight RGBA.
void unpremultiply(const unsigned char* src, int stride, Picture& out) {
    // out.rgba must already have its full size, width * height * 4. Source rows are `stride` bytes
    // apart, which may be more than width * 4, while the output rows are packed.
    for (int y = 0; y < out.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(src + y * stride);
        uint8_t* dst = out.rgba.data() + static_cast<size_t>(y) * out.width * 4;
        for (int x = 0; x < out.width; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Adding a / 2 rounds to the nearest value: a stored red of 64 at alpha 128 gives (64
            // * 255 + 64) / 128 = 128. Alpha 255 needs no change, and alpha 0 would divide by
            // zero.
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            if (a == 0) r = g = b = 0;
            // A channel larger than its alpha would come out above 255, so it is capped before the
            // cast could wrap it.
            dst[x * 4 + 0] = static_cast<uint8_t>(r > 255 ? 255 : r);
            dst[x * 4 + 1] = static_cast<uint8_t>(g > 255 ? 255 : g);
            dst[x * 4 + 2] = static_cast<uint8_t>(b > 255 ? 255 : b);
            dst[x * 4 + 3] = static_cast<uint8_t>(a);
        }
    }
}

}  // namespace

bool SvgRasterizer::render(const std::string& svgText, const std::string& sourceName, Picture& out,
                           std::string& error) {
    GError* gerr = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()),
                                                   svgText.size(), &gerr);
    if (!handle) {
        error = sourceName + ": " + (gerr ? gerr->message : "not an SVG document");
        if (gerr) g_error_free(gerr);
        return false;
    }
    gdouble w = 0, h = 0;
    // Refusing sizes below 1 also means that the rounding below cannot give an empty picture.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w < 1 || h < 1) {
        error = sourceName + ": the svg element needs a width and a height in pixels";
        g_object_unref(handle);
        return false;
    }
    out.width = static_cast<int>(std::lround(w));
    out.height = static_cast<int>(std::lround(h));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, out.height);
    cairo_t* cr = cairo_create(surface);
    // The viewport is the rounded size, so a drawing 100.4 wide is fitted to the 100 pixels there
    // are.
    RsvgRectangle viewport{0, 0, static_cast<double>(out.width), static_cast<double>(out.height)};
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerr);
    if (!ok) {
        error = sourceName + ": " + (gerr ? gerr->message : "cannot be drawn");
        if (gerr) g_error_free(gerr);
    } else {
        // Cairo must finish pending drawing before its pixel memory is read directly.
        cairo_surface_flush(surface);
        out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
        unpremultiply(cairo_image_surface_get_data(surface),
                      cairo_image_surface_get_stride(surface), out);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return ok;
}
