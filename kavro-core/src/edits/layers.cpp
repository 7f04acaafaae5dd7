#include "kavro_core/edits/layers.h"

#include "kavro_core/edits/keys.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/names.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::layers {

namespace {

using kavro_core::overlays::Overlay;

// Splitting keeps the entrance on the first piece and the exit on the second. A rebuilt animation object holds
// only that one member.
void split_animation(const Overlay& layer, Overlay& first, Overlay& second) {
    const json::Value* animation = layer.extra.if_contains("animation");
    const json::Object* a = animation != nullptr ? animation->if_object() : nullptr;
    if (a == nullptr) return;
    const json::Value* in = a->if_contains("in");
    const json::Value* out = a->if_contains("out");
    if (out != nullptr) {
        if (in != nullptr) {
            json::set(first.extra, "animation", json::Object{{"in", *in}});
        } else {
            json::remove(first.extra, "animation");
        }
    }
    if (in != nullptr) {
        if (out != nullptr) {
            json::set(second.extra, "animation", json::Object{{"out", *out}});
        } else {
            json::remove(second.extra, "animation");
        }
    }
}

// A text or shape graphic plays its entrance at the start of the first piece and its exit at the end of the
// second.
void split_graphic(const Overlay& layer, Overlay& first, Overlay& second) {
    const auto kind = model::graphic_kind(layer.visual);
    if (!kind || (*kind != "glyphworks" && *kind != "glyphworks-shape")) return;
    const json::Object& graphic = layer.visual.extra.at("graphic").get_object();
    if (!graphic.contains("in") && !graphic.contains("out")) return;
    if (graphic.contains("out")) json::remove(first.visual.extra.edit().at("graphic").get_object(), "out");
    if (graphic.contains("in")) json::remove(second.visual.extra.edit().at("graphic").get_object(), "in");
}

}  // namespace

std::string new_overlay_id() { return "ov-" + names::short_id(); }

std::optional<std::pair<lists::List<Overlay>, std::string>> split_overlay_at(lists::List<Overlay>&& layers,
                                                                             std::string_view id, std::string second_id,
                                                                             double time, double fps) {
    // A piece past the limit would be dropped the next time the project opens.
    if (layers.size() >= MAX_LAYERS) return std::nullopt;
    const auto it = std::find_if(layers.begin(), layers.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == layers.end()) return std::nullopt;
    const double t = frame_grid::snap(time, fps);
    if (!frame_grid::frame_each_side(it->start, it->end, t, fps)) return std::nullopt;

    const Overlay& layer = *it;
    const double w = t - layer.start;
    Overlay first = layer;
    Overlay second = layer;
    second.id = second_id;
    first.end = t;
    second.start = t;
    const auto shown = model::shown(layer);
    if (shown.is_clip()) {
        second.video_offset = layer.video_offset + speed::clip_offset_at(shown, w);
        if (auto curve = speed::curve_of(shown)) {
            auto [head, tail] = speed::split_curve(*curve, w / (layer.end - layer.start));
            json::set(first.extra, "curve", speed::write_curve(head));
            json::set(second.extra, "curve", speed::write_curve(tail));
        }
    }
    if (const json::Value* keys = layer.extra.if_contains("keys")) {
        set_keys(second.extra, shift_keys(keys, w));
    }
    split_animation(layer, first, second);
    split_graphic(layer, first, second);

    const std::size_t at = static_cast<std::size_t>(it - layers.begin());
    layers.set(at, std::move(first));
    layers.insert(at + 1, std::move(second));
    return std::make_pair(std::move(layers), std::move(second_id));
}

std::optional<std::pair<lists::List<Overlay>, std::string>> split_overlay_at(const lists::List<Overlay>& layers,
                                                                             std::string_view id, std::string second_id,
                                                                             double time, double fps) {
    lists::List<Overlay> copy = layers;
    return split_overlay_at(std::move(copy), id, std::move(second_id), time, fps);
}

}  // namespace kavro_core::edits::layers
