/*
 * Paints a shape graphic on a canvas: fill or texture first, then the stroke, with one shadow
 * shared between them. paint_shape_styled drives the work; outline() lays the closed or filled
 * path, while open paths go to stroke_open_path, which also makes the end caps. Texture tiles are
 * drawn once for each pattern and colour pair and kept in a table behind a lock. Shapes are laid
 * out from (0, 0) to (w, h), so the caller places them through the canvas transform.
 */
#include "kavro_text/shapes.h"

#include "kavro_text/engine/paints.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>

namespace kavro_text::shapes {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TILE = 64;

bool hex_digits(std::string_view s) {
    // The cast matters: isxdigit is undefined for a negative char. An empty text passes, so
    // callers check the length themselves.
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

void multiply_alpha(canvas::Canvas& c, double v) {
    const double a = static_cast<double>(c.state.alpha) * v;
    // A NaN or infinite product leaves the alpha as it was.
    if (std::isfinite(a)) c.state.alpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
}

canvas::PixmapPtr tile_of(const model::ShapeTexture& t, const canvas::BookPtr& book) {
    static std::mutex lock;
    static std::map<std::string, canvas::PixmapPtr> tiles;
    // Scale and angle are not part of the key, because the pattern's transform applies them; one
    // tile serves every size and turn.
    const std::string key = t.pattern + "|" + t.color + "|" + t.back;
    {
        std::lock_guard guard(lock);
        if (const auto it = tiles.find(key); it != tiles.end()) return it->second;
    }
    // The lock is not held while drawing. Two threads may therefore draw the same tile; both
    // results are equal and the later one stays in the table.
    auto made = canvas::Canvas::create(64, 64, book);
    if (!made) return nullptr;
    auto& c = *made;
    c.set_fill_color(t.back);
    c.fill_rect(0, 0, TILE, TILE);
    c.set_fill_color(t.color);
    c.set_stroke_color(t.color);
    if (t.pattern == "stripes") {
        // Half the tile in each colour, so repeated tiles give even bands.
        c.fill_rect(0, 0, 64, 32);
    } else if (t.pattern == "checks") {
        c.fill_rect(0, 0, 32, 32);
        c.fill_rect(32, 32, 32, 32);
    } else if (t.pattern == "dots") {
        c.begin_path();
        c.ellipse(32, 32, 14.08, 14.08, 0, 0, 2 * PI, false);
        c.fill();
    } else {
        // The line runs along the tile's border, so only its inner half, 2.56, is drawn. The
        // neighbouring tile adds the other half and the grid line comes out 5.12 wide.
        c.set_line_width(5.12);
        c.stroke_rect(0, 0, 64, 64);
    }
    auto tile = std::make_shared<const canvas::Pixmap>(std::move(c).into_pixmap());
    std::lock_guard guard(lock);
    tiles[key] = tile;
    return tile;
}

struct ShadowSpec {
    canvas::Rgba color{0, 0, 0, 0};
    float blur = 0, x = 0, y = 0;
};

void apply_shadow(canvas::Canvas& c, const ShadowSpec& s) {
    c.state.shadow_color = s.color;
    c.state.shadow_blur = s.blur;
    c.state.shadow_x = s.x;
    c.state.shadow_y = s.y;
}

using Pt = std::pair<double, double>;

// Makes the triangle for a tip at p on a line that comes from q, and sets `shortened` to where the
// line should stop, so that its blunt end hides inside the head. With p = (100, 50), q = (0, 50)
// and width 2 the head is 8 long and 4 to each side: corners (92, 54), (100, 50), (92, 46), line
// end (95.2, 50). Thin lines keep a head of at least 6 by 3.
std::vector<Pt> arrow_head(const Pt& p, const Pt& q, double width, Pt& shortened) {
    const double len = 4 * width > 6 ? 4 * width : 6;
    const double half = 2 * width > 3 ? 2 * width : 3;
    double dx = p.first - q.first, dy = p.second - q.second;
    const double n = std::hypot(dx, dy);
    // Equal points give no direction; dividing by 1 keeps NaN out and the head shrinks to the
    // point p.
    const double k = n > 0 ? n : 1;
    dx /= k;
    dy /= k;
    const Pt base{p.first - len * dx, p.second - len * dy};
    shortened = {p.first - 0.6 * len * dx, p.second - 0.6 * len * dy};
    return {{base.first - half * dy, base.second + half * dx}, p, {base.first + half * dy, base.second - half * dx}};
}

// Needs shape.stroke to be set, and the caller to have set width, dash and both colours: the line
// uses the stroke colour, the caps the fill colour.
void stroke_open_path(canvas::Canvas& c, const model::GlyphworksShapeGraphic& shape, double w, double h) {
    const auto& st = *shape.stroke;
    if (shape.points.empty()) return;
    std::vector<Pt> pts;
    pts.reserve(shape.points.size());
    for (const auto& [x, y] : shape.points) pts.emplace_back(x * w, y * h);
    struct CapShape {
        std::vector<Pt> tri;
        std::optional<Pt> dot;
    };
    std::vector<CapShape> caps;
    // Runs before the line is laid, because an arrow moves its end point back. A kind other than
    // "round" or "arrow" adds nothing.
    auto cap = [&](const std::optional<std::string>& kind, std::size_t at, std::size_t next) {
        if (!kind) return;
        if (*kind == "round") {
            caps.push_back({{}, pts[at]});
        } else if (*kind == "arrow") {
            Pt moved = pts[at];
            caps.push_back({arrow_head(pts[at], pts[next], st.width, moved), std::nullopt});
            pts[at] = moved;
        }
    };
    const std::size_t last = pts.size() - 1;
    // A single point is its own neighbour, so the index stays inside the list.
    cap(st.start, 0, pts.size() > 1 ? 1 : 0);
    cap(st.end, last, last > 0 ? last - 1 : 0);
    c.begin_path();
    c.move_to(pts[0].first, pts[0].second);
    for (std::size_t i = 1; i < pts.size(); ++i) c.line_to(pts[i].first, pts[i].second);
    c.stroke();
    c.set_line_dash({});
    for (const auto& k : caps) {
        c.begin_path();
        if (k.dot) {
            const double r = 1.5 * st.width;
            // Starts at the ellipse's own first point, so no line leads into the circle.
            c.move_to(k.dot->first + r, k.dot->second);
            c.ellipse(k.dot->first, k.dot->second, r, r, 0, 0, 2 * PI, false);
        } else {
            c.move_to(k.tri[0].first, k.tri[0].second);
            c.line_to(k.tri[1].first, k.tri[1].second);
            c.line_to(k.tri[2].first, k.tri[2].second);
        }
        c.close_path();
        c.fill();
    }
}

}  // namespace

// Only replaces the current path; the caller fills or strokes it.
void outline(canvas::Canvas& c, const model::GlyphworksShapeGraphic& s, double w, double h) {
    c.begin_path();
    if (s.shape == "rect" || s.shape == "line") {
        // The radius stops at half the shorter side: a 100 by 20 box with radius 30 gets 10 and
        // becomes a pill.
        const double r = std::min({s.radius, w / 2, h / 2});
        c.round_rect4(0, 0, w, h, {r, r, r, r});
        return;
    }
    if (s.shape == "ellipse") {
        c.ellipse(w / 2, h / 2, w / 2, h / 2, 0, 0, 2 * PI, false);
        return;
    }
    for (const auto& cmd : shape_commands(s, w, h)) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Move>)
                    c.move_to(v.x, v.y);
                else if constexpr (std::is_same_v<T, Line>)
                    c.line_to(v.x, v.y);
                else if constexpr (std::is_same_v<T, Cubic>)
                    c.bezier_to(v.x1, v.y1, v.x2, v.y2, v.x, v.y);
                else
                    c.close_path();
            },
            cmd);
    }
}

// Lengths of dash and gap. At width 4, "dashed" gives 12 and 8. "dotted" gives almost no dash and
// a gap of 8; the round cap set in paint_shape_styled turns each such dash into a dot as wide as
// the line.
std::vector<float> stroke_dash(const std::optional<std::string>& style, double width) {
    if (style == std::optional<std::string>("dashed"))
        return {static_cast<float>(3 * width), static_cast<float>(2 * width)};
    if (style == std::optional<std::string>("dotted")) return {0.01f, static_cast<float>(2 * width)};
    return {};
}

// Turns a hex colour into rgba text with its alpha multiplied: "#f80" at 0.5 gives rgba(255, 136,
// 0, 0.5), and "#ff880080" at 0.5 gives an alpha of 0.251. Other text comes back unchanged,
// without the alpha.
std::string with_alpha3(std::string_view color, double alpha) {
    if (color.empty() || color[0] != '#') return std::string(color);
    const auto digits = color.substr(1);
    if ((digits.size() != 3 && digits.size() != 6 && digits.size() != 8) || !hex_digits(digits))
        return std::string(color);
    std::string full;
    if (digits.size() == 3) {
        for (const char d : digits) full += {d, d};
    } else {
        full = std::string(digits);
    }
    // The digits were checked above, so stoi has no bad input to throw on.
    auto byte = [&](std::size_t i) { return std::stoi(full.substr(i, 2), nullptr, 16); };
    double a = alpha;
    if (full.size() == 8) a *= byte(6) / 255.0;
    a = std::floor(a * 1000 + 0.5) / 1000;
    return fmt::format("rgba({}, {}, {}, {})", byte(0), byte(2), byte(4), a);
}

void paint_shape_styled(canvas::Canvas& c, const model::GlyphworksShapeGraphic& shape,
                        const std::optional<canvas::Style>& fill_style, double w, double h, double s) {
    const bool open = shape.shape == "path" && !shape.closed;
    std::optional<canvas::Style> fill = fill_style;
    // A texture takes the place of the given fill, which remains in use if no tile can be made.
    if (shape.texture) {
        if (auto tile = tile_of(*shape.texture, c.book_ptr())) {
            // The texture's scale is the size of one repeat in shape units: 32 shrinks the 64 unit
            // tile by half.
            const double k = shape.texture->scale / TILE, th = shape.texture->angle * PI / 180;
            fill = canvas::Pattern{
                canvas::Affine{k * std::cos(th), k * std::sin(th), -k * std::sin(th), k * std::cos(th), 0, 0}, tile};
        }
    }
    const bool filled = fill.has_value() && !open;
    std::optional<ShadowSpec> shadow;
    if (shape.shadow && shape.shadow->opacity > 0) {
        const auto& sh = *shape.shadow;
        const double a = sh.angle * PI / 180;
        ShadowSpec spec;
        spec.color = canvas::color::parse_color(with_alpha3(sh.color, sh.opacity)).value_or(canvas::Rgba{0, 0, 0, 0});
        // s scales only the shadow's blur and offset; the shape itself uses w and h as given. An
        // angle of 0 throws the shadow to the right and 90 throws it down.
        spec.blur = static_cast<float>(std::max(s * sh.blur, 0.0));
        spec.x = static_cast<float>(s * sh.distance * std::cos(a));
        spec.y = static_cast<float>(s * sh.distance * std::sin(a));
        shadow = spec;
    }
    if (filled) {
        c.save();
        if (shadow) apply_shadow(c, *shadow);
        multiply_alpha(c, shape.fill_opacity.value_or(1));
        c.set_fill(*fill);
        outline(c, shape, w, h);
        c.fill();
        c.restore();
    }
    if (shape.stroke && shape.stroke->width > 0) {
        const auto& st = *shape.stroke;
        c.save();
        // The stroke casts the shadow only when no fill has done so; otherwise the shape would be
        // shadowed twice. An empty spec switches it off.
        apply_shadow(c, filled || !shadow ? ShadowSpec{} : *shadow);
        multiply_alpha(c, st.opacity.value_or(1));
        c.set_stroke_color(st.color);
        // The caps of an open path are filled, so the fill colour must match the stroke.
        c.set_fill_color(st.color);
        if (st.width > 0 && std::isfinite(st.width)) c.set_line_width(st.width);
        c.state.line_join = canvas::LineJoin::Round;
        c.state.line_cap =
            st.style == std::optional<std::string>("dotted") ? canvas::LineCap::Round : canvas::LineCap::Butt;
        c.set_line_dash(stroke_dash(st.style, st.width));
        if (!open) {
            outline(c, shape, w, h);
            c.stroke();
            c.set_line_dash({});
        } else {
            stroke_open_path(c, shape, w, h);
        }
        c.restore();
    }
}

}  // namespace kavro_text::shapes
