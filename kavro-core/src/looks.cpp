/*
 * Turns the loosely typed JSON of an item into typed look settings. Each reader works alone on the
 * item: it checks types, brings numbers into range, and answers with nothing or a neutral value
 * when the stored data can't be used. read_look runs the readers together, and look passes it to
 * the item's view as the way to build a Look. Some helpers here, such as clamp_value, blend_name
 * and crop_of, also serve the mask and edit code, so their ranges and rounding decide what gets
 * stored as well as what gets read.
 */
#include "kavro_core/looks.h"

#include "kavro_core/look_num.h"
#include "kavro_core/model.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kavro_core::looks {

namespace {

namespace detail = look_num;
using detail::clamp;
using detail::finite;

// The order must match the enumerators of Blend, because blend_name indexes by value and blend_of
// casts the index back. The names are also the stored form: a changed name makes items saved with
// the old one read as Normal.
constexpr std::array<std::string_view, 12> BLEND_NAMES = {
    "normal",     "darken",     "lighten",    "multiply",    "screen",     "overlay",
    "hard-light", "soft-light", "color-burn", "color-dodge", "difference", "exclusion",
};

// Takes exactly six digits without the '#'. Each digit moves the earlier ones up four bits, so
// "12ab34" becomes 0x12ab34, and six digits always fit in the 32-bit value.
std::optional<std::uint32_t> hex6(std::string_view s) {
    if (s.size() != 6) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = detail::hex_digit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

}  // namespace

// The value must be a declared enumerator, since it indexes the table directly.
std::string_view blend_name(Blend b) { return BLEND_NAMES[static_cast<std::size_t>(b)]; }

// Result lies in -180 up to but not including 180. fmod keeps the sign of its first argument, so
// the extra 360 and second fmod are needed for negative turns: -190 gives -10, then 350, then 170.
// An input of 180 comes out as -180.
double wrap_degrees(double r) { return std::fmod(std::fmod(r + 180, 360) + 360, 360) - 180; }

std::optional<double> num(const json::Object& o, std::string_view key) { return finite(o, key); }

// One missing or non-finite value among the four required ones drops the whole transform. A
// transform that changes nothing is also returned as none.
std::optional<Transform> transform_of(const json::Object& item) {
    const json::Object* t = detail::object_at(item, TRANSFORM);
    if (!t) return std::nullopt;
    auto scale = finite(*t, "scale");
    auto x = finite(*t, "x");
    auto y = finite(*t, "y");
    auto rotation = finite(*t, "rotation");
    if (!scale || !x || !y || !rotation) return std::nullopt;
    Transform out;
    // The separate vertical scale may be absent, but a present one that isn't a finite number
    // rejects the transform.
    if (const json::Value* sy = t->if_contains("scaleY")) {
        auto v = finite(*sy);
        if (!v) return std::nullopt;
        out.scale_y = clamp(*v, 0.05, 5);
    }
    out.scale = clamp(*scale, 0.05, 5);
    out.x = clamp(*x, -2, 2);
    out.y = clamp(*y, -2, 2);
    double r = wrap_degrees(*rotation);
    // Both values mean the same half turn; the positive one is used, so 180 reads back as 180.
    out.rotation = r == -180 ? 180 : r;
    // A stored scaleY keeps the transform even when it equals 1 and all else is neutral.
    if (!out.scale_y && out.scale == 1 && out.x == 0 && out.y == 0 && out.rotation == 0) return std::nullopt;
    return out;
}

std::optional<Crop> crop_of(const json::Object& item) {
    const json::Object* c = detail::object_at(item, CROP);
    if (!c) return std::nullopt;
    auto l = finite(*c, "l");
    auto t = finite(*c, "t");
    auto r = finite(*c, "r");
    auto b = finite(*c, "b");
    if (!l || !t || !r || !b) return std::nullopt;
    auto r3 = [](double v) { return detail::round_up(clamp(v, 0, 0.9), 1000); };
    Crop out;
    out.l = r3(*l);
    out.t = r3(*t);
    // Left and top win over right and bottom, so some of the picture always remains. With l 0.6
    // and r 0.6, the right side is cut to 0.35 and a twentieth of the width is left.
    out.r = std::min(r3(*r), r3(0.95 - out.l));
    out.b = std::min(r3(*b), r3(0.95 - out.t));
    if (out.l == 0 && out.t == 0 && out.r == 0 && out.b == 0) return std::nullopt;
    return out;
}

Flip flip_of(const json::Object& item) {
    const json::Object* f = detail::object_at(item, FLIP);
    if (!f) return {};
    return {json::flag_of(*f, "h"), json::flag_of(*f, "v")};
}

Blend blend_of(const json::Object& item) {
    auto name = json::str_of(item, BLEND);
    if (!name) return Blend::Normal;
    for (std::size_t i = 0; i < BLEND_NAMES.size(); ++i) {
        if (BLEND_NAMES[i] == *name) return static_cast<Blend>(i);
    }
    return Blend::Normal;
}

std::optional<std::string_view> creator_of(const CanvasImage& image) {
    return json::str_of(image.image, model::CREATOR_NAME);
}

// An absent or unknown background gives nothing, while a known background with bad details still
// gives a canvas of some kind.
std::optional<Canvas> canvas_of(const json::Value* canvas) {
    if (!canvas || !canvas->is_object()) return std::nullopt;
    const json::Object& o = canvas->get_object();
    auto bg = json::str_of(o, "background");
    if (!bg) return std::nullopt;
    if (*bg == "black") return CanvasBlack{};
    if (*bg == "color") {
        CanvasColour c;
        auto text = json::str_of(o, "color");
        // Only the '#' plus six digits form is read; a short form such as "#fff" leaves the
        // default colour of CanvasColour.
        if (text && text->size() == 7 && (*text)[0] == '#') {
            if (auto v = hex6(text->substr(1))) {
                c.r = static_cast<std::uint8_t>(*v >> 16);
                c.g = static_cast<std::uint8_t>(*v >> 8);
                c.b = static_cast<std::uint8_t>(*v);
            }
        }
        return c;
    }
    if (*bg == "image") {
        const json::Object* img = detail::object_at(o, "image");
        // Without a string id and the kind "image" there is no picture to point at, so the canvas
        // becomes black.
        if (img && json::str_of(*img, "kind") == std::optional<std::string_view>("image") && json::str_of(*img, "id")) {
            return CanvasImage{*img};
        }
        return CanvasBlack{};
    }
    if (*bg == "blur") {
        CanvasBlur b;
        if (const json::Value* v = o.if_contains("blur")) {
            // The JSON value may hold a whole number as signed or unsigned, so both are tried. A
            // level outside 1 to 4, or a fractional type, keeps the default.
            if (v->is_int64() && v->get_int64() >= 1 && v->get_int64() <= 4)
                b.level = static_cast<std::uint8_t>(v->get_int64());
            if (v->is_uint64() && v->get_uint64() >= 1 && v->get_uint64() <= 4)
                b.level = static_cast<std::uint8_t>(v->get_uint64());
        }
        return b;
    }
    return std::nullopt;
}

// The key picks the range and the precision. A key that isn't named here is treated as a 0 to 100
// amount.
double clamp_value(std::string_view key, double value) {
    double out;
    if (key == "x" || key == "y") {
        out = detail::round_up(clamp(value, -1, 1), 10000);
    } else if (key == "w" || key == "h") {
        out = detail::round_up(clamp(value, 0.01, 4), 10000);
    } else if (key == "rotation") {
        double r = wrap_degrees(value);
        // wrap_degrees turns 180 into -180, so the sign of the input decides which end is meant:
        // 540 gives 180, -180 stays -180.
        out = r == -180 && value > 0 ? 180 : detail::round_up(r, 10);
    } else {
        out = detail::round_up(clamp(value, 0, 100), 1);
    }
    // Adding positive zero turns -0.0 into 0.0, so a negative zero is never passed on.
    return out + 0.0;
}

double opacity_of(const json::Object& item) {
    // Missing or non-finite opacity means fully opaque. The finite check comes first because clamp
    // would let NaN through. 0.456 becomes 0.46.
    const std::optional<double> v = json::num_of(item, OPACITY);
    if (!v || !std::isfinite(*v)) return 1;
    return std::floor(std::clamp(*v, 0.0, 1.0) * 100 + 0.5) / 100;
}

std::optional<Canvas> item_canvas(const json::Object& item) { return canvas_of(item.if_contains(CANVAS)); }

bool holds_canvas(const json::Object& item) { return item.contains(CANVAS); }

std::optional<motion_blur::MotionBlur> item_motion_blur(const json::Object& item) {
    return motion_blur::motion_blur_of(item.if_contains(MOTION_BLUR));
}

Look read_look(const json::Object& item) {
    Look out;
    out.transform = transform_of(item);
    out.crop = crop_of(item);
    out.flip = flip_of(item);
    out.blend = blend_of(item);
    out.opacity = opacity_of(item);
    // mask_of still returns a mask with nothing drawn in it, such as a pen path of two points;
    // such a mask is left out of the look.
    if (auto m = mask_of(item); m && !m->custom_empty()) out.mask = std::move(m);
    out.style = style::style_of(item);
    out.canvas = item_canvas(item);
    out.motion_blur = item_motion_blur(item);
    out.keyed = item.contains(KEYS);
    return out;
}

// Asks whether the key is stored, not whether transform_of would accept its value.
bool holds_scale_y(const json::Object& item) {
    const json::Value* t = item.if_contains(TRANSFORM);
    return t != nullptr && t->is_object() && t->get_object().contains("scaleY");
}

const Look& look(const json::Kept& item) { return item.view<Look>(read_look); }

}  // namespace kavro_core::looks
