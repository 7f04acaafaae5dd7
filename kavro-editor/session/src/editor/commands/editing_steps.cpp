// The editing steps' commands: undo and redo, cutting and grouping, nudging, arranging, gaps and transitions.
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"

#include "editor/commands/editing_rows.h"

namespace kavro_editor::editor::commands {
namespace {

using detail::act;
using detail::always;
using detail::label_of;
using kavro_core::edits::layers::ArrangeStep;

// Any tail but the three named ones, an empty one included, means the back: "arrange:front" brings
// to the front, "arrange:back" sends to the back.
ArrangeStep arrange_step(std::string_view tail) {
    return tail == "forward"    ? ArrangeStep::BringForward
           : tail == "backward" ? ArrangeStep::SendBackward
           : tail == "front"    ? ArrangeStep::BringToFront
                                : ArrangeStep::SendToBack;
}

// A step of the history moved, or the sentence of a history with none to move: whoever runs undo or redo (keys,
// menus, the palette, outside tools) learns from the history itself whether anything was undone.
Result moved_or(const std::optional<std::string>& moved, std::string_view none) {
    if (!moved) {
        return tl::make_unexpected(CommandError{std::string(none)});
    }
    // The text held in `moved` is not passed on; a moved step answers with a plain Done.
    return Done{};
}

void add_history_and_cuts(Table& t) {
    // Built without `act`, because here the history's answer makes the result, not a bool and the
    // messages. The row is enabled while the undo list has a step, so it greys out at the start of
    // the history.
    t.add({"undo", label_of("undo"), [](const Session& s) { return !s.editing.history.undo_steps().empty(); },
           SessionRun([](Session& s, const Args&) { return moved_or(s.undo(), NOTHING_TO_UNDO); })});
    t.add({"redo", label_of("redo"), [](const Session& s) { return !s.editing.history.redo_steps().empty(); },
           SessionRun([](Session& s, const Args&) { return moved_or(s.redo(), NOTHING_TO_REDO); })});
    act(
        t, "split", [](Session& s, const Args&) { return s.split_at_playhead(); },
        [](const Session& s) { return s.can_split(); });
    act(t, "splitAll", [](Session& s, const Args&) { return s.split_all(); });
    act(
        t, "deleteLeft", [](Session& s, const Args&) { return s.delete_side(Side::Left); },
        [](const Session& s) { return s.can_delete_side(Side::Left); });
    act(
        t, "deleteRight", [](Session& s, const Args&) { return s.delete_side(Side::Right); },
        [](const Session& s) { return s.can_delete_side(Side::Right); });
    act(
        t, "delete",
        [](Session& s, const Args&) {
            // With the media bin in use its picked items are what goes.
            if (s.bin.focused && !s.bin.picked.empty()) {
                // Returns before the timeline's selection is looked at, so one press does not
                // delete from both places.
                return s.bin_remove_picked();
            }
            // Also reached when the bin has the focus but nothing in it is picked.
            return s.delete_selection();
        },
        [](const Session& s) { return !s.editing.pick.is_empty() || (s.bin.focused && !s.bin.picked.empty()); });
    // Goes straight to the timeline's selection: unlike "delete" it does not ask the bin, and it
    // has no enabled test.
    act(
        t, "deleteMarker", [](Session& s, const Args&) { return s.delete_selection(); }, {}, "Delete");
    act(t, "duplicate", [](Session& s, const Args&) { return s.duplicate_selection(); });
    act(t, "toggleOff", [](Session& s, const Args&) { return s.toggle_off(); });
    act(t, "group", [](Session& s, const Args&) { return s.group_selected(); });
    act(t, "ungroup", [](Session& s, const Args&) { return s.ungroup_selected(); });
}

// Moving, slipping and turning up the picked clips by small steps.
void add_nudging(Table& t) {
    act(t, "swapLeft", [](Session& s, const Args&) { return s.swap_picked(-1); });
    act(t, "swapRight", [](Session& s, const Args&) { return s.swap_picked(1); });
    // The same step as "swapLeft", under a label of its own; the pair must keep the same sign, -1
    // for left.
    act(
        t, "moveLeft", [](Session& s, const Args&) { return s.swap_picked(-1); }, {}, "Move left");
    act(
        t, "moveRight", [](Session& s, const Args&) { return s.swap_picked(1); }, {}, "Move right");
    // The sign is the direction and the More rows go five times as far: "slipRight" passes 1.0,
    // "slipRightMore" 5.0. The numbers are all doubles because the list needs one pair type; a
    // plain 5 among them would not compile.
    for (const auto& [id, frames] : {std::pair{"slipLeft", -1.0}, std::pair{"slipRight", 1.0},
                                     std::pair{"slipLeftMore", -5.0}, std::pair{"slipRightMore", 5.0}}) {
        act(t, id, [frames](Session& s, const Args&) { return s.slip_picked(frames); });
    }
    act(t, "volumeUp", [](Session& s, const Args&) { return s.nudge_volume(0.1); });
    act(t, "volumeDown", [](Session& s, const Args&) { return s.nudge_volume(-0.1); });
}

// The layer order, alignment, mirroring and rotation of the picked items.
void add_arranging(Table& t) {
    // Each row captures its own `step`, so these four need no tail; the "arrange" row below reads
    // the same choice from its tail.
    for (const auto& [id, step] :
         {std::pair{"bringForward", ArrangeStep::BringForward}, std::pair{"sendBackward", ArrangeStep::SendBackward},
          std::pair{"bringToFront", ArrangeStep::BringToFront}, std::pair{"sendToBack", ArrangeStep::SendToBack}}) {
        always(t, id, [step](Session& s, const Args&) { s.arrange(step); });
    }
    always(
        t, "arrange", [](Session& s, const Args& a) { s.arrange(arrange_step(a.tail)); }, "Arrange");
    act(
        t, "align",
        [](Session& s, const Args& a) {
            const auto n = whole_arg(a.tail);
            // The bound is tested before the cast, since a static_cast would turn 9 into an
            // AlignHow without complaint. "align:7" is the highest that gets through; 8 and above
            // answer false.
            return n && *n < 8 && s.align_selected(static_cast<menu_actions::AlignHow>(*n));
        },
        {}, "Align");
    act(
        t, "mirrorH", [](Session& s, const Args&) { return s.mirror_picked(); }, {}, "Mirror");
    act(
        t, "rotate", [](Session& s, const Args&) { return s.rotate_picked(); }, {}, "Rotate");
}

// Closing gaps and the transitions at a cut, by the cut's number.
void add_gaps_and_transitions(Table& t) {
    // Both ids share one body and take the cut's number from the tail, so a change here reaches
    // both.
    for (const std::string_view id : {"closeGap", "closeGapAt"}) {
        act(
            t, id,
            [](Session& s, const Args& a) {
                const auto n = whole_arg(a.tail);
                // `n` tests whether a number was read, not its value: "closeGap:0" does call
                // `close_gap_at(0)`. The transition rows below follow the same rule.
                return n && s.close_gap_at(*n);
            },
            {}, "Close gap");
    }
    act(
        t, "closeAllGaps", [](Session& s, const Args&) { return s.close_every_gap(); }, {}, "Close all gaps");
    act(
        t, "removeTransition",
        [](Session& s, const Args& a) {
            const auto n = whole_arg(a.tail);
            return n && s.remove_transition(*n);
        },
        {}, "Remove transition");
    act(
        t, "addTransition",
        [](Session& s, const Args& a) {
            const auto n = whole_arg(a.tail);
            return n && s.add_default_transition(*n);
        },
        {}, "Add a transition");
    act(
        t, "applyTransition",
        [](Session& s, const Args& a) {
            // "<cut point>:<transition id>", as a transition tile puts it on.
            const auto colon = a.tail.find(':');
            // "4:fade" gives cut point 4 and the id "fade"; only the first colon splits, so an id
            // may hold colons itself. Without a colon `n` is empty and the next line stops early,
            // which matters because npos + 1 wraps to 0 and would pass the whole tail as the id.
            const auto n = colon == std::string_view::npos ? std::nullopt : whole_arg(a.tail.substr(0, colon));
            return n && s.apply_transition_tile(*n, a.tail.substr(colon + 1));
        },
        {}, "Put a transition on");
    act(
        t, "applyAll",
        [](Session& s, const Args& a) {
            // A number is needed even though the transition goes everywhere; without one nothing
            // is applied and the step answers false.
            const auto n = whole_arg(a.tail);
            return n && s.apply_transition_everywhere(*n);
        },
        {}, "Apply to all");
    act(
        t, "applyLines",
        [](Session& s, const Args& a) {
            const auto n = whole_arg(a.tail);
            return n && s.apply_transition_at_line_starts(*n);
        },
        {}, "Apply between lines");
}

}  // namespace

namespace detail {

void add_editing_steps(Table& t) {
    add_history_and_cuts(t);
    add_nudging(t);
    add_arranging(t);
    add_gaps_and_transitions(t);
    // The picked clip's rows reach the table through this call. `add_editing` does not add them
    // itself, so without this line the speed, opacity, box and volume commands would be missing.
    add_clip_steps(t);
}

}  // namespace detail

}  // namespace kavro_editor::editor::commands
