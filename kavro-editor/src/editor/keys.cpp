#include "kavro_editor/editor/keys.h"

#include <utility>

#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/menus.h"

namespace kavro_editor::editor::keys {
std::optional<std::string> run(EditorState& state, std::string_view action) {
    using kavro_core::edits::layers::ArrangeStep;
    if (action == "copy" || action == "cut") {
        if (action == "copy" ? state.copy_selection() : state.cut_selection()) {
            if (state.editing.clipboard) {
                return state.editing.clipboard->copied_text();
            }
        }
        return std::nullopt;
    }
    if (action == "paste" || action == "pasteLook") {
        state.paste_selection(action == "pasteLook" ? Look::Only : Look::Whole);
    } else if (action == "pasteInsert") {
        state.paste_insert();
    } else if (action == "duplicate") {
        state.duplicate_selection();
    } else if (action == "group") {
        state.group_selected();
    } else if (action == "ungroup") {
        state.ungroup_selected();
    } else if (action == "copyAttrs") {
        state.copy_attributes();
    } else if (action == "pasteAttrs") {
        state.open_paste_attributes();
    } else if (action == "toggleOff") {
        state.toggle_off();
    } else if (action == "swapLeft" || action == "swapRight") {
        state.swap_picked(action == "swapLeft" ? -1 : 1);
    } else if (action == "slipLeft" || action == "slipRight" || action == "slipLeftMore" || action == "slipRightMore") {
        const double frames = action.ends_with("More") ? 5 : 1;
        state.slip_picked(action.starts_with("slipLeft") ? -frames : frames);
    } else if (action == "volumeUp" || action == "volumeDown") {
        state.nudge_volume(action == "volumeUp" ? 0.1 : -0.1);
    } else if (action == "bringForward") {
        state.arrange(ArrangeStep::BringForward);
    } else if (action == "sendBackward") {
        state.arrange(ArrangeStep::SendBackward);
    } else if (action == "bringToFront") {
        state.arrange(ArrangeStep::BringToFront);
    } else if (action == "sendToBack") {
        state.arrange(ArrangeStep::SendToBack);
    } else if (action == "undo") {
        (void)state.undo();
    } else if (action == "redo") {
        (void)state.redo();
    } else if (action == "split") {
        state.split_at_playhead();
    } else if (action == "splitAll") {
        state.split_all();
    } else if (action == "deleteLeft") {
        state.delete_side(Side::Left);
    } else if (action == "deleteRight") {
        state.delete_side(Side::Right);
    } else if (action == "delete") {
        state.delete_selection();
    } else if (action == "selectLeft") {
        state.select_side(Side::Left);
    } else if (action == "selectRight") {
        state.select_side(Side::Right);
    } else if (action == "selectAll") {
        state.select_all();
    } else if (action == "deselect") {
        state.editing.pick = Pick{};
    } else if (action == "selectByClip") {
        state.select_by_clip();
    } else if (action == "magnet") {
        state.toggle_magnet();
    } else if (action == "addMarker" || action == "markerColour") {
        (void)state.add_marker_at_playhead(action == "markerColour");
    } else if (action == "nextMarker" || action == "prevMarker") {
        state.go_to_marker(action == "nextMarker" ? 1 : -1);
    } else if (action == "nextCutPoint" || action == "prevCutPoint") {
        state.jump_cut_point(action == "nextCutPoint" ? 1 : -1);
    } else if (action == "nextCut" || action == "prevCut") {
        state.step_cut(action == "nextCut" ? 1 : -1);
    } else if (action == "setIn" || action == "setOut") {
        state.set_point(action == "setOut" ? Point::Out : Point::In);
    } else if (action == "goIn" || action == "goOut") {
        state.go_to_point(action == "goOut" ? Point::Out : Point::In);
    } else if (action == "clearInOut") {
        state.mark_in.reset();
        state.mark_out.reset();
    } else if (action == "contextMenu") {
        // The menu opens at the top left of the timeline's lanes (the window's corner before the timeline is
        // drawn); the key press itself is no press that could close it.
        const auto at = state.timeline_view.last ? std::pair{state.timeline_view.last->lanes.min_x + 24,
                                                             state.timeline_view.last->lanes.min_y + 24}
                                                 : std::pair{24.0f, 24.0f};
        menus::open_for_pick(state, at.first, at.second, 0);
    } else if (action == "selectTool") {
        state.editing.tool = edit::Tool::Select;
    } else if (action == "bladeTool") {
        state.editing.tool = edit::Tool::Blade;
    } else if (action == "export") {
        state.pending_export = true;  // the editor screen opens the window, which needs the application
    }
    return std::nullopt;
}

std::optional<std::string> handle(EditorState& state, std::span<const std::string> pressed) {
    std::optional<std::string> copied;
    if (state.export_win && !state.export_win->background) {
        return copied;  // the export dialog is shown: its own keys only
    }
    const keymap::Keymap keys = keymap::current();
    for (const std::string& combo : pressed) {
        if (const auto action = keys.action_for(combo)) {
            if (auto text = run(state, *action)) {
                copied = std::move(text);
            }
        }
    }
    return copied;
}

}  // namespace kavro_editor::editor::keys
