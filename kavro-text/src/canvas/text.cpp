/*
 * Turns a string into glyph outlines or text metrics for the canvas. Both paths shape the text
 * through one cached call and take their offset from the same alignment and baseline code, so
 * painted glyphs and measured boxes share an anchor. Painting maps every outline point through the
 * canvas transform and passes the glyphs on as one op, while measuring stays in untransformed
 * units. Font, direction, alignment and transform are read from the canvas state at the time of
 * the call, so they must be set before it.
 */
#include "kavro_text/canvas/text.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::canvas::text {

using fonts::shape::Direction;
using fonts::shape::Shaped;

namespace {

struct FaceMetrics {
    double font_ascent;
    double font_descent;
    double em_ascent;
    double em_descent;
};

// The em pair splits the size in the ratio of ascent to descent. At size 16 with 1000 units per
// em, ascent 900, descent 300 and no typo pair, the font values round to 14 and 5, and the em
// values are 16 * 14.4 / 19.2 = 12 and 4.
FaceMetrics metrics_of(const Shaped& shaped) {
    double z = shaped.size;
    // Without a use there is no face to read, and front() on an empty list would be undefined, so
    // a fixed 80/20 split stands in.
    if (shaped.uses.empty()) {
        return {0.8 * z, 0.2 * z, 0.8 * z, 0.2 * z};
    }
    const auto& f = *shaped.uses.front().face;
    double k = z / f.units_per_em;
    FaceMetrics m{};
    m.font_ascent = std::round(f.ascent * k);
    m.font_descent = std::round(f.descent * k);
    double A = f.typo ? std::round(k * f.typo->first) : f.ascent * k;
    double D = f.typo ? std::round(k * f.typo->second) : f.descent * k;
    // Keeps the division below from a zero or negative sum.
    if (z <= 0 || A + D <= 0) {
        m.em_ascent = m.em_descent = 0;
    } else {
        m.em_ascent = std::round(z * A / (A + D) * 64) / 64;
        // Taken as the remainder, so that the pair adds up to the size rounded to 1/64.
        m.em_descent = std::round(z * 64) / 64 - m.em_ascent;
    }
    return m;
}

std::shared_ptr<const Shaped> shaped_of(const Canvas& canvas, std::string_view text) {
    return fonts::shape::shape_cached(canvas.book(), *canvas.state.font, text,
                                      canvas.state.rtl ? Direction::Rtl : Direction::Ltr, canvas.state.letter_spacing);
}

}  // namespace

// Returns the moved point and the bare offset: glyphs uses the first, measure the second. Y grows
// downwards, so a top baseline adds the ascent and a bottom one subtracts the descent.
Origin origin(const Canvas& canvas, const Shaped& shaped, double x, double y) {
    const State& s = canvas.state;
    double W = shaped.width;
    double dx = 0;
    switch (s.text_align) {
        case TextAlign::Left:
            dx = 0;
            break;
        case TextAlign::Right:
            dx = -W;
            break;
        case TextAlign::Center:
            dx = -W / 2;
            break;
        case TextAlign::Start:
            dx = s.rtl ? -W : 0;
            break;
        case TextAlign::End:
            dx = s.rtl ? 0 : -W;
            break;
    }
    FaceMetrics m = metrics_of(shaped);
    double dy = 0;
    switch (s.text_baseline) {
        case TextBaseline::Alphabetic:
            dy = 0;
            break;
        case TextBaseline::Top:
            dy = m.em_ascent;
            break;
        case TextBaseline::Middle:
            dy = (m.em_ascent - m.em_descent) / 2;
            break;
        case TextBaseline::Bottom:
            dy = -m.em_descent;
            break;
        case TextBaseline::Hanging:
            dy = 0.8 * m.font_ascent;
            break;
        case TextBaseline::Ideographic:
            dy = -m.font_descent;
            break;
    }
    return {x + dx, y + dy, dx, dy};
}

std::vector<DrawnGlyph> glyphs(const Canvas& canvas, std::string_view text, bool fill, double x, double y) {
    const State& s = canvas.state;
    // shaped_of dereferences the font, so this test has to come first.
    if (!s.font) {
        return {};
    }
    auto shaped = shaped_of(canvas, text);
    Origin o = origin(canvas, *shaped, x, y);
    const Affine& t = s.transform;
    double z = shaped->size;
    double p = t.a * t.a + t.b * t.b, q = t.c * t.c + t.d * t.d, r = t.a * t.c + t.b * t.d;
    // The size times the largest stretch of the transform in any direction. A uniform scale of 2
    // gives p = q = 4 and r = 0, so size 16 becomes 32.
    double G = z * std::sqrt((p + q + std::sqrt((p - q) * (p - q) + 4 * r * r)) / 2);
    bool snap = false, darken = false;
    if (G < 256) {
        snap = std::fabs(t.b) < 1e-9 && std::fabs(t.c) < 1e-9;
        if (fill) {
            darken = !s.no_darken;
        } else if (!s.dash.empty()) {
            // Dashed strokes keep their exact position.
            snap = false;
        }
    }
    double base = darken ? (G < 28 ? 0.28 : 0.42) : 0.0;
    // The bold share falls from 1/24 at size 9 to 1/32 at 36. At 18 it is 11/288, which gives a
    // bold of about 0.34.
    double qf = G <= 9 ? 1.0 / 24 : G >= 36 ? 1.0 / 32 : 1.0 / 24 - ((G - 9) / 27) * (1.0 / 96);
    double bold = G * qf * 0.5;
    std::vector<DrawnGlyph> out;
    for (const auto& g : shaped->glyphs) {
        const auto& use = shaped->uses[g.use_index];
        auto outline = fonts::shape::outline(use, g.id);
        if (!outline) {
            continue;
        }
        double ux = o.x + g.x, uy = o.y + g.y;
        double ox = t.a * ux + t.c * uy + t.e, oy = t.b * ux + t.d * uy + t.f;
        if (snap) {
            // Quarter steps across, whole steps down: 10.4 becomes 10.5 in x but 10 in y.
            ox = std::floor(4 * ox + 0.5) / 4;
            oy = std::round(oy);
        }
        double sc = z / use.face->units_per_em;
        // Points above the baseline have negative y, so the negative factor leans them to the
        // right by a quarter of their height.
        double u = use.oblique ? -0.25 * sc : 0.0;
        DrawnGlyph d;
        d.path.verbs = outline->verbs;
        d.path.points.reserve(outline->points.size());
        for (const Point& pt : outline->points) {
            double X = pt.x, Y = pt.y;
            double lx = sc * X + u * Y, ly = sc * Y;
            d.path.points.push_back(
                {static_cast<float>(ox + t.a * lx + t.c * ly), static_cast<float>(oy + t.b * lx + t.d * ly)});
        }
        if (!d.path.finite_bounds()) {
            continue;
        }
        // Strokes get zero here, since both darkening and bold apply to fills alone.
        d.widen = static_cast<float>(base + (use.bold && fill ? bold : 0.0));
        out.push_back(std::move(d));
    }
    return out;
}

TextMetrics measure(const Canvas& canvas, std::string_view text) {
    TextMetrics out;
    if (!canvas.state.font) {
        return out;
    }
    auto shaped = shaped_of(canvas, text);
    FaceMetrics m = metrics_of(*shaped);
    out.width = shaped->width;
    // These two ignore the baseline setting, while the box values below include its offset.
    out.ascent = static_cast<float>(m.font_ascent);
    out.descent = static_cast<float>(m.font_descent);
    Origin o = origin(canvas, *shaped, 0, 0);
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& g : shaped->glyphs) {
        const auto& use = shaped->uses[g.use_index];
        auto outline = fonts::shape::outline(use, g.id);
        if (!outline) {
            continue;
        }
        double s = shaped->size / use.face->units_per_em;
        Bounds b = outline->bounds();
        double l = g.x + o.dx + s * b.left, r = g.x + o.dx + s * b.right;
        double tp = g.y + o.dy + s * b.top, bt = g.y + o.dy + s * b.bottom;
        // The first outline seeds the box; starting from the zeros would stretch it to the anchor.
        if (!any) {
            left = l, right = r, top = tp, bottom = bt;
            any = true;
        } else {
            left = std::min(left, l);
            right = std::max(right, r);
            top = std::min(top, tp);
            bottom = std::max(bottom, bt);
        }
    }
    if (any) {
        // Left and top are negated to give distances from the anchor, positive when the ink
        // reaches left of it or above it.
        out.box_ascent = static_cast<float>(-top);
        out.box_descent = static_cast<float>(bottom);
        out.box_left = static_cast<float>(-left);
        out.box_right = static_cast<float>(right);
    }
    return out;
}

}  // namespace kavro_text::canvas::text

namespace kavro_text::canvas {

void Canvas::fill_text(std::string_view s, double x, double y) {
    run(GlyphsOp{text::glyphs(*this, s, true, x, y), true}, true);
}

void Canvas::stroke_text(std::string_view s, double x, double y) {
    run(GlyphsOp{text::glyphs(*this, s, false, x, y), false}, false);
}

}  // namespace kavro_text::canvas
