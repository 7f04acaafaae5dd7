#include "kavro_core/looks/edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavro_core::looks {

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
    if (flip.h) o["h"] = true;
    if (flip.v) o["v"] = true;
    json::set(item, FLIP, std::move(o));
}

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
    return std::round(std::clamp(*v, 0.0, 100.0));
}

void set_corners(json::Object& item, double corners) {
    const double whole = std::round(corners);
    if (!(whole > 0)) {
        json::remove(item, "corners");
        return;
    }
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

bool is_screen_recording(const json::Object& item) { return item.contains("screen"); }

bool has_camera(const json::Object& item) { return item.contains("camera"); }

}  // namespace kavro_core::looks
