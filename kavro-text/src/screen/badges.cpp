// The keystroke badge and the device frame of a screen recording, and the painters that draw them (with the
// pointer) for the renderer.
#include "kavro_text/canvas.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/screen.h"
#include "screen/paint.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::screen {

namespace {

using canvas::Canvas;

// Draws the keystroke badge and the device frame on canvases just large enough for them, and
// returns the pixels with their position in the video frame. raster_keys measures its text before
// it can choose a size, while raster_device takes its bounds from the device's geometry and clips
// them to the frame. Both return nothing when the size is out of range or a canvas cannot be made.
// install_painters wraps these two and the pointer's raster function in closures and registers
// them with the renderer.
void device_dot(Canvas& c, double x, double y, double r, std::string_view colour) {
    c.begin_path();
    c.ellipse(x, y, r, r, 0, 0, 2 * std::numbers::pi, false);
    c.set_fill_color(colour);
    c.fill();
}

// The size is rounded to one decimal, so 45.36 gives "45.4px". raster_keys measures and draws with
// the same string, which keeps the text in step with its box.
std::string badge_font(double fs) {
    return fmt::format("600 {:.1f}px system-ui, -apple-system, \"Segoe UI\", sans-serif", fs);
}

// A window's or browser's title bar: the three coloured dots, then an edge line or an address field.
void draw_title_bar(Canvas& c, bool window, const kavro_render::rects::Rect& body, double c_h) {
    // Sizes follow the bar's height. At a height of 40 the dots have a radius of 5.2, the first
    // centre is 18 from the left edge and the next ones follow 16.64 apart.
    const double r = 0.13 * c_h;
    const char* colours[] = {"#ff5f57", "#febc2e", "#28c840"};
    for (int i = 0; i < 3; ++i) device_dot(c, body.x + 0.45 * c_h + i * 3.2 * r, body.y + c_h / 2, r, colours[i]);
    if (window) {
        c.set_fill_color("rgba(0,0,0,0.12)");
        c.fill_rect(body.x, body.y + c_h - 1, body.w, 1);
    } else {
        // The field is centred in the bar, and its corner radius is half its height, so its ends
        // are round.
        const double bw = 0.42 * body.w, bh = 0.52 * c_h;
        c.begin_path();
        paint::round_rect(c, body.x + body.w / 2 - bw / 2, body.y + c_h / 2 - bh / 2, bw, bh, 0.26 * c_h);
        c.set_fill_color("#2c2d33");
        c.fill();
    }
}

// The laptop's base below its screen, with its shadow and the notch to open it.
void draw_laptop_base(Canvas& c, double base_x, double base_y, double base_w, double base_h, double s, double sh) {
    // Saving here and restoring after the fill keeps the shadow off the notch.
    c.save();
    paint::shadow(c, fmt::format("rgba(0,0,0,{:.2f})", 0.4 * s), std::max(0.03 * sh * s, 0.0), 0.015 * sh * s);
    c.begin_path();
    paint::round_rect(c, base_x, base_y, base_w, base_h, 0.45 * base_h);
    c.set_fill_color("#c9cbd1");
    c.fill();
    c.restore();
    c.begin_path();
    paint::round_rect(c, base_x + base_w / 2 - 0.07 * base_w, base_y, 0.14 * base_w, 0.3 * base_h, 0.15 * base_h);
    c.set_fill_color("#a9abb2");
    c.fill();
}

}  // namespace

std::optional<live::LiveRaster> raster_keys(const rs::KeysDraw& d, const fonts::book::BookPtr& fonts,
                                            std::uint32_t width, std::uint32_t height) {
    // The shorter side sets the size, so portrait and landscape frames of the same dimensions
    // match. The pop value scales from 0.9 at 0 to 1 at 1: a 1920 × 1080 frame with size 1 and pop
    // 1 gives 45.36.
    const double fs = std::min(width, height) * 0.042 * d.size * (d.shown.pop * 0.1 + 0.9);
    const std::string font = badge_font(fs);
    // The real canvas needs the text's width for its size, so a 1 × 1 canvas does the measuring.
    auto probe = Canvas::create(1, 1, fonts);
    if (!probe) return std::nullopt;
    probe->set_font(font);
    const double tw = canvas::text::measure(*probe, d.shown.text).width;
    // The margin leaves room for the shadow: its blur of 0.4 and offset of 0.12 font sizes come to
    // 0.52, within the 0.6 allowed.
    const double bw = tw + 2 * 0.75 * fs, bh = 2 * fs, m = 0.6 * fs;
    const double C = std::ceil(bw + 2 * m), E = std::ceil(bh + 2 * m);
    // Written as negated comparisons so that a NaN is refused as well. The test must precede the
    // casts below, since converting an out-of-range double to an integer is undefined.
    if (!(C <= 2.0 * width) || !(E <= height) || !(C >= 1) || !(E >= 1)) return std::nullopt;
    auto made = Canvas::create(static_cast<std::uint32_t>(C), static_cast<std::uint32_t>(E), fonts);
    if (!made) return std::nullopt;
    Canvas& c = *made;
    c.set_alpha(static_cast<float>(d.shown.alpha));
    c.save();
    paint::shadow(c, "rgba(0,0,0,0.35)", 0.4 * fs, 0.12 * fs);
    c.begin_path();
    paint::round_rect(c, m, m, bw, bh, 0.3 * bh);
    c.set_fill_color(d.light ? "rgba(255,255,255,0.94)" : "rgba(22,22,26,0.86)");
    c.fill();
    c.restore();
    c.begin_path();
    // A stroke is centred on its path, so moving the path in by half the line's width keeps the
    // line within the badge.
    paint::round_rect(c, m + 0.5, m + 0.5, bw - 1, bh - 1, 0.3 * bh);
    c.set_line_width(1);
    c.set_stroke_color(d.light ? "rgba(0,0,0,0.10)" : "rgba(255,255,255,0.14)");
    c.stroke();
    c.set_font(font);
    c.set_fill_color(d.light ? "#16161A" : "#FFFFFF");
    c.state.text_align = canvas::TextAlign::Center;
    c.state.text_baseline = canvas::TextBaseline::Middle;
    c.fill_text(d.shown.text, m + bw / 2, m + bh / 2);
    // The top of the badge itself, 7% of the height from the frame's edge. The raster begins one
    // margin higher, hence the subtraction of m below. At 1080 with font size 45.36, a bottom
    // badge starts at 913.68 and its raster at 886.
    const double y0 = d.top ? 0.07 * height : height - 0.07 * height - bh;
    return live::LiveRaster{c.rgba(), static_cast<std::int32_t>(std::round(width / 2.0 - C / 2)),
                            static_cast<std::int32_t>(std::round(y0 - m)), c.width(), c.height()};
}

std::optional<live::LiveRaster> raster_device(const rs::DeviceDraw& d, const fonts::book::BookPtr& fonts,
                                              std::uint32_t width, std::uint32_t height) {
    const auto [body, radius] = rs::device_body(d.kind, d.screen);
    // A shadow setting of 100 gives a strength of 1. The bar's height is the gap between the top
    // of the body and the top of the screen.
    const double s = d.shadow / 100, c_h = d.screen.y - body.y, sh = d.screen.h;
    const bool laptop = d.kind == "laptop";
    const double base_w = 1.16 * body.w, base_h = 0.07 * sh;
    // The base overlaps the body by 15% of its own height: with a screen 1000 high, the base is 70
    // high and starts 10.5 above the body's lower edge.
    const double base_x = body.x + body.w / 2 - base_w / 2, base_y = body.y + body.h - 0.15 * base_h;
    double left = body.x, right = body.x + body.w, top = body.y, bottom = body.y + body.h;
    if (laptop) {
        left = std::min(base_x, body.x);
        right = left + std::max(base_w, body.w);
        bottom = base_y + base_h;
    }
    // At full strength the shadow's blur and offset take 0.085 of the screen's height, so 0.12
    // leaves room for them.
    const double margin = 0.12 * sh;
    // Rounding outwards to whole pixels keeps partly covered edge pixels and lets the raster be
    // placed without resampling.
    const double x0 = std::floor(std::max(left - margin, 0.0)), y0 = std::floor(std::max(top - margin, 0.0));
    const double x1 = std::ceil(std::min(right + margin, double(width)));
    const double y1 = std::ceil(std::min(bottom + margin, double(height)));
    // Clipping leaves nothing when the device lies wholly outside the frame.
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    auto made = Canvas::create(static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0), fonts);
    if (!made) return std::nullopt;
    Canvas& c = *made;
    // From here on, drawing uses the frame's coordinates, although the canvas holds just the
    // clipped part.
    c.translate(-x0, -y0);
    c.save();
    paint::shadow(c, fmt::format("rgba(0,0,0,{:.2f})", 0.55 * s), std::max(0.06 * sh * s, 0.0), 0.025 * sh * s);
    c.begin_path();
    paint::round_rect(c, body.x, body.y, body.w, body.h, radius);
    c.set_fill_color(d.kind == "window" ? "#ececef" : "#1d1e22");
    c.fill();
    c.restore();
    if (d.kind == "window" || d.kind == "browser") {
        draw_title_bar(c, d.kind == "window", body, c_h);
    } else {
        // The dot's radius is held at 1 or more, so it does not vanish on a thin bezel.
        device_dot(c, body.x + body.w / 2, body.y + c_h / 2, std::max(0.12 * c_h, 1.0), "#3a3b40");
        if (laptop) {
            draw_laptop_base(c, base_x, base_y, base_w, base_h, s, sh);
        }
    }
    return live::LiveRaster{c.rgba(), static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), c.width(),
                            c.height()};
}

void install_painters() {
    // Moves the pixels across to the renderer's own picture type; an empty raster stays empty.
    const auto picture = [](std::optional<live::LiveRaster> r) -> std::optional<kavro_render::live::LivePicture> {
        if (!r) return std::nullopt;
        return kavro_render::live::LivePicture{std::move(r->rgba), r->x, r->y, r->width, r->height};
    };
    // Looked up at each paint and not at installation, so a world set later, or replaced, supplies
    // its own fonts. Without a world the book is null.
    const auto fonts = [] {
        const auto w = live::world();
        return w ? w->fonts : nullptr;
    };
    auto p = std::make_shared<rs::Painters>();
    // The helpers are captured by value because the painters are called after this function has
    // returned.
    p->pointer = [=](const rs::PointerDraw& d) { return picture(raster_pointer(d, fonts())); };
    p->keys = [=](const rs::KeysDraw& d, std::uint32_t w, std::uint32_t h) {
        return picture(raster_keys(d, fonts(), w, h));
    };
    p->device = [=](const rs::DeviceDraw& d, std::uint32_t w, std::uint32_t h) {
        return picture(raster_device(d, fonts(), w, h));
    };
    rs::set_painters(std::move(p));
}

}  // namespace kavro_text::screen
