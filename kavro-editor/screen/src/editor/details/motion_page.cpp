// The Motion page: side chips, the tiles of the side's built-in animations, the part's duration or the loop's
// speed, and "Apply to all" for cuts.
#include "kavro_editor/editor/details/motion_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

#include "kavro_core/animation.h"
#include "kavro_editor/editor/animation_tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/slider.h"

namespace kavro_editor::editor::details {
namespace {

namespace anim = kavro_core::animation;
using animation_tab::AnimSide;

constexpr std::array<std::string_view, 4> SIDES = {"In", "Out", "Combo", "Loop"};

// Plays the stretch a choice affects: from its start, stopping at its end.
void play_stretch(EditorState& state, const animation_tab::Stretch& stretch) {
    const double total = state.length();
    if (state.playing) state.stop();
    const double from = std::clamp(stretch.first, 0.0, total);
    state.seek(std::abs(from - total) <= 0.001 ? 0 : from);
    state.play();
    state.stop_at = stretch.second;
}

// The id on `side` now; none when that side is empty.
std::optional<std::string> chosen_on(const std::optional<anim::ClipAnimation>& a, AnimSide side) {
    if (!a) return std::nullopt;
    switch (side) {
        case AnimSide::In:
            return a->in ? std::optional(a->in->id) : std::nullopt;
        case AnimSide::Out:
            return a->out ? std::optional(a->out->id) : std::nullopt;
        case AnimSide::Combo:
            return a->combo ? std::optional(a->combo->id) : std::nullopt;
        case AnimSide::Loop:
            return a->loop ? std::optional(a->loop->id) : std::nullopt;
    }
    return std::nullopt;
}

float tiles(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target, AnimSide side,
            const std::optional<std::string>& chosen, float x, float y, float w) {
    const std::size_t columns = 3;
    const float gap = 6;
    const float tw = (w - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const auto entries = anim::side_list(side);
    // "None" first: takes the side off.
    for (std::size_t i = 0; i <= entries.size(); ++i) {
        const float tx = x + static_cast<float>(i % columns) * (tw + gap);
        const float ty = y + static_cast<float>(i / columns) * 40;
        const ui::Rect r{tx, ty, tx + tw, ty + 34};
        const bool none = i == 0;
        const std::string_view id = none ? std::string_view() : entries[i - 1]->id;
        const std::string label(none ? std::string_view("None") : entries[i - 1]->name);
        const bool on = none ? !chosen : chosen == id;
        const std::string key = fmt::format("ed-anim-{}-{}", static_cast<int>(side), none ? "none" : id);
        const auto pressed = on ? view::btn_primary_named(ui, ed, r, label, label, std::nullopt, key)
                                : view::btn(ui, ed, r, label, std::nullopt, key);
        if (pressed.clicked) {
            const auto stretch =
                animation_tab::choose_animation(state, target, side, none ? std::nullopt : std::optional(id));
            if (stretch) play_stretch(state, *stretch);
        }
    }
    return static_cast<float>((entries.size() + columns) / columns) * 40;
}

}  // namespace

float motion_page(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target, float x, float y,
                  float width) {
    if (!animation_tab::on_screen(state, target)) return 0;
    const float top = y;
    const auto side = static_cast<AnimSide>(std::min<std::uint8_t>(state.details_ui.motion.side, 3));
    const float cw = (width - 18) / 4;
    for (std::size_t i = 0; i < SIDES.size(); ++i) {
        const float cx = x + static_cast<float>(i) * (cw + 6);
        const ui::Rect r{cx, y, cx + cw, y + 28};
        const std::string key = fmt::format("ed-anim-side-{}", SIDES[i]);
        const auto pressed = static_cast<std::size_t>(side) == i
                                 ? view::btn_primary_named(ui, ed, r, SIDES[i], SIDES[i], std::nullopt, key)
                                 : view::btn(ui, ed, r, SIDES[i], std::nullopt, key);
        if (pressed.clicked) state.details_ui.motion.side = static_cast<std::uint8_t>(i);
    }
    y += 40;
    const auto now = animation_tab::animation_of_target(state, target);
    y += tiles(ui, ed, state, target, side, chosen_on(now, side), x, y, width);
    y += 6;
    const inspector::Colours c = kit_colours(ed);
    if (side == AnimSide::Loop) {
        if (now && now->loop) {
            const auto spec =
                slider_spec(state.shift_step, "Speed", "×", 2, anim::MIN_LOOP_SPEED, anim::MAX_LOOP_SPEED, 0.01);
            if (const auto v = inspector::slider_with(ui, c, spec, x, y, width, now->loop->speed)) {
                (void)animation_tab::set_loop_speed(state, target, *v);
            }
            y += 40;
        }
    } else if (now) {
        const auto& part = side == AnimSide::In ? now->in : side == AnimSide::Out ? now->out : now->combo;
        if (part) {
            const double room = animation_tab::animation_room(state, target, side);
            const auto spec = slider_spec(state.shift_step, "Duration", " s", 1, anim::MIN_PART_LENGTH,
                                          std::max(room, anim::MIN_PART_LENGTH + 0.1), 0.1);
            if (const auto v = inspector::slider_with(ui, c, spec, x, y, width, part->length)) {
                (void)animation_tab::set_animation_length(state, target, side, *v);
            }
            y += 40;
        }
    }
    if (const auto* cut = std::get_if<Cut>(&target)) {
        if (view::btn(ui, ed, {x, y, x + 120, y + 28}, "Apply to all", "copy", "ed-anim-apply-all").clicked) {
            (void)animation_tab::apply_animation_to_all(state, cut->index);
        }
        y += 36;
    }
    return y - top;
}

}  // namespace kavro_editor::editor::details
