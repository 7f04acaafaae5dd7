// Running the row chosen in the context menu: the id's head names the operation, its tail carries the arguments
// ("closeGap:3", "deleteMarkersIn:0.5:3"). Every change is one undo step of the operation it calls.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "editor/menus/facts.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/menus.h"

namespace kavro_editor::editor::menus {
namespace {

using Kind = MenuTarget::Kind;
using kavro_core::edits::layers::ArrangeStep;

// Reads an argument as a whole number and accepts it only when the parse uses up the entire text:
// "3" gives 3, while "", "3x", "-1" and a number too big for 64 bits give nothing. Callers take
// nothing as "do not run the operation", so a malformed id never falls back to index 0.
std::optional<std::uint64_t> whole(std::string_view text) {
    std::uint64_t n = 0;
    const auto done = std::from_chars(text.data(), text.data() + text.size(), n);
    if (done.ec != std::errc{} || done.ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return n;
}

// The same all-or-nothing reading for a time. from_chars ignores the system's locale, so the
// decimal mark is a point on every machine: "0.5" reads as 0.5 and "0,5" is refused.
std::optional<double> seconds(std::string_view text) {
    double v = 0;
    const auto done = std::from_chars(text.data(), text.data() + text.size(), v);
    if (done.ec != std::errc{} || done.ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return v;
}

// A cut is named by its index and a layer by its id. The other kinds of target have no clip to
// give, and reveal and run then leave the state as it was.
std::optional<details::Target> clip_of(const MenuTarget& target) {
    if (target.kind == Kind::Cut) {
        return details::Cut{target.index};
    }
    if (target.kind == Kind::Layer) {
        return details::Layer{target.id};
    }
    return std::nullopt;
}

// The picked cuts are copied out before the edit and captured by value, so the change works on
// that list and not on the live selection. One edit covers them together, which makes a single
// undo step.
void remove_picked_transitions(EditorState& state) {
    const auto cuts = state.editing.pick.cuts();
    state.edit(fmt::format("Removed the transitions of {} cuts", cuts.size()), [cuts](Snapshot s) {
        for (const std::uint64_t i : cuts) {
            // An index past the end of the list is skipped. The test for a transition comes before
            // edit(i), because the list is copied on change: a cut without a transition is not
            // opened for writing.
            if (i < s.items.size() && kavro_core::model::has_transition(s.items[i])) {
                kavro_core::model::remove_transition(s.items.edit(i));
            }
        }
        return s;
    });
}

void remove_every_transition(EditorState& state) {
    if (state.edit("Removed all transitions", [](Snapshot s) {
            for (std::size_t i = 0; i < s.items.size(); ++i) {
                if (kavro_core::model::has_transition(s.items[i])) {
                    kavro_core::model::remove_transition(s.items.edit(i));
                }
            }
            return s;
        })) {
        // The message is said only when edit returns true.
        state.say("Removed all transitions");
    }
}

// The id is captured by value, and the loop goes on after a match, so each music clip carrying
// that id is cleared. Both beat fields are reset in the same step, and one undo brings both back.
void clear_beats(EditorState& state, const std::string& id) {
    state.edit("Cleared beats", [id](Snapshot s) {
        for (std::size_t i = 0; i < s.music.size(); ++i) {
            if (s.music[i].id == id) {
                auto& clip = s.music.edit(i);
                clip.beats.reset();
                clip.beat_every.reset();
            }
        }
        return s;
    });
}

// Plays the project around a cut, from a second before it.
void play_around(EditorState& state, std::uint64_t index) {
    const auto& cuts = state.doc.project.items;
    if (index >= cuts.size()) {
        return;
    }
    state.stop();
    // Clamped so that a cut near the beginning plays from zero: a start of 5 seeks to 4, a start
    // of 0.4 seeks to 0 and not to -0.6.
    state.seek(std::max(cuts[index].start - 1, 0.0));
    state.play();
}

// Opens nothing itself: it leaves the path in reveal_request. With no file for the target, a
// request already there stays untouched.
void reveal(EditorState& state, const MenuTarget& target) {
    std::optional<std::filesystem::path> file;
    if (target.kind == Kind::Music) {
        file = state.own_music_file_of(target.id);
    } else if (const auto clip = clip_of(target)) {
        file = state.own_file_of(*clip);
    }
    if (file) {
        state.reveal_request = std::move(*file);
    }
}

// The rows of the editing commands every menu shares; false when the head is none of them.
bool run_editing(EditorState& state, std::string_view head, std::string_view tail) {
    // A head that matches returns true even when its argument cannot be read and nothing was done,
    // so run does not offer it to run_arranging as well. Where two heads share a branch, the
    // second comparison picks the variant.
    if (head == "cut") {
        state.cut_selection();
    } else if (head == "copy") {
        state.copy_selection();
    } else if (head == "paste" || head == "pasteLook") {
        state.paste_selection(head == "pasteLook" ? Look::Only : Look::Whole);
    } else if (head == "pasteInsert" || head == "pasteIntoGap") {
        state.paste_insert();
    } else if (head == "delete" || head == "deleteMarker") {
        // Neither the tail nor the menu's target is read here: what goes is whatever is selected
        // at this moment.
        state.delete_selection();
    } else if (head == "duplicate") {
        state.duplicate_selection();
    } else if (head == "split") {
        state.split_at_playhead();
    } else if (head == "deleteLeft" || head == "deleteRight") {
        state.delete_side(head == "deleteLeft" ? Side::Left : Side::Right);
    } else if (head == "moveLeft" || head == "moveRight") {
        state.swap_picked(head == "moveLeft" ? -1 : 1);
    } else if (head == "toggleOff") {
        state.toggle_off();
    } else if (head == "selectAll") {
        state.select_all();
    } else if (head == "selectByClip") {
        state.select_by_clip();
    } else if (head == "closeGap" || head == "closeGapAt") {
        // "closeGap:3" arrives as the tail "3" and closes the gap at 3. Without a readable number
        // the row does nothing.
        if (const auto n = whole(tail)) {
            state.close_gap_at(*n);
        }
    } else if (head == "closeAllGaps") {
        state.close_every_gap();
    } else if (head == "addMarker") {
        (void)state.add_marker_at_playhead(false);
    } else if (head == "setIn" || head == "setOut") {
        state.set_point(head == "setIn" ? Point::In : Point::Out);
    } else if (head == "clearInOut") {
        state.mark_in.reset();
        state.mark_out.reset();
    } else if (head == "arrange") {
        // "back" has no test of its own: the last branch takes it, and any other tail too.
        state.arrange(tail == "forward"    ? ArrangeStep::BringForward
                      : tail == "backward" ? ArrangeStep::SendBackward
                      : tail == "front"    ? ArrangeStep::BringToFront
                                           : ArrangeStep::SendToBack);
    } else {
        return false;
    }
    return true;
}

// Attributes, groups, arranging on the picture, markers, transitions and the view.
bool run_arranging(EditorState& state, const MenuTarget& target, std::string_view head, std::string_view tail) {
    if (head == "copyAttrs") {
        state.copy_attributes();
    } else if (head == "pasteAttrs") {
        state.open_paste_attributes();
    } else if (head == "reset" || head == "resetLooks") {
        state.reset_selection();
    } else if (head == "group") {
        state.group_selected();
    } else if (head == "ungroup") {
        state.ungroup_selected();
    } else if (head == "align") {
        // The bound is checked before the cast, so the enum receives only 0 to 7: "align:7" runs
        // and "align:8" does nothing.
        if (const auto n = whole(tail); n && *n < 8) {
            state.align_selected(static_cast<menu_actions::AlignHow>(*n));
        }
    } else if (head == "mirrorH") {
        state.mirror_picked();
    } else if (head == "rotate") {
        state.rotate_picked();
    } else if (head == "deleteMarkersIn") {
        // run has split the id at its first colon only, so "deleteMarkersIn:0.5:3" arrives here as
        // "0.5:3". This colon parts it into from = 0.5 and to = 3, and unless both read as numbers
        // no marker is deleted.
        const auto colon = tail.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view b = tail.substr(colon + 1);
            const auto from = seconds(tail.substr(0, colon));
            const auto to = seconds(b.substr(0, b.find(':')));
            if (from && to) {
                state.delete_markers_in(*from, *to);
            }
        }
    } else if (head == "deleteAllMarkers") {
        const double inf = std::numeric_limits<double>::infinity();
        state.delete_markers_in(-inf, inf);
    } else if (head == "removeTransition") {
        if (const auto n = whole(tail)) {
            state.remove_transition(*n);
        }
    } else if (head == "removeTransitions") {
        remove_picked_transitions(state);
    } else if (head == "removeAllTransitions") {
        remove_every_transition(state);
    } else if (head == "playAround") {
        if (const auto n = whole(tail)) {
            play_around(state, *n);
        }
    } else if (head == "clearBeats") {
        if (target.kind == Kind::Music) {
            clear_beats(state, target.id);
        }
    } else if (head == "revealFile" || head == "revealMusic") {
        reveal(state, target);
    } else if (head == "editCaptions") {
        if (target.kind == Kind::Caption) {
            // The selection is replaced by an empty one first, which leaves the caption row as the
            // only thing picked.
            state.editing.pick = Pick{};
            state.editing.pick.caption_row = target.index;
        }
    } else if (head == "zoomFit") {
        state.fit();
    } else if (head == "keyLanes") {
        state.key_lanes = !state.key_lanes;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Splits the id at its first colon and runs it. Replacing a clip and exporting the selection need
// something further from the user interface, so they come back as an ask, which serve turns into a
// request on the state. The other rows act here and return nothing.
std::optional<MenuAsk> run(EditorState& state, const MenuTarget& target, std::string_view id) {
    const auto colon = id.find(':');
    const std::string_view head = id.substr(0, colon);
    // The case without a colon needs its own branch: npos + 1 wraps round to 0, and substr(0)
    // would hand over the whole id as its own arguments.
    const std::string_view tail = colon == std::string_view::npos ? std::string_view() : id.substr(colon + 1);
    if (head == "replace") {
        if (const auto clip = clip_of(target)) {
            return Replace{*clip};
        }
        return std::nullopt;
    }
    if (head == "exportClips") {
        return ExportSelection{};
    }
    // run_arranging is tried only for a head that run_editing does not know. A head unknown to
    // both changes nothing.
    if (!run_editing(state, head, tail)) {
        (void)run_arranging(state, target, head, tail);
    }
    return std::nullopt;
}

std::optional<std::string> detail::export_why(const EditorState&) { return std::nullopt; }

// The counterpart of run for asks: it only sets a request on the state. An ask that is not a
// Replace is taken as the export of the selection.
void serve(EditorState& state, const MenuAsk& ask) {
    if (const auto* replace = std::get_if<Replace>(&ask)) {
        state.replace_request = replace->target;
    } else {
        state.export_selection_request = true;
    }
}

}  // namespace kavro_editor::editor::menus
