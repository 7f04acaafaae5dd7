/*
 * Lets the renderer's effects draw on a canvas of the text library, by putting the effects' canvas
 * interface over it. The renderer is given a maker, and each canvas it makes holds the library's
 * canvas together with the font book it was created on. Drawing calls go through to that canvas in
 * the order they come, with enums, CSS colours and gradient stops converted on the way. Clearing
 * is also the moment when a changed font book is noticed, and the finished picture is read back as
 * premultiplied bytes.
 */
#include "kavro_render/frames/overlay_canvas.h"

#include <algorithm>
#include <cmath>

#include "kavro_text/canvas.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/live.h"

namespace kavro_render::frames {

namespace {

namespace tc = kavro_text::canvas;
namespace qe = kavro_qm::effects;

tc::BookPtr world_fonts() {
    const auto world = kavro_text::live::world();
    return world ? world->fonts : nullptr;
}

// `c_` and `fonts_` change together: `fonts_` names the book `c_` was created on, and `clear`
// relies on that to tell whether the canvas is out of date.
class OverlayCanvas final : public qe::Canvas {
  public:
    OverlayCanvas(tc::Canvas canvas, tc::BookPtr fonts) : c_(std::move(canvas)), fonts_(std::move(fonts)) {}

    std::uint32_t width() const override { return c_.width(); }
    std::uint32_t height() const override { return c_.height(); }
    // A replaced canvas also loses the fill, font, transform and other state set on the old one,
    // so callers set these after clearing.
    void clear() override {
        // Fonts installed since the canvas was made are taken up: it is made again on the text world's new fonts.
        if (auto fonts = world_fonts(); fonts != fonts_) {
            // `fonts` is moved into `fonts_` only once the creation succeeds. On failure the old
            // canvas and book stay, the canvas is cleared as usual, and the next `clear` tries
            // again.
            if (auto fresh = tc::Canvas::create(c_.width(), c_.height(), fonts)) {
                c_ = std::move(*fresh);
                fonts_ = std::move(fonts);
                return;
            }
        }
        c_.clear();
    }
    void save() override { c_.save(); }
    void restore() override { c_.restore(); }
    void translate(double dx, double dy) override { c_.translate(dx, dy); }
    void rotate(double radians) override { c_.rotate(radians); }
    void scale(double sx, double sy) override { c_.scale(sx, sy); }
    void set_fill_linear(double x0, double y0, double x1, double y1, const qe::Stops& stops) override {
        c_.set_fill(tc::Linear{float(x0), float(y0), float(x1), float(y1), stops_of(stops)});
    }
    void set_fill_radial(double cx, double cy, double r, const qe::Stops& stops) override {
        c_.set_fill(tc::Radial{float(cx), float(cy), float(cx), float(cy), float(r), stops_of(stops)});
    }
    void set_fill_picture(std::vector<std::uint8_t> premultiplied, std::uint32_t w, std::uint32_t h) override {
        // Four bytes a pixel: a 2 × 3 picture must bring 24 bytes, and at any other size the
        // earlier fill stays. The product is widened first, as 65536 × 65536 would wrap to 0 in 32
        // bits.
        if (premultiplied.size() != std::size_t{w} * h * 4) return;
        c_.set_fill(
            tc::Pattern{tc::Affine{}, std::make_shared<const tc::Pixmap>(tc::Pixmap{w, h, std::move(premultiplied)})});
    }
    void set_fill_color(std::string_view css) override { c_.set_fill_color(css); }
    void set_stroke_color(std::string_view css) override { c_.set_stroke_color(css); }
    void set_line_width(double width) override { c_.set_line_width(width); }
    void set_line_cap(qe::LineCap cap) override {
        c_.state.line_cap = cap == qe::LineCap::Round    ? tc::LineCap::Round
                            : cap == qe::LineCap::Square ? tc::LineCap::Square
                                                         : tc::LineCap::Butt;
    }
    void set_alpha(double alpha) override { c_.set_alpha(static_cast<float>(alpha)); }
    void set_font(std::string_view css) override { c_.set_font(css); }
    void set_text_align(qe::TextAlign align) override {
        c_.state.text_align = align == qe::TextAlign::Right    ? tc::TextAlign::Right
                              : align == qe::TextAlign::Center ? tc::TextAlign::Center
                                                               : tc::TextAlign::Left;
    }
    void set_text_top(bool top) override {
        c_.state.text_baseline = top ? tc::TextBaseline::Top : tc::TextBaseline::Alphabetic;
    }
    void set_shadow(std::string_view css, double blur, double dx, double dy) override {
        // A colour that does not parse becomes fully transparent. All four shadow values are
        // written at each call, so nothing of an earlier shadow remains.
        c_.state.shadow_color = tc::color::parse_color(css).value_or(tc::Rgba{0, 0, 0, 0});
        const auto b = static_cast<float>(blur);
        // A blur of -3, NaN or infinity becomes 0; the offsets below may be negative, and only
        // non-finite ones become 0.
        c_.state.shadow_blur = std::isfinite(b) && b > 0 ? b : 0.0f;
        c_.state.shadow_x = std::isfinite(dx) ? static_cast<float>(dx) : 0.0f;
        c_.state.shadow_y = std::isfinite(dy) ? static_cast<float>(dy) : 0.0f;
    }
    void begin_path() override { c_.begin_path(); }
    void close_path() override { c_.close_path(); }
    void move_to(double x, double y) override { c_.move_to(x, y); }
    void line_to(double x, double y) override { c_.line_to(x, y); }
    void quad_to(double cx, double cy, double x, double y) override { c_.quad_to(cx, cy, x, y); }
    void bezier_to(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        c_.bezier_to(c1x, c1y, c2x, c2y, x, y);
    }
    void ellipse(double cx, double cy, double rx, double ry, double rotation, double start, double end,
                 bool anticlockwise) override {
        c_.ellipse(cx, cy, rx, ry, rotation, start, end, anticlockwise);
    }
    void rect(double x, double y, double w, double h) override { c_.rect(x, y, w, h); }
    void round_rect(double x, double y, double w, double h, double radius) override {
        c_.round_rect4(x, y, w, h, {radius, radius, radius, radius});
    }
    void fill(qe::FillRule rule) override {
        c_.fill_rule(rule == qe::FillRule::EvenOdd ? tc::FillRule::EvenOdd : tc::FillRule::NonZero);
    }
    void stroke() override { c_.stroke(); }
    void fill_rect(double x, double y, double w, double h) override { c_.fill_rect(x, y, w, h); }
    void stroke_rect(double x, double y, double w, double h) override { c_.stroke_rect(x, y, w, h); }
    void fill_text(std::string_view text, double x, double y) override { c_.fill_text(text, x, y); }
    // Measured against the canvas itself, so the font has to be set before the call.
    double measure(std::string_view text) override { return tc::text::measure(c_, text).width; }
    // Returned by value: later drawing does not change the bytes a caller holds.
    std::vector<std::uint8_t> premultiplied() const override { return c_.pixmap().data; }

  private:
    // Stops keep their order, and one with an unreadable colour or a non-finite offset is dropped,
    // so the result may be shorter than the input or empty. Offsets are clamped: 1.4 becomes 1 and
    // -0.2 becomes 0. The finite check is needed because NaN passes through `std::clamp`
    // unchanged.
    static std::vector<tc::Stop> stops_of(const qe::Stops& stops) {
        std::vector<tc::Stop> out;
        for (const auto& [offset, css] : stops) {
            if (auto c = tc::color::parse_color(css); c && std::isfinite(offset))
                out.emplace_back(static_cast<float>(std::clamp(offset, 0.0, 1.0)), *c);
        }
        return out;
    }

    tc::Canvas c_;
    tc::BookPtr fonts_;  // the text world's fonts the canvas was made on; none without a world
};

}  // namespace

// The fonts are looked up each time the maker runs, not when it is handed out, so a canvas made
// later starts on the book current by then. A canvas that cannot be created comes back as null.
qe::CanvasMaker overlay_canvases() {
    return [](std::uint32_t width, std::uint32_t height) -> std::unique_ptr<qe::Canvas> {
        auto fonts = world_fonts();
        auto canvas = tc::Canvas::create(width, height, fonts);
        if (!canvas) return nullptr;
        return std::make_unique<OverlayCanvas>(std::move(*canvas), std::move(fonts));
    };
}

}  // namespace kavro_render::frames
