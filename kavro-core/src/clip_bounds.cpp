/*
 * Pulls stored clip and visual JSON back inside fixed limits, editing the objects in place. Each
 * kind of change appends one short phrase to the caller's Parts list, so an object already within
 * its limits adds nothing, and the list can then be turned into readable words by joined. Fields
 * that are absent stay absent: no default is filled in here.
 */
#include "kavro_core/clip_bounds.h"

#include "kavro_core/keyframes.h"
#include "kavro_core/speed.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

namespace kavro_core::clip_bounds {

namespace {

std::optional<double> number_at(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr ? json::as_number(*v) : std::nullopt;
}

// A stored curve's speeds as the curve reader clamps them differ from those stored.
bool speeds_clamped(const json::Value& stored) {
    const json::Object* o = stored.if_object();
    const json::Value* points = o != nullptr ? o->if_contains("points") : nullptr;
    if (points == nullptr || !points->is_array()) return false;
    for (const json::Value& p : points->get_array()) {
        const json::Array* pair = p.if_array();
        // Points of another shape are passed over, because the caller asks only after clean_curve
        // has accepted the curve; the one question left is whether a speed had to move.
        if (pair == nullptr || pair->size() != 2) continue;
        const auto s = json::as_number((*pair)[1]);
        if (s && (*s < speed::MIN_CURVE_SPEED || *s > speed::MAX_CURVE_SPEED)) return true;
    }
    return false;
}

// Goes through the key list of every property and answers once for all of them, so the caller
// names the key frames a single time however many moved.
bool bound_keys(json::Value& keys) {
    json::Object* by_property = keys.if_object();
    if (by_property == nullptr) return false;
    bool moved = false;
    for (auto& kv : *by_property) {
        json::Array* list = kv.value().if_array();
        if (list == nullptr) continue;
        for (json::Value& key : *list) {
            json::Object* k = key.if_object();
            if (k == nullptr) continue;
            const auto t = number_at(*k, keyframes::TIME);
            // A time exactly at the limit stays as stored. The absolute value covers both sides of
            // zero, and the clamp below then picks the nearer limit.
            if (!t || std::abs(*t) <= keyframes::MAX_KEY_TIME) continue;
            json::set(*k, keyframes::TIME,
                      json::num(std::clamp(*t, -keyframes::MAX_KEY_TIME, keyframes::MAX_KEY_TIME)));
            moved = true;
        }
    }
    return moved;
}

}  // namespace

void bound_clip(json::Object& clip, Parts& parts) {
    if (const auto s = number_at(clip, "speed"); s && (*s < speed::MIN_SPEED || *s > speed::MAX_SPEED)) {
        json::set(clip, "speed", json::num(speed::stored_speed(*s)));
        parts.push_back("its speed");
    }
    if (const json::Value* curve = clip.if_contains("curve"); curve != nullptr && !curve->is_null()) {
        // A curve that clean_curve refuses is removed whole. One it accepts is written back only
        // when a stored speed was out of range, so an acceptable curve keeps its stored form.
        if (const auto read = speed::clean_curve(*curve); !read) {
            json::remove(clip, "curve");
            parts.push_back("its speed curve");
        } else if (speeds_clamped(*curve)) {
            json::set(clip, "curve", speed::write_curve(*read));
            parts.push_back("its speed curve");
        }
    }
    if (json::Value* keys = clip.if_contains(keyframes::KEYS); keys != nullptr && bound_keys(*keys)) {
        parts.push_back("its key frames");
    }
}

void bound_visual(json::Object& visual, Parts& parts) {
    if (const auto d = number_at(visual, "durationSeconds"); d && *d > MAX_SOURCE_SECONDS) {
        json::set(visual, "durationSeconds", json::num(MAX_SOURCE_SECONDS));
        parts.push_back("its source length");
    }
    // Each side on its own: a side past the bound says nothing of the picture's shape, so the other keeps its value.
    bool sized = false;
    for (std::string_view side : {"width", "height"}) {
        if (const auto x = number_at(visual, side); x && *x > MAX_SIDE) {
            json::set(visual, side, json::num(MAX_SIDE));
            sized = true;
        }
    }
    if (sized) parts.push_back("its picture size");
}

std::string joined(const Parts& parts) {
    // The early returns keep back() and end() - 1 away from an empty list and spare a single part
    // the " and ". Three parts a, b, c give "a, b and c".
    if (parts.empty()) return {};
    if (parts.size() == 1) return std::string(parts.front());
    return fmt::format("{} and {}", fmt::join(parts.begin(), parts.end() - 1, ", "), parts.back());
}

}  // namespace kavro_core::clip_bounds
