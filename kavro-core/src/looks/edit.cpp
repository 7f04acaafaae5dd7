/*
 * Writes look settings back into an item's JSON in the form the readers in looks.cpp and mask.cpp
 * accept. Passing nothing, or for some settings a neutral value, removes the key instead of
 * storing a default. Otherwise the stored value is replaced whole, except where a copy of the old
 * object is edited to keep its other fields. Range checks are mostly left to the readers, and
 * set_crop runs its reader at once to store the cleaned result.
 */
#include "kavro_core/looks/edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

namespace kavro_core::looks {

// Relies on Exclusion being the last enumerator and on the values having no gaps. An unknown name
// gives nothing here, whereas blend_of reads it as Normal.
std::optional<Blend> blend_named(std::string_view name) {
    for (int i = 0; i <= static_cast<int>(Blend::Exclusion); ++i) {
        const auto b = static_cast<Blend>(i);
        if (blend_name(b) == name) return b;
    }
    return std::nullopt;
}

void set_blend(json::Object& item, Blend blend) {
    if (blend == Blend::Normal) {
        json::remove(item, BLEND);
    } else {
        json::set(item, BLEND, json::Value(std::string(blend_name(blend))));
    }
}

void set_flip(json::Object& item, Flip flip) {
    if (!flip.h && !flip.v) {
        json::remove(item, FLIP);
        return;
    }
    json::Object o;
    // Only the sides that are set get written, so a horizontal flip is stored as just "h".
    if (flip.h) o["h"] = true;
    if (flip.v) o["v"] = true;
    json::set(item, FLIP, std::move(o));
}

void toggle_mirror(json::Kept& item) {
    json::Object flip;
    // Works on a copy of the stored object so that "v" survives the toggle. An item with only "v"
    // gains "h"; one with only "h" loses the whole key.
    if (const auto* was = item.if_contains(FLIP); was != nullptr && was->is_object()) flip = was->get_object();
    if (flip.contains("h")) {
        flip.erase("h");
    } else {
        flip["h"] = true;
    }
    if (flip.empty()) {
        item.erase(FLIP);
    } else {
        item[FLIP] = std::move(flip);
    }
}

json::Object canvas_value(const Canvas& canvas) {
    json::Object o;
    std::visit(
        [&o](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, CanvasBlack>) {
                o["background"] = "black";
            } else if constexpr (std::is_same_v<C, CanvasColour>) {
                o["background"] = "color";
                // Two lowercase hex digits per channel, zero-padded, give the seven characters
                // canvas_of insists on: 18, 171, 52 becomes "#12ab34".
                o["color"] = fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
            } else if constexpr (std::is_same_v<C, CanvasBlur>) {
                o["background"] = "blur";
                // Keeps the level within the 1 to 4 that canvas_of takes, since it would ignore
                // another number and use its default.
                o["blur"] = std::clamp<int>(c.level, 1, 4);
            } else {
                o["background"] = "image";
                o["image"] = c.image;
            }
        },
        canvas);
    return o;
}

void set_canvas(json::Object& item, const std::optional<Canvas>& canvas) {
    if (!canvas) {
        json::remove(item, CANVAS);
        return;
    }
    json::set(item, CANVAS, canvas_value(*canvas));
}

void set_motion_blur(json::Object& item, const std::optional<motion_blur::MotionBlur>& blur) {
    if (!blur) {
        item.erase(MOTION_BLUR);
        return;
    }
    item[MOTION_BLUR] = motion_blur::motion_blur_value(*blur);
}

// crop_of reads from the item, which is why the raw crop has to be stored before it can be
// cleaned. Sides of 0.6 left and 0.6 right end up as 0.6 and 0.35, and a crop of all zeros ends up
// removed.
void set_crop(json::Object& item, const std::optional<Crop>& crop) {
    if (!crop) {
        json::remove(item, CROP);
        return;
    }
    auto write = [&](const Crop& c) {
        json::Object o;
        o["l"] = json::num(c.l);
        o["t"] = json::num(c.t);
        o["r"] = json::num(c.r);
        o["b"] = json::num(c.b);
        json::set(item, CROP, std::move(o));
    };
    write(*crop);
    // Written once raw and once as its reader takes it back, so that what is stored is what is shown.
    if (const auto clean = crop_of(item)) {
        write(*clean);
    } else {
        json::remove(item, CROP);
    }
}

double corners_of(const json::Object& item) {
    const auto v = num(item, "corners");
    if (!v) return 0;
    // Whole steps from 0 to 100: 12.6 reads as 13 and 140 as 100.
    return std::round(std::clamp(*v, 0.0, 100.0));
}

void set_corners(json::Object& item, double corners) {
    const double whole = std::round(corners);
    // The negated test also catches NaN, which then removes the key like zero does. 0.4 rounds to
    // 0 and is removed; 0.5 rounds to 1 and is kept.
    if (!(whole > 0)) {
        json::remove(item, "corners");
        return;
    }
    // The limit is applied before the cast, so a huge number can't overflow the integer.
    json::set(item, "corners", static_cast<std::int64_t>(std::min(whole, 100.0)));
}

void set_shadow(json::Object& item, std::string_view key, const std::optional<style::Shadow>& shadow) {
    if (!shadow) {
        json::remove(item, key);
        return;
    }
    json::set(item, key, style::shadow_json(*shadow));
}

void remove_pin(json::Object& item) { json::remove(item, "cornerPin"); }

void set_mask(json::Object& item, const std::optional<Mask>& mask) {
    if (!mask) {
        json::remove(item, MASK);
        return;
    }
    json::set(item, MASK, mask_json(*mask));
}

void set_grade_mask(json::Object& item, const std::optional<Mask>& mask) {
    json::Object grade;
    // The grade's other settings are copied and written back with the mask. A "grade" that isn't
    // an object is replaced by a new one.
    if (const json::Value* g = item.if_contains("grade"); g && g->is_object()) {
        grade = g->get_object();
    }
    set_mask(grade, mask);
    // Taking away the mask may leave nothing in the grade, and then the grade goes too.
    if (grade.empty()) {
        json::remove(item, "grade");
        return;
    }
    json::set(item, "grade", std::move(grade));
}

void set_mask_stroke(json::Object& item, const std::optional<style::MaskStroke>& stroke) {
    if (!stroke) {
        json::remove(item, MASK_STROKE);
        return;
    }
    json::set(item, MASK_STROKE, style::mask_stroke_json(*stroke));
}

bool is_screen_recording(const json::Object& item) { return item.contains("screen"); }

bool has_camera(const json::Object& item) { return item.contains("camera"); }

}  // namespace kavro_core::looks
