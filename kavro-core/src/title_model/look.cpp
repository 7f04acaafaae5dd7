// Reading a text look and its layers.
#include "kavro_core/title_model/look.h"

#include "kavro_core/text_look.h"
#include "kavro_core/title_model/values.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::title_model {

using detail::field;
using detail::number;
using detail::text;

namespace {

// Texture ids that texture_of accepts; a layer with another id is refused, so a new texture has to
// be listed here before it can be read.
constexpr std::array<std::string_view, 13> TEXTURES = {"ink",     "holo",     "grain",    "noise",   "chalk",
                                                       "paper",   "frost",    "grunge",   "brushed", "stripes",
                                                       "sparkle", "halftone", "scanlines"};
constexpr std::array<std::string_view, 6> TEXTURE_BLENDS = {"screen",     "overlay",     "multiply",
                                                            "soft-light", "source-atop", "destination-out"};

// Reads up to eight layers with the given reader and leaves out those it refuses. A value that
// isn't an array gives no layers.
template <class T, class Reader>
std::vector<T> look_layers(const json::Value* v, Reader read) {
    std::vector<T> out;
    if (v == nullptr || !v->is_array()) return out;
    const auto& a = v->get_array();
    // The limit is on positions, not on accepted layers: of ten entries with the second
    // unreadable, seven are returned and the last two are never looked at.
    for (std::size_t i = 0; i < a.size() && i < 8; ++i) {
        if (auto layer = read(a[i])) out.push_back(std::move(*layer));
    }
    return out;
}

bool listed(std::string_view s, auto const& words) { return std::find(words.begin(), words.end(), s) != words.end(); }

// The colour is the one thing an extrude can't do without; depth and angle have defaults, and the
// end colour and fade stay optional.
std::optional<Extrude> extrude_of(const json::Object& o) {
    auto color = is_colour(field(o, "color"));
    if (!color) return std::nullopt;
    Extrude e;
    e.depth = clamp(field(o, "depth"), 0, 400, 0);
    e.angle = clamp(field(o, "angle"), -360, 360, 45);
    e.color = std::move(*color);
    e.end_color = is_colour(field(o, "endColor"));
    e.fade = detail::boolean(field(o, "fade"));
    return e;
}

// Needs both colours, since neither edge has a default to stand in for it.
std::optional<Bevel> bevel_of(const json::Object& o) {
    auto hi = is_colour(field(o, "highlight"));
    auto lo = is_colour(field(o, "shadow"));
    if (!hi || !lo) return std::nullopt;
    return Bevel{clamp(field(o, "size"), 0, 400, 0), std::move(*hi), std::move(*lo), opt(field(o, "opacity"))};
}

std::optional<TextureLayer> texture_of(const json::Object& o) {
    const auto id = text(field(o, "id"));
    const auto blend = text(field(o, "blend"));
    // Both words must be listed. A missing blend rejects the texture too, rather than choosing a
    // mode for it.
    if (!id || !listed(*id, TEXTURES) || !blend || !listed(*blend, TEXTURE_BLENDS)) return std::nullopt;
    TextureLayer t;
    t.id = std::string(*id);
    t.opacity = clamp(field(o, "opacity"), 0, 1, 1);
    t.blend = std::string(*blend);
    // Set when a number is stored, so an unset scale can still be told from a scale of 1.
    if (const auto s = number(field(o, "scale"))) t.scale = std::clamp(*s, 0.05, 20.0);
    return t;
}

std::optional<Shine> shine_of(const json::Object& o) {
    auto color = is_colour(field(o, "color"));
    if (!color) return std::nullopt;
    // The position may go from -1 to 2, so it can lie outside the 0 to 1 span on either side.
    return Shine{std::move(*color), clamp(field(o, "width"), 0, 2, 0.2), clamp(field(o, "angle"), -360, 360, 20),
                 clamp(field(o, "opacity"), 0, 1, 1), clamp(field(o, "position"), -1, 2, 0.5)};
}

std::optional<GlitchLook> glitch_of(const json::Object& o) {
    auto a = is_colour(field(o, "colorA"));
    auto b = is_colour(field(o, "colorB"));
    if (!a || !b) return std::nullopt;
    GlitchLook g;
    g.split = clamp(field(o, "split"), 0, 400, 0);
    // Limits to 0 to 40 first and then rounds halves up to a whole count: 2.5 gives 3 and 55 gives
    // 40. An absent count keeps the default of GlitchLook.
    if (const auto s = number(field(o, "slices"))) g.slices = std::floor(std::min(std::max(*s, 0.0), 40.0) + 0.5);
    g.offset = clamp(field(o, "offset"), 0, 400, 0);
    g.color_a = std::move(*a);
    g.color_b = std::move(*b);
    return g;
}

// The paint is required and decides whether there is a background at all. An unreadable stroke or
// shadow is left unset and doesn't reject it.
std::optional<TextBackground> background_of(const json::Object& o) {
    const auto* p = field(o, "paint");
    if (p == nullptr) return std::nullopt;
    auto paint = paint_of(*p);
    if (!paint) return std::nullopt;
    TextBackground b;
    b.paint = std::move(*paint);
    b.opacity = clamp(field(o, "opacity"), 0, 1, 1);
    b.radius = clamp(field(o, "radius"), 0, 400, 0);
    b.pad_x = clamp(field(o, "padX"), 0, 400, 0);
    b.pad_y = clamp(field(o, "padY"), 0, 400, 0);
    // True for the exact word "lines"; a missing or different mode gives false.
    b.lines = text(field(o, "mode")) == std::optional<std::string_view>("lines");
    if (const auto* s = field(o, "stroke")) b.stroke = stroke_of(*s);
    if (const auto* s = field(o, "shadow"); s && s->is_object()) b.shadow = shadow_of(*s);
    return b;
}

}  // namespace

// Looks at the first 16 positions and skips stops without a number or colour. The stored order is
// kept, not sorted by position, and "at" is limited to 0 to 1, so 1.3 becomes 1.
std::vector<Stop> stops_of(const json::Array& stops) {
    std::vector<Stop> out;
    for (std::size_t i = 0; i < stops.size() && i < 16; ++i) {
        if (!stops[i].is_object()) continue;
        const auto& o = stops[i].get_object();
        const auto at = number(field(o, "at"));
        auto color = is_colour(field(o, "color"));
        if (at && color) out.push_back(Stop{std::clamp(*at, 0.0, 1.0), std::move(*color)});
    }
    return out;
}

std::optional<Paint> paint_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    const auto kind = text(field(o, "kind"));
    if (!kind) return std::nullopt;
    // Solid and none are settled before the stops are read, because they have none and would be
    // refused by the check below.
    if (*kind == "solid") {
        auto c = is_colour(field(o, "color"));
        if (!c) return std::nullopt;
        return PaintSolid{std::move(*c)};
    }
    if (*kind == "none") return PaintNone{};
    const auto* s = field(o, "stops");
    if (s == nullptr || !s->is_array()) return std::nullopt;
    auto stops = stops_of(s->get_array());
    // One readable stop is enough for a gradient, but none at all means no paint.
    if (stops.empty()) return std::nullopt;
    if (*kind == "linear") return PaintLinear{clamp(field(o, "angle"), -3600, 3600, 0), std::move(stops)};
    if (*kind == "radial") {
        // The centre may lie between -2 and 3 on each axis, so beyond the 0 to 1 span, with the
        // middle as default.
        return PaintRadial{clamp(field(o, "cx"), -2, 3, 0.5), clamp(field(o, "cy"), -2, 3, 0.5),
                           clamp(field(o, "radius"), 0, 4, 0.5), std::move(stops)};
    }
    // An unknown kind is refused even when its stops are readable.
    return std::nullopt;
}

std::optional<StrokeLayer> stroke_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    const auto w = number(field(o, "width"));
    auto color = is_colour(field(o, "color"));
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    // There is no default width: a stroke without one is no stroke.
    if (!w || !(*w > 0) || !color) return std::nullopt;
    StrokeLayer s;
    s.color = std::move(*color);
    // Just the upper end needs a limit here, as the check above has settled the lower one: 900
    // becomes 400.
    s.width = std::min(*w, 400.0);
    s.opacity = opt(field(o, "opacity"));
    // An absent or unknown style matches none of the words below and leaves the default of
    // StrokeLayer.
    const auto style = text(field(o, "style")).value_or("");
    if (style == "dashed") s.style = StrokeStyle::Dashed;
    if (style == "dotted") s.style = StrokeStyle::Dotted;
    if (style == "glow-out") s.style = StrokeStyle::GlowOut;
    if (style == "glow-in") s.style = StrokeStyle::GlowIn;
    return s;
}

// Refused without a colour; blur and both offsets fall back to 0, which places the shadow directly
// behind.
std::optional<ShadowLayer> shadow_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    auto color = is_colour(field(o, "color"));
    if (!color) return std::nullopt;
    return ShadowLayer{std::move(*color), opt(field(o, "opacity")), clamp(field(o, "blur"), 0, 400, 0),
                       clamp(field(o, "x"), -400, 400, 0), clamp(field(o, "y"), -400, 400, 0)};
}

std::optional<GlowLayer> glow_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto& o = value.get_object();
    auto color = is_colour(field(o, "color"));
    if (!color) return std::nullopt;
    GlowLayer g{std::move(*color), clamp(field(o, "blur"), 0, 400, 0), opt(field(o, "opacity")), std::nullopt};
    // A stored strength is limited to 1 to 4, so 0.5 becomes 1, while a missing one stays unset.
    if (const auto s = number(field(o, "strength"))) g.strength = std::clamp(*s, 1.0, 4.0);
    return g;
}

// Fails just for a value that isn't an object. Each part is read on its own, so a broken one goes
// missing without taking the rest of the look with it.
std::optional<TextLook> look_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto parts = text_look::parts_of(value);
    TextLook l;
    if (parts.fill != nullptr) {
        // A fill that can't be read leaves the default fill of TextLook in place instead of
        // clearing it.
        if (auto p = paint_of(*parts.fill)) l.fill = std::move(*p);
    }
    l.opacity = clamp(parts.opacity, 0, 1, 1);
    l.strokes = look_layers<StrokeLayer>(parts.strokes, [](const auto& v) { return stroke_of(v); });
    l.shadows = look_layers<ShadowLayer>(parts.shadows, [](const auto& v) { return shadow_of(v); });
    l.glows = look_layers<GlowLayer>(parts.glows, [](const auto& v) { return glow_of(v); });
    // Parts_of gives a null pointer for a part the look doesn't have, so each one is tested before
    // it is followed.
    if (parts.extrude != nullptr) l.extrude = extrude_of(*parts.extrude);
    if (parts.bevel != nullptr) l.bevel = bevel_of(*parts.bevel);
    if (parts.texture != nullptr) l.texture = texture_of(*parts.texture);
    if (parts.shine != nullptr) l.shine = shine_of(*parts.shine);
    if (parts.glitch != nullptr) l.glitch = glitch_of(*parts.glitch);
    if (parts.background != nullptr) l.background = background_of(*parts.background);
    return l;
}

}  // namespace kavro_core::title_model
