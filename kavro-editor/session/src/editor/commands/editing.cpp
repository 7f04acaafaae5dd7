// The session's editing commands, one row each: what the keys, the menus and outside callers run on the open
// project. Commands that need the screen (play, panels, windows) are added by the screen.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include <limits>
#include <utility>

#include "kavro_core/looks.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/beat_marks.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_editor/editor/speed_tab.h"

#include "editor/commands/editing_rows.h"

namespace kavro_editor::editor::commands {
namespace detail {

// The key table wins even when a fallback is given. An id that is in neither place gets an empty
// label, since the default fallback is empty.
std::string label_of(std::string_view id, std::string_view fallback) {
    const keymap::Def* def = keymap::def(id);
    return std::string(def != nullptr ? def->label : fallback);
}

void act(Table& table, std::string_view id, Step step, std::function<bool(const Session&)> enabled,
         std::string_view fallback) {
    // The label is looked up once, when the row is added, and the run below keeps its own copy. A
    // label that changes in the key table later would not reach this row.
    std::string label = label_of(id, fallback);
    table.add({std::string(id), label, std::move(enabled), [label, step = std::move(step)](Session& s, const Args& a) {
                   // The count has to be read before the step runs: it is what lets `checked` tell
                   // the messages this step added from those that were already there.
                   const std::size_t before = s.messages.size();
                   const bool worked = step(s, a);
                   return checked(s, before, label, worked);
               }});
}

void always(Table& table, std::string_view id, std::function<void(Session&, const Args&)> step,
            std::string_view fallback) {
    // Builds on `act` with a step that answers true whatever happened inside, so a press that
    // found nothing to change still counts as worked. These rows get no enabled test; a command
    // that can fail and should report it belongs in `act`.
    act(
        table, id,
        [step = std::move(step)](Session& s, const Args& a) {
            step(s, a);
            return true;
        },
        {}, fallback);
}

}  // namespace detail

namespace {

using detail::act;
using detail::always;
using detail::label_of;

/// A row that flips one of the editing switches: it answers where the switch now stands ("Linkage is off."), so a
/// caller that sees no step knows what the press did. `flip` flips it (or leaves it, where the project takes no such
/// switch) and gives its state.
void switch_row(Table& t, std::string_view id, std::string_view name, std::function<bool(Session&)> flip) {
    t.add({std::string(id),
           label_of(id),
           {},
           [name = std::string(name), flip = std::move(flip)](Session& s, const Args&) -> Result {
               // The last message is quoted only if the list grew during the flip, so an older
               // message is not repeated as if this press had caused it. With nothing new the
               // answer is "Snapping is on."; with a new message M it is "Snapping is on. M".
               const std::size_t before = s.messages.size();
               const bool on = flip(s);
               // What the switch changed in the video, when it did, follows.
               const std::string changed = s.messages.size() > before ? " " + s.messages.back() : std::string();
               return Done{std::nullopt, fmt::format("{} is {}.{}", name, on ? "on" : "off", changed)};
           }});
}

void add_clipboard(Table& t) {
    // Added without `act`, because a step there gives back a bool and this row has to put the
    // clipboard text into the result.
    t.add({"copy", label_of("copy"), {}, [](Session& s, const Args&) -> Result {
               const std::size_t before = s.messages.size();
               const bool worked = s.copy_selection();
               Result r = checked(s, before, label_of("copy"), worked);
               // Both tests are needed: a failed result has no Done to write into, and the
               // session's clipboard may be empty.
               if (r && s.editing.clipboard) {
                   r->clipboard = s.editing.clipboard->copied_text();
               }
               return r;
           }});
    t.add({"cut", label_of("cut"), {}, [](Session& s, const Args&) -> Result {
               const std::size_t before = s.messages.size();
               // The copy is taken while the selection still stands, before the cut changes it.
               // Its text is handed over only if the cut worked, so a failed cut does not put
               // anything in the result's clipboard.
               const auto copied = s.selection_copy();
               const bool worked = s.cut_selection();
               Result r = checked(s, before, label_of("cut"), worked);
               if (r && copied) {
                   r->clipboard = copied->copied_text();
               }
               return r;
           }});
    act(t, "paste", [](Session& s, const Args&) { return s.paste_selection(Look::Whole); });
    act(t, "pasteLook", [](Session& s, const Args&) { return s.paste_selection(Look::Only); });
    act(t, "pasteInsert", [](Session& s, const Args&) { return s.paste_insert(); });
    // Runs the same step as "pasteInsert" under an id and label of its own; the place is not read
    // from the arguments.
    act(
        t, "pasteIntoGap", [](Session& s, const Args&) { return s.paste_insert(); }, {}, "Paste into the gap");
    act(t, "copyAttrs", [](Session& s, const Args&) { return s.copy_attributes(); });
    act(t, "pasteAttrs", [](Session& s, const Args&) { return s.open_paste_attributes(); });
    act(
        t, "reset", [](Session& s, const Args&) { return s.reset_selection(); }, {}, "Reset");
    // The same step as "reset" with another label, so a change to what resetting does reaches both
    // rows.
    act(
        t, "resetLooks", [](Session& s, const Args&) { return s.reset_selection(); }, {}, "Reset looks");
}

void add_moving_the_playhead(Table& t) {
    // `count` is captured by value, so each row keeps its own direction after the loop has ended:
    // -1 for back, 1 for forward.
    for (const auto& [id, count] : {std::pair{"frameBack", -1}, std::pair{"frameForward", 1}}) {
        always(t, id, [count](Session& s, const Args&) { s.step_frames(count); });
    }
    always(t, "firstFrame", [](Session& s, const Args&) { s.seek(0); });
    always(t, "lastFrame", [](Session& s, const Args&) { s.seek(s.length()); });
    act(t, "prevCutPoint", [](Session& s, const Args&) { return s.jump_cut_point(-1); });
    act(t, "nextCutPoint", [](Session& s, const Args&) { return s.jump_cut_point(1); });
    act(t, "prevCut", [](Session& s, const Args&) { return s.step_cut(-1); });
    act(t, "nextCut", [](Session& s, const Args&) { return s.step_cut(1); });
    // "goToCut:3" picks the fourth cut: the chat's weak-cut cards open the editor on the cut they name.
    act(
        t, "goToCut",
        [](Session& s, const Args& a) {
            const auto index = whole_arg(a.tail);
            // This asks whether a number was read, not whether it is zero: "goToCut:0" passes and
            // picks the first cut, while an empty tail gets the sentence below.
            if (!index) {
                s.say("Say which cut to go to.");
                return false;
            }
            return s.go_to_cut(*index);
        },
        {}, "Go to cut");
    act(
        t, "pickWeakCuts", [](Session& s, const Args&) { return s.pick_weak_cuts(); }, {}, "Select the weak cuts");
}

// Undo and redo, cutting, deleting and grouping.
void add_selecting(Table& t) {
    always(t, "selectTool", [](Session& s, const Args&) { s.editing.tool = edit::Tool::Select; });
    always(t, "bladeTool", [](Session& s, const Args&) { s.editing.tool = edit::Tool::Blade; });
    always(t, "handTool", [](Session& s, const Args&) { s.editing.tool = edit::Tool::Hand; });
    act(t, "selectLeft", [](Session& s, const Args&) { return s.select_side(Side::Left); });
    act(t, "selectRight", [](Session& s, const Args&) { return s.select_side(Side::Right); });
    always(t, "selectAll", [](Session& s, const Args&) {
        // While the media bin has the focus, this picks the bin's items and leaves the timeline's
        // pick as it was.
        if (s.bin.focused) {
            s.bin_pick_all();
        } else {
            s.select_all();
        }
    });
    // Assigning a fresh Pick drops every kind of pick together: cuts, music clip and caption row.
    // Clearing the fields one by one would miss any that is added later.
    always(t, "deselect", [](Session& s, const Args&) { s.editing.pick = Pick{}; });
    act(t, "selectByClip", [](Session& s, const Args&) { return s.select_by_clip(); });
    switch_row(t, "snapping", "Snapping", [](Session& s) {
        s.editing.snapping = !s.editing.snapping;
        return s.editing.snapping;
    });
    // The state is read after the toggle, because the session decides where the magnet ends up. A
    // message added by the toggle is appended to the answer by `switch_row`.
    switch_row(t, "magnet", "The main-track magnet", [](Session& s) {
        s.toggle_magnet();
        return s.editing.magnet;
    });
    switch_row(t, "linkage", "Linkage", [](Session& s) {
        // When this test fails the press changes nothing and the answer gives the state as it
        // stands, so a caller can get "Linkage is on." twice in a row.
        if (kavro_core::model::is_own(s.doc.project)) {
            s.editing.linkage = !s.editing.linkage;
        }
        return s.editing.linkage;
    });
    act(t, "keyEverything", [](Session& s, const Args&) {
        // The target is tested first, so `key_everything` is not called without one and the step
        // answers false.
        const auto target = s.selected_key_target();
        return target && s.key_everything(*target);
    });
}

void add_markers(Table& t) {
    // The result is dropped on purpose: this row counts as done whatever the session answers. The
    // flag is the difference between this row and "markerColour".
    always(t, "addMarker", [](Session& s, const Args&) { (void)s.add_marker_at_playhead(false); });
    always(t, "markerColour", [](Session& s, const Args&) { (void)s.add_marker_at_playhead(true); });
    act(t, "nextMarker", [](Session& s, const Args&) { return s.go_to_marker(1); });
    act(t, "prevMarker", [](Session& s, const Args&) { return s.go_to_marker(-1); });
    // A clip previewed from the media bin takes the marks; otherwise they go on the timeline.
    always(t, "setIn", [](Session& s, const Args&) {
        // The bin is asked first, and its false is what lets the timeline take the mark. Calling
        // both without the test could set two marks with one press.
        if (!s.set_bin_point(Point::In, std::chrono::steady_clock::now())) {
            s.set_point(Point::In);
        }
    });
    always(t, "setOut", [](Session& s, const Args&) {
        if (!s.set_bin_point(Point::Out, std::chrono::steady_clock::now())) {
            s.set_point(Point::Out);
        }
    });
    always(t, "goIn", [](Session& s, const Args&) { s.go_to_point(Point::In); });
    always(t, "goOut", [](Session& s, const Args&) { s.go_to_point(Point::Out); });
    // Clears the session's own two marks; nothing is asked of the media bin here, unlike in
    // "setIn" and "setOut".
    always(t, "clearInOut", [](Session& s, const Args&) {
        s.mark_in.reset();
        s.mark_out.reset();
    });
    act(
        t, "deleteMarkersIn",
        [](Session& s, const Args& a) {
            // The tail is "from:to", and whatever follows a second colon is ignored: "2.5:7:x"
            // gives 2.5 and 7. Without a second colon `find` gives npos and `substr` takes all
            // that is left. If either number cannot be read, no markers are deleted.
            const auto colon = a.tail.find(':');
            if (colon == std::string_view::npos) {
                return false;
            }
            const std::string_view b = a.tail.substr(colon + 1);
            const auto from = seconds_arg(a.tail.substr(0, colon));
            const auto to = seconds_arg(b.substr(0, b.find(':')));
            return from && to && s.delete_markers_in(*from, *to);
        },
        {}, "Delete markers");
    act(
        t, "deleteAllMarkers",
        [](Session& s, const Args&) {
            // An endless range takes in every finite time, so deleting all the markers uses the
            // same path as deleting a stretch of them.
            const double inf = std::numeric_limits<double>::infinity();
            return s.delete_markers_in(-inf, inf);
        },
        {}, "Delete all markers");
}

// The rows only the context menus have: what they act on comes from the menu's target.
void add_menu_only(Table& t) {
    using Kind = menus::MenuTarget::Kind;
    always(
        t, "removeTransitions",
        [](Session& s, const Args&) {
            // The picked indexes are copied into the edit, which works on the snapshot and not on
            // the pick. The label counts the picked cuts, with or without a transition: five
            // picked, two of them with one, reads "5 cuts".
            const auto cuts = s.editing.pick.cuts();
            s.edit({.label = fmt::format("Removed the transitions of {} cuts", cuts.size())}, [cuts](Snapshot snap) {
                for (const std::uint64_t i : cuts) {
                    // The bound comes first, so an index past the end is skipped and not read.
                    // `edit` is asked for a writable item only where there is a transition to
                    // remove; the rest are just read.
                    if (i < snap.items.size() && kavro_core::model::has_transition(snap.items[i])) {
                        kavro_core::model::remove_transition(snap.items.edit(i));
                    }
                }
                return snap;
            });
        },
        "Remove their transitions");
    always(
        t, "removeAllTransitions",
        [](Session& s, const Args&) {
            // The message follows only when `edit` answers true, so a refused edit is not
            // announced as done.
            if (s.edit({.label = "Removed all transitions"}, [](Snapshot snap) {
                    for (std::size_t i = 0; i < snap.items.size(); ++i) {
                        if (kavro_core::model::has_transition(snap.items[i])) {
                            kavro_core::model::remove_transition(snap.items.edit(i));
                        }
                    }
                    return snap;
                })) {
                s.say("Removed all transitions");
            }
        },
        "Remove every transition");
    always(
        t, "clearBeats",
        [](Session& s, const Args& a) {
            // `target` may be null, so it is tested before its kind is read. Run without a music
            // clip as target, the row does nothing and still counts as done.
            if (a.target != nullptr && a.target->kind == Kind::Music) {
                (void)beat_marks::clear_beats(s, a.target->id);
            }
        },
        "Clear beats");
    // A music clip's menu row, else the picked music clip.
    const auto music_of = [](const Session& s, const Args& a) -> std::optional<std::string> {
        // The menu's clip comes before the picked one, so a menu opened on another clip acts on
        // that clip. With no music target and no pick the answer is empty, and callers must test
        // it before use.
        if (a.target != nullptr && a.target->kind == Kind::Music) {
            return a.target->id;
        }
        return s.editing.pick.music;
    };
    // Added without `act` so that the panel's own result goes back unchanged, and a missing clip
    // is refused with a sentence that says what to do.
    t.add({"volumeKey", "Volume key at playhead", {}, [music_of](Session& s, const Args& a) -> Result {
               const auto id = music_of(s, a);
               return id ? sound_panels::add_music_volume_key(s, *id) : s.refuse("Pick a music clip first.");
           }});
    act(
        t, "attachAudio",
        [music_of](Session& s, const Args& a) {
            const auto id = music_of(s, a);
            return id && sound_panels::attach_separated(s, *id);
        },
        {}, "Attach audio to its clip");
    always(
        t, "editCaptions",
        [](Session& s, const Args& a) {
            if (a.target != nullptr && a.target->kind == Kind::Caption) {
                // The old pick is emptied first, so the caption row is all that stays picked. In
                // the other order the fresh Pick would wipe the row just set.
                s.editing.pick = Pick{};
                s.editing.pick.caption_row = a.target->index;
            }
        },
        "Edit captions");
}

// The project's media as a whole: copying linked files in runs as a job that `media_work` reports on.
void add_project_media(Table& t) {
    // Offered while no copy runs and at least one linked file is left. The stop row below needs a
    // running copy, so the two are not enabled at the same moment.
    t.add({"copyMediaIn", "Copy media into the project",
           [](const Session& s) { return !s.media_work.copying() && s.linked_count() > 0; },
           [](Session& s, const Args&) { return s.copy_linked_in(); }});
    t.add({"stopCopyMediaIn", "Stop copying media", [](const Session& s) { return s.media_work.copying(); },
           [](Session& s, const Args&) -> Result {
               // The job can end between the enabled test and the press, so the run asks again and
               // refuses when there is nothing left to stop.
               if (!s.media_work.copying()) {
                   return s.refuse("No media are being copied.");
               }
               s.media_work.cancel_copy_in();
               return Done{};
           }});
}

}  // namespace

// Fills the table in this order. The editing steps bring the picked clip's rows with them, so
// those are not added here a second time.
void add_editing(Table& table) {
    add_clipboard(table);
    add_moving_the_playhead(table);
    detail::add_editing_steps(table);
    add_selecting(table);
    add_markers(table);
    add_menu_only(table);
    add_project_media(table);
}

}  // namespace kavro_editor::editor::commands
