// Text masks drawn with the process's text world: the renderer's drawn-mask bitmaps reach the fonts through the
// drawer installed here.
#include "kavro_text/live.h"

#include <kavro_render/bitmap.h>

#include <numbers>

#include "kavro_text/canvas.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/layout.h"

namespace kavro_text::live {
namespace {

namespace bitmap = kavro_render::bitmap;
using kavro_core::looks::Mask;

// The canvas font text of a text mask at size s pixels.
std::string font_of(const fonts::book::FontBook& book, const Mask& m, double s) {
    return layout::canvas_font(book, m.font.value_or("Montserrat"), m.italic, m.bold ? 700 : 400, s);
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto nl = text.find('\n');
        out.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) return out;
        text.remove_prefix(nl + 1);
    }
}

// White lines centred on the mask's centre, 1.2 s apart, on a W × H canvas moved and turned like the mask.
std::optional<bitmap::Coverage> coverage(const Mask& m, std::uint32_t w, std::uint32_t h) {
    const auto wd = world();
    if (!wd || !wd->fonts || !m.text) return std::nullopt;
    auto c = canvas::Canvas::create(w, h, wd->fonts);
    if (!c) return std::nullopt;
    c->translate(w * (0.5 + m.x), h * (0.5 + m.y));
    c->rotate(m.rotation * std::numbers::pi / 180);
    c->set_fill_color("#fff");
    const double s = bitmap::text_size_px(m, w, h);
    c->set_font(font_of(*wd->fonts, m, s));
    c->state.text_align = canvas::TextAlign::Center;
    c->state.text_baseline = canvas::TextBaseline::Middle;
    const auto lines = lines_of(*m.text);
    const double k = static_cast<double>(lines.size());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        c->fill_text(lines[n], 0, s * (static_cast<double>(n) - (k - 1) / 2) * 1.2);
    }
    const auto rgba = c->rgba();
    bitmap::Coverage out(std::size_t{w} * h);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = rgba[i * 4 + 3];
    return out;
}

std::optional<double> line_width(const Mask& m, double s, std::string_view line) {
    const auto wd = world();
    if (!wd || !wd->fonts) return std::nullopt;
    const auto font = font_of(*wd->fonts, m, s);
    if (!fonts::book::parse_font(font)) return std::nullopt;
    auto c = canvas::Canvas::create(1, 1, wd->fonts);
    if (!c) return std::nullopt;
    c->set_font(font);
    return canvas::text::measure(*c, line).width;
}

}  // namespace

void install_text_masks() {
    auto masks = std::make_shared<bitmap::TextMasks>();
    masks->coverage = coverage;
    masks->line_width = line_width;
    bitmap::set_text_masks(std::move(masks));
}

}  // namespace kavro_text::live
