/*
 * Renders an SVG document into an RGBA image of exactly the requested size, or gives nothing when
 * the input is empty, a dimension is not positive, or parsing or rendering fails. The document is
 * drawn through librsvg onto a Cairo surface, whose pixels are then converted one by one into the
 * image's tightly packed bytes.
 */
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

#include "detail/svg.h"

namespace kavro_editor::ui::detail {

std::optional<kavro_os::window::Image> rasterise_svg(std::string_view svg, int width, int height) {
    if (svg.empty() || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    GError* error = nullptr;
    // The smart pointers release the library objects on each return path; the context is declared
    // after its surface and so is destroyed first.
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error), g_object_unref);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    if (!handle) {
        return std::nullopt;
    }
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const bool ok = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (!ok) {
        return std::nullopt;
    }
    // Cairo may hold back drawing, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    kavro_os::window::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Rows are found by the stride, which Cairo chooses and which may be wider than width * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Cairo keeps premultiplied native-endian ARGB words; the toolkit wants straight RGBA bytes.
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            // Divides the alpha back out, rounding to nearest: c = 64 with a = 128 gives (16320 +
            // 64) / 128 = 128. Zero alpha would divide by zero, so it yields 0, and the cap keeps
            // the result within a byte.
            auto un = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            auto* out = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)) *
                                    4];
            out[0] = static_cast<std::uint8_t>(un((p >> 16) & 0xFF));
            out[1] = static_cast<std::uint8_t>(un((p >> 8) & 0xFF));
            out[2] = static_cast<std::uint8_t>(un(p & 0xFF));
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

}  // namespace kavro_editor::ui::detail
