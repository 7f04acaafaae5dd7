// The recorded pointer's sprite: click ring, sway, motion ghosts and the pointer itself (the captured cursor
// picture, or the built-in arrow, pointing hand or I-beam), drawn around the tip only.
#include "kavro_text/canvas.h"
#include "kavro_text/screen.h"
#include "screen/paint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <numbers>

namespace kavro_text::screen {

namespace {

using canvas::Canvas;
using canvas::Pixmap;
using canvas::PixmapPtr;

constexpr std::uint32_t LARGEST_CURSOR = 512;
constexpr std::size_t KEPT_PICTURES = 64;
// How many times the pointer's height a captured picture may reach around its tip.
constexpr double LARGEST_OWN_EXTENT = 16;

// The read position over a borrowed string, which must stay alive until cairo has finished the
// stream.
struct CursorPngReader {
    const std::string* bytes;
    std::size_t at = 0;
};

cairo_status_t read_cursor_png(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<CursorPngReader*>(closure);
    // Cairo asks for exact lengths, so a short remainder is an error and nothing is copied. The
    // subtraction cannot wrap, because `at` only moves forward by lengths that passed this test.
    if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// Reads four bytes, highest first: 00 00 01 00 gives 256. The caller must make sure that at + 3 is
// inside the string. Each byte goes through uint8_t before it is widened, otherwise a char of 0x80
// or more could spread its sign over the upper bits.
std::uint32_t png_be32(const std::string& b, std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(b[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(b[at + 3])};
}

// A captured cursor picture, premultiplied; none when it is no readable PNG or larger than LARGEST_CURSOR a side.
// The header's size is checked first, so a small file cannot ask for a huge picture.
PixmapPtr decode_cursor(const std::string& png) {
    // 24 bytes reach just past the width at offset 16 and the height at offset 20, so both reads
    // below stay inside the string.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return nullptr;
    const std::uint32_t w = png_be32(png, 16), h = png_be32(png, 20);
    if (w == 0 || h == 0 || w > LARGEST_CURSOR || h > LARGEST_CURSOR) return nullptr;
    CursorPngReader reader{&png};
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer, so the surface is owned first and tested afterwards.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png_stream(read_cursor_png, &reader), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(surface.get());
    const int sw = cairo_image_surface_get_width(surface.get()), sh = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const cairo_format_t format = cairo_image_surface_get_format(surface.get());
    // The copy below is sized and walked by the header's w and h, so the decoded surface must have
    // exactly that size.
    if (sw != static_cast<int>(w) || sh != static_cast<int>(h)) return nullptr;
    // The loop reads four bytes per pixel with eight bits per channel, which holds for these two
    // formats only.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    auto out = std::make_shared<Pixmap>();
    out->width = w;
    out->height = h;
    out->data.resize(std::size_t{w} * h * 4);
    const unsigned char* src = cairo_image_surface_get_data(surface.get());
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t v;
            // Rows are stepped by cairo's stride, while the output is packed at w * 4. Cairo
            // stores a pixel as one native 32-bit number, so taking the channels by shifts gives
            // R, G, B, A on either byte order.
            std::memcpy(&v, src + std::size_t(y) * stride + x * 4, 4);
            std::uint8_t* o = &out->data[(std::size_t{y} * w + x) * 4];
            o[0] = static_cast<std::uint8_t>(v >> 16);
            o[1] = static_cast<std::uint8_t>(v >> 8);
            o[2] = static_cast<std::uint8_t>(v);
            // The top byte of an RGB24 pixel is undefined, so such a picture is made opaque here.
            o[3] = format == CAIRO_FORMAT_RGB24 ? 255 : static_cast<std::uint8_t>(v >> 24);
        }
    }
    return out;
}

// Decoded cursor pictures, oldest first: a cursor that stays the same over many frames is decoded once.
struct KeptCursor {
    std::shared_ptr<const std::string> png;
    PixmapPtr picture;
};

// Looks for the same pointer first, then for equal bytes, so a fresh copy of a known picture is
// also found. The lock is held while decoding, so two threads never decode the same picture side
// by side. A picture that fails is not kept and is tried again on the next call.
PixmapPtr own_pixmap(const std::shared_ptr<const std::string>& png) {
    static std::mutex lock;
    static std::list<KeptCursor> kept;
    if (!png) return nullptr;
    const std::lock_guard guard(lock);
    for (const KeptCursor& k : kept)
        if (k.png == png || *k.png == *png) return k.picture;
    PixmapPtr picture = decode_cursor(*png);
    if (!picture) return nullptr;
    // The entry that was added first goes, however recently it was used. Callers hold a shared
    // pointer, so a picture still being drawn survives its removal.
    if (kept.size() == KEPT_PICTURES) kept.pop_front();
    kept.push_back({png, picture});
    return picture;
}

// Multiplies the current alpha, so it belongs between save and restore. The nearest ghost, f =
// 1/6, gets about 0.22 of the alpha and the farthest, f = 1, gets 0.04.
void ghost_fade(Canvas& c, double f) { c.set_alpha(static_cast<float>(c.state.alpha * ((1 - f) * 0.22 + 0.04))); }

// The hand is six rounded bars on a grid 22 units high. The first bar is the raised finger: its
// top middle is 5.6 + 3.4 / 2 = 7.3 across and 0.8 down, and gx and gy shift the grid so that this
// point lands on the tip.
void draw_hand(Canvas& c, double tx, double ty, double size, double squash) {
    struct Row {
        double x, y, w, h, r;
    };
    static constexpr Row ROWS[] = {{5.6, 0.8, 3.4, 13, 1.7},     {8.9, 8, 2.9, 7.2, 1.45}, {11.7, 9, 2.9, 7, 1.45},
                                   {14.4, 10.6, 2.7, 6.8, 1.35}, {4.2, 11, 13, 10.6, 3.6}, {1.4, 12.6, 4.4, 5.4, 2.2}};
    c.save();
    paint::shadow(c, "rgba(0,0,0,0.35)", 0.12 * size, 0.05 * size);
    const double u = size * squash / 22;
    const double gx = tx - 7.3 * u, gy = ty - 0.8 * u;
    // All bars are drawn in black, grown by 1.1 units, before any is drawn in white. Finishing bar
    // by bar instead would leave black lines where the bars overlap.
    for (const auto& [e, colour] : {std::pair{1.1, "#000000"}, std::pair{0.0, "#ffffff"}}) {
        for (const Row& r : ROWS) {
            c.begin_path();
            const double radius = u * (r.r + e);
            c.round_rect4(gx + u * (r.x - e), gy + u * (r.y - e), u * (r.w + 2 * e), u * (r.h + 2 * e),
                          {radius, radius, radius, radius});
            c.set_fill_color(colour);
            c.fill();
        }
    }
    c.restore();
}

// The beam is centred on the tip rather than hanging from it. At size 20 without squash H is 18,
// so it reaches 7.56 up and down; the white strokes are 2.88 wide and the black ones on top 1.35,
// which leaves a white edge.
void draw_beam(Canvas& c, double tx, double ty, double size, double squash) {
    c.save();
    paint::shadow(c, "rgba(0,0,0,0.3)", 0.1 * size, 0.04 * size);
    const double H = 0.9 * size * squash, hh = 0.42 * H, hw = 0.13 * H;
    for (const auto& [width, colour] :
         {std::pair{std::max(0.16 * H, 1.0), "#ffffff"}, std::pair{std::max(0.075 * H, 1.0), "#000000"}}) {
        c.set_line_width(width);
        c.state.line_cap = canvas::LineCap::Round;
        c.set_stroke_color(colour);
        const double lines[3][4] = {
            {tx - hw, ty - hh, tx + hw, ty - hh}, {tx, ty - hh, tx, ty + hh}, {tx - hw, ty + hh, tx + hw, ty + hh}};
        for (const auto& l : lines) {
            c.begin_path();
            c.move_to(l[0], l[1]);
            c.line_to(l[2], l[3]);
            c.stroke();
        }
    }
    c.restore();
}

void draw_arrow(Canvas& c, double tx, double ty, double size, double squash, double bx, double by, bool ghosts) {
    if (ghosts) {
        // Goes from the farthest ghost to the nearest, so the stronger ones lie on top. At f = 1
        // the copy sits the whole blur vector behind the tip.
        for (int i = 6; i >= 1; --i) {
            const double f = i / 6.0;
            c.save();
            ghost_fade(c, f);
            arrow_path(c, tx - bx * f, ty - by * f, size, squash);
            c.set_fill_color("#ffffff");
            c.fill();
            c.restore();
        }
    }
    c.save();
    paint::shadow(c, "rgba(0,0,0,0.38)", 0.12 * size, 0.05 * size);
    arrow_path(c, tx, ty, size, squash);
    c.set_fill_color("#ffffff");
    c.fill();
    c.restore();
    // The edge is stroked after the restore, so it casts no shadow of its own. The slightly
    // smaller white arrow then covers part of the stroke's inner half; both share the tip as their
    // origin.
    arrow_path(c, tx, ty, size, squash);
    c.set_line_width(std::max(0.075 * size, 1.0));
    c.state.line_join = canvas::LineJoin::Round;
    c.set_stroke_color("#000000");
    c.stroke();
    arrow_path(c, tx, ty, 0.93 * size, squash);
    c.set_fill_color("#ffffff");
    c.fill();
}

// The ring of a click around its centre: a light fill and a white edge.
void draw_click_ring(Canvas& c, const rs::Ring& ring, double ox, double oy, double size) {
    c.save();
    c.set_alpha(static_cast<float>(std::clamp(c.state.alpha * ring.opacity, 0.0, 1.0)));
    c.begin_path();
    // The ring's centre is in the same coordinates as the tip, so the sprite's origin is taken off
    // here.
    c.ellipse(ring.centre.first - ox, ring.centre.second - oy, ring.radius, ring.radius, 0, 0, 2 * std::numbers::pi,
              false);
    c.set_fill_color("rgba(255,255,255,0.28)");
    c.fill();
    c.set_line_width(std::max(0.07 * size, 1.0));
    c.set_stroke_color("rgba(255,255,255,0.95)");
    c.stroke();
    c.restore();
}

// The captured pointer picture at its hot spot, with fading copies along the motion when it moves fast.
void draw_own_pointer(Canvas& c, const Pixmap& picture, const rs::PointerDraw& d, double k, double tx, double ty,
                      bool ghosts) {
    // Moves to the tip, scales there and draws the picture shifted back by its hot spot, so the
    // hot spot stays on the tip at any scale or squash. Needs d.own, which is set whenever there
    // is a picture.
    const auto draw = [&](double x, double y) {
        c.save();
        c.translate(x, y);
        c.scale(k * d.squash, k * d.squash);
        c.draw_pixmap(picture, -d.own->hot.x, -d.own->hot.y);
        c.restore();
    };
    if (ghosts) {
        for (int i = 6; i >= 1; --i) {
            const double f = i / 6.0;
            c.save();
            ghost_fade(c, f);
            draw(tx - d.blur.first * f, ty - d.blur.second * f);
            c.restore();
        }
    }
    draw(tx, ty);
}

}  // namespace

// Replaces the current path with the arrow and paints nothing. The tip is exactly (x, y) and the
// lowest point is 19 units down, so without squash the arrow is `size` high.
void arrow_path(Canvas& c, double x, double y, double size, double squash) {
    c.begin_path();
    const double u = size * squash / 19;
    c.move_to(x, y);
    c.line_to(x, y + 16.6 * u);
    c.line_to(x + 4.1 * u, y + 12.7 * u);
    c.line_to(x + 7 * u, y + 19 * u);
    c.line_to(x + 9.4 * u, y + 18 * u);
    c.line_to(x + 6.6 * u, y + 11.8 * u);
    c.line_to(x + 12 * u, y + 11.8 * u);
    c.close_path();
}

std::optional<live::LiveRaster> raster_pointer(const rs::PointerDraw& d, const fonts::book::BookPtr& fonts) {
    const double size = std::max(d.height, 4.0);
    PixmapPtr picture = d.own ? own_pixmap(d.own->png) : nullptr;
    double k = 0, extent = size;
    if (picture) {
        const double pw = picture->width, ph = picture->height;
        // Picture pixels to sprite pixels: size / 22 for each point, divided by the picture's
        // pixels per point. A 64 pixel picture that stands for 32 points, at size 44, gives 2 / 2
        // = 1.
        k = (size / 22) / (pw / std::max(d.own->points.x, 1.0));
        // The farthest reach from the hot spot to a side of the picture, but at least the
        // pointer's size.
        extent =
            std::max({k * d.own->hot.x, k * d.own->hot.y, k * pw - k * d.own->hot.x, k * ph - k * d.own->hot.y, size});
        // A captured picture whose size or hot spot would draw it far larger than the pointer is broken: the
        // built-in shape is drawn instead.
        if (!(extent <= LARGEST_OWN_EXTENT * size)) {
            picture = nullptr;
            k = 0;
            extent = size;
        }
    }
    const double ring_extent = d.ring ? d.ring->radius + 0.1 * size : 0;
    const double b = std::hypot(d.blur.first, d.blur.second);
    // Room on every side of the tip for turning, ring and ghosts. With size 20 and neither ring
    // nor blur, M is 12 and the side is 20 + 24 + 2 = 46.
    const double M = 0.6 * extent + ring_extent + b;
    const double side = std::ceil(extent + 2 * M) + 2;
    // Also refuses NaN and infinity, which must not reach the cast to an integer below.
    if (!(side <= 4000)) return std::nullopt;
    const auto N = static_cast<std::uint32_t>(side);
    auto made = Canvas::create(N, N, fonts);
    if (!made) return std::nullopt;
    Canvas& c = *made;
    // The sprite starts on a whole pixel and the fraction stays in tx and ty: a tip at 100.3 with
    // M = 12 gives ox = 88 and tx = 12.3.
    const double ox = std::floor(d.tip.first - M), oy = std::floor(d.tip.second - M);
    const double tx = d.tip.first - ox, ty = d.tip.second - oy;
    c.set_alpha(static_cast<float>(std::clamp(d.alpha, 0.0, 1.0)));

    // Drawn before the turn below, which would otherwise carry a ring centred elsewhere around the
    // tip.
    if (d.ring) draw_click_ring(c, *d.ring, ox, oy, size);
    if (std::abs(d.angle) > 0.01) {
        c.translate(tx, ty);
        c.rotate(d.angle * std::numbers::pi / 180);
        c.translate(-tx, -ty);
    }
    const bool ghosts = b > 0.15 * size;
    if (picture) {
        draw_own_pointer(c, *picture, d, k, tx, ty, ghosts);
    } else if (d.shape == "pointer") {
        draw_hand(c, tx, ty, size, d.squash);
    } else if (d.shape == "text") {
        draw_beam(c, tx, ty, size, d.squash);
    } else {
        draw_arrow(c, tx, ty, size, d.squash, d.blur.first, d.blur.second, ghosts);
    }
    return live::LiveRaster{c.rgba(), static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy), N, N};
}

}  // namespace kavro_text::screen
