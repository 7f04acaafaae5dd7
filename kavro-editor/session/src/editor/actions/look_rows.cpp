// The look rows of a clip's details panel: flips, aligning on the frame, blend mode, crop, rounded corners, the
// corner pin and shadows. Each writes the clip's kept values through `change_extra` (or the box through
// `write_box`) so every caller edits them with the same rules.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/ps_draft.h"
#include "kavro_editor/editor/session.h"
#include "kavro_render/placement.h"

namespace kavro_editor::editor {
namespace {

namespace looks = kavro_core::looks;

// The label that names the target as "the overlay on Overlay 2" or "cut 3".
std::string blend_label(const std::string& what) {
    // The target's own words may already say "the overlay on", which the label says too. Taking
    // them out first turns "the overlay on Overlay 2" into "Overlay 2", and the label into "Blend
    // mode of the overlay on Overlay 2".
    std::string rest = what;
    constexpr std::string_view OVERLAY = "the overlay on ";
    for (auto at = rest.find(OVERLAY); at != std::string::npos; at = rest.find(OVERLAY)) {
        rest.erase(at, OVERLAY.size());
    }
    return fmt::format("Blend mode of the overlay on {}", rest);
}

}  // namespace

// Toggles one axis and keeps the other. The flip is read inside the change, from the values being
// edited, so a clip flipped both ways and then flipped horizontally stays flipped vertically. Each
// axis hands on its own key.
bool SessionClips::flip_target(const details::Target& target, bool horizontal) {
    return change_extra(target, fmt::format("Flip {}", key_what(target)), horizontal ? "flip-h" : "flip-v",
                        [horizontal](kavro_core::json::Object& values) {
                            looks::Flip f = looks::flip_of(values);
                            (horizontal ? f.h : f.v) = !(horizontal ? f.h : f.v);
                            looks::set_flip(values, f);
                        });
}

// Accepts 0 to 5 for `how`; a larger number, or a target without kept values, returns false before
// anything is written.
bool SessionClips::align_target(const details::Target& target, std::uint8_t how) {
    const auto values = target_extra(target);
    if (!values || how > 5) {
        return false;
    }
    // The box in force now comes first, then the stored transform, then the default one, so a clip
    // that was never moved can be aligned too.
    const auto box = box_now(target).value_or(looks::transform_of(*values).value_or(looks::Transform{}));
    const auto [W, H] = project_settings::pixel_size(doc.frame(), doc.project.options.quality);
    // Stays empty for any target but a layer, and for a layer whose stored width or height is
    // missing or zero; align_transform is then called without a base size.
    std::optional<kavro_render::placement::Point> base;
    if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : doc.overlays) {
            if (o.id != layer->id) {
                continue;
            }
            const auto [stored_w, stored_h] = kavro_core::model::stored_size(o.visual);
            const double w = stored_w.value_or(0);
            const double h = stored_h.value_or(0);
            if (w > 0 && h > 0) {
                // The smaller ratio fits the whole picture inside the frame and keeps its shape. A
                // 1000 by 1000 picture in a 1920 by 1080 frame gets min(1.92, 1.08) = 1.08, so the
                // base is 1080 by 1080.
                const double k = std::min(W / w, H / h);
                base = kavro_render::placement::Point{w * k, h * k};
            }
        }
    }
    auto next = kavro_render::placement::align_transform(box, how, base, W, H);
    next.x = keyframes::micro(next.x);
    next.y = keyframes::micro(next.y);
    return write_box(target, next, fmt::format("Move {}", key_what(target)), "align");
}

bool SessionClips::set_blend_mode(const details::Target& target, looks::Blend blend) {
    return change_extra(target, blend_label(key_what(target)), "blend",
                        [blend](kavro_core::json::Object& values) { looks::set_blend(values, blend); });
}

bool SessionClips::set_crop_side(const details::Target& target, char side, double share) {
    return change_extra(target, fmt::format("Crop {}", key_what(target)), fmt::format("crop-{}", side),
                        [side, share](kavro_core::json::Object& values) {
                            // A clip without a crop starts from the default one, and the three
                            // sides not named keep their shares. Any letter other than l, t or r
                            // sets the bottom.
                            looks::Crop c = looks::crop_of(values).value_or(looks::Crop{});
                            (side == 'l' ? c.l : side == 't' ? c.t : side == 'r' ? c.r : c.b) = share;
                            looks::set_crop(values, c);
                        });
}

// Hands over no crop at all instead of a crop with its sides set back one by one.
bool SessionClips::reset_crop(const details::Target& target) {
    return change_extra(target, fmt::format("Crop {}", key_what(target)), "crop-reset",
                        [](kavro_core::json::Object& values) { looks::set_crop(values, std::nullopt); });
}

bool SessionClips::set_corners(const details::Target& target, double corners) {
    return change_extra(target, "Round corners", "frame-corners",
                        [corners](kavro_core::json::Object& values) { looks::set_corners(values, corners); });
}

bool SessionClips::reset_pin(const details::Target& target) {
    const auto values = target_extra(target);
    // Without a pin there is nothing to remove, so no change is made and the caller gets false.
    if (!values || !kavro_core::style::pin_of(*values)) {
        return false;
    }
    return change_extra(target, "Corner pin", "pin-reset", [](kavro_core::json::Object& v) { looks::remove_pin(v); });
}

bool SessionClips::set_shadow(const details::Target& target, std::string_view key,
                              const std::optional<kavro_core::style::Shadow>& shadow, std::string_view merge) {
    // Every key other than looks::SHADOW is labelled as the mask's shadow. The change below keeps
    // its own copy of the key, so it does not depend on the caller's text.
    const std::string_view label = key == looks::SHADOW ? "Shadow" : "Mask shadow";
    return change_extra(target, label, merge, [key = std::string(key), shadow](kavro_core::json::Object& values) {
        looks::set_shadow(values, key, shadow);
    });
}

}  // namespace kavro_editor::editor
