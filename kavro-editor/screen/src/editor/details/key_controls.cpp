// Each frame the controls read the group's key state from the session and act through it on a click; they keep
// nothing of their own.
#include "kavro_editor/editor/details/key_controls.h"

#include <fmt/format.h>

#include <variant>

#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {

// Gives each group on each target its own widget ids. Cuts go by index with a "c" before it, so
// cut 3 gives "group-c3" and can't collide with a layer whose id is 3, "group-3".
std::string key_suffix(const Target& target, std::string_view group) {
    if (const auto* cut = std::get_if<Cut>(&target)) {
        return fmt::format("{}-c{}", group, cut->index);
    }
    if (const auto* layer = std::get_if<Layer>(&target)) {
        return fmt::format("{}-{}", group, layer->id);
    }
    return fmt::format("{}-{}", group, std::get<Effect>(target).id);
}

// Draws the diamond and reports a click, leaving the change to the caller. State 2 is a filled
// diamond, 1 a hollow one in the accent colour, 0 a hollow grey one; when `on` is false even state
// 2 is drawn hollow.
bool key_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view suffix,
                std::string_view label, const keyframes::GroupState& st) {
    // A control that is off still senses hovering, so its tooltip can tell why.
    const auto hit = widgets::hit(ui, rect, ui.id_of("ed-key-btn", suffix), fmt::format("Keyframe: {}", label),
                                  st.on ? widgets::Sense::Click : widgets::Sense::Hover);
    const float cx = rect.center_x();
    const float cy = rect.center_y();
    if (st.state == 2 && st.on) {
        inspector::diamond(ui, cx, cy, 5, ed.accent, true, 0);
    } else if (st.state >= 1) {
        inspector::diamond(ui, cx, cy, 5, ed.accent, false, 1.4f);
    } else {
        inspector::diamond(ui, cx, cy, 5,
                           !st.on        ? ed.text_disabled
                           : hit.hovered ? ed.text_strong
                                         : ed.text_muted,
                           false, 1.2f);
    }
    if (hit.hovered) {
        ui::tooltip(ui, !st.on ? keyframes::OFF_RECORD : st.state == 2 ? "Delete keyframe" : "Add keyframe");
    }
    return hit.clicked && st.on;
}

// Splits the rectangle into thirds: previous key, diamond, next key. The state is read once at the
// start, so a click shows its effect on a later frame.
void key_controls(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Target& target,
                  std::string_view group, std::string_view label) {
    const keyframes::GroupState st = session.key_group_state(target, group);
    const std::string suffix = key_suffix(target, group);
    const float w = rect.width() / 3;
    const ui::Rect prev{rect.min_x, rect.min_y, rect.min_x + w, rect.max_y};
    const ui::Rect mid{rect.min_x + w, rect.min_y, rect.min_x + 2 * w, rect.max_y};
    // Ends at max_x and not at three widths, so rounding leaves no strip at the edge that takes no
    // clicks.
    const ui::Rect next{rect.min_x + 2 * w, rect.min_y, rect.max_x, rect.max_y};

    // The whole third takes the click, though the icon covers only 12 by 12 at its centre.
    auto arrow = [&](const ui::Rect& r, std::string_view part, std::string_view words, std::string_view icon,
                     int direction) {
        const auto hit =
            widgets::hit(ui, r, ui.id_of(part, suffix), fmt::format("{}: {}", words, label), widgets::Sense::Click);
        const float s = 6;
        icons::paint(ui, {r.center_x() - s, r.center_y() - s, r.center_x() + s, r.center_y() + s}, icon,
                     hit.hovered ? ed.text_strong : ed.text_muted, 12);
        if (hit.clicked) {
            session.go_to_key(target, group, direction);
        }
    };
    // Without any key there is nowhere to go, so the arrows are neither drawn nor clickable; the
    // diamond keeps its place in the middle.
    if (st.times > 0) {
        arrow(prev, "ed-key-prev", "Last keyframe", "chevron-left", -1);
        arrow(next, "ed-key-next", "Next keyframe", "chevron-right", 1);
    }

    // key_button returns true only when the group is on, so no further check is needed before
    // toggling.
    if (key_button(ui, ed, mid, suffix, label, st)) {
        session.toggle_key_group(target, group);
    }
}

}  // namespace kavro_editor::editor::details
