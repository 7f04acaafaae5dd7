// The session's editing commands, one row each: what the keys, the menus and outside callers run on the open
// project. Commands that need the screen (play, panels, windows) are added by the screen.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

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

namespace kavro_editor::editor::commands {
namespace {

using kavro_core::edits::layers::ArrangeStep;
using Step = std::function<bool(Session&, const Args&)>;

/// The ids whose command this build does not have yet: running one says so.
constexpr std::string_view NOT_BUILT[] = {"speedPanel", "curvePanel"};

/// The row's label: the key table's, else `fallback` (rows only the context menus have).
std::string label_of(std::string_view id, std::string_view fallback = {}) {
    const keymap::Def* def = keymap::def(id);
    return std::string(def != nullptr ? def->label : fallback);
}

/// Adds a row whose step answers whether it did its work (see `checked`).
void act(Table& table, std::string_view id, Step step, std::function<bool(const Session&)> enabled = {},
         std::string_view fallback = {}) {
    std::string label = label_of(id, fallback);
    table.add({std::string(id), label, std::move(enabled), [label, step = std::move(step)](Session& s, const Args& a) {
                   const std::size_t before = s.messages.size();
                   const bool worked = step(s, a);
                   return checked(s, before, label, worked);
               }});
}

/// Adds a row that always does its work.
void always(Table& table, std::string_view id, std::function<void(Session&, const Args&)> step,
            std::string_view fallback = {}) {
    act(
        table, id,
        [step = std::move(step)](Session& s, const Args& a) {
            step(s, a);
            return true;
        },
        {}, fallback);
}

/// One frame of the project: 1 / its frame rate (1/30 s without a usable one).
double frame_step(const Session& s) { return 1 / s.doc.frame_rate(); }

ArrangeStep arrange_step(std::string_view tail) {
    return tail == "forward"    ? ArrangeStep::BringForward
           : tail == "backward" ? ArrangeStep::SendBackward
           : tail == "front"    ? ArrangeStep::BringToFront
                                : ArrangeStep::SendToBack;
}

void add_clipboard(Table& t) {
    t.add({"copy", label_of("copy"), {}, [](Session& s, const Args&) -> Result {
               const std::size_t before = s.messages.size();
               const bool worked = s.copy_selection();
               Result r = checked(s, before, label_of("copy"), worked);
               if (r && s.editing.clipboard) {
                   r->clipboard = s.editing.clipboard->copied_text();
               }
               return r;
           }});
    t.add({"cut", label_of("cut"), {}, [](Session& s, const Args&) -> Result {
               const std::size_t before = s.messages.size();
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
    act(
        t, "pasteIntoGap", [](Session& s, const Args&) { return s.paste_insert(); }, {}, "Paste into the gap");
    act(t, "copyAttrs", [](Session& s, const Args&) { return s.copy_attributes(); });
    act(t, "pasteAttrs", [](Session& s, const Args&) { return s.open_paste_attributes(); });
    act(
        t, "reset", [](Session& s, const Args&) { return s.reset_selection(); }, {}, "Reset");
    act(
        t, "resetLooks", [](Session& s, const Args&) { return s.reset_selection(); }, {}, "Reset looks");
}

void add_moving_the_playhead(Table& t) {
    for (const auto& [id, sign] : {std::pair{"frameBack", -1}, std::pair{"frameForward", 1}}) {
        always(t, id, [sign](Session& s, const Args&) { s.seek(s.playhead + sign * frame_step(s)); });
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
void add_history_and_cuts(Table& t) {
    act(
        t, "undo", [](Session& s, const Args&) { return s.undo().has_value(); },
        [](const Session& s) { return !s.editing.history.undo_steps().empty(); });
    act(
        t, "redo", [](Session& s, const Args&) { return s.redo().has_value(); },
        [](const Session& s) { return !s.editing.history.redo_steps().empty(); });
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
                return s.bin_remove_picked();
            }
            return s.delete_selection();
        },
        [](const Session& s) { return !s.editing.pick.is_empty() || (s.bin.focused && !s.bin.picked.empty()); });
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
    act(
        t, "moveLeft", [](Session& s, const Args&) { return s.swap_picked(-1); }, {}, "Move left");
    act(
        t, "moveRight", [](Session& s, const Args&) { return s.swap_picked(1); }, {}, "Move right");
    for (const auto& [id, frames] : {std::pair{"slipLeft", -1.0}, std::pair{"slipRight", 1.0},
                                     std::pair{"slipLeftMore", -5.0}, std::pair{"slipRightMore", 5.0}}) {
        act(t, id, [frames](Session& s, const Args&) { return s.slip_picked(frames); });
    }
    act(t, "volumeUp", [](Session& s, const Args&) { return s.nudge_volume(0.1); });
    act(t, "volumeDown", [](Session& s, const Args&) { return s.nudge_volume(-0.1); });
}

// The layer order, alignment, mirroring and rotation of the picked items.
void add_arranging(Table& t) {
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
    for (const std::string_view id : {"closeGap", "closeGapAt"}) {
        act(
            t, id,
            [](Session& s, const Args& a) {
                const auto n = whole_arg(a.tail);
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
            const auto n = colon == std::string_view::npos ? std::nullopt : whole_arg(a.tail.substr(0, colon));
            return n && s.apply_transition_tile(*n, a.tail.substr(colon + 1));
        },
        {}, "Put a transition on");
    act(
        t, "applyAll",
        [](Session& s, const Args& a) {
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

// How the picked clip plays its footage, and the freeze frame at the playhead.
void add_clip_speed(Table& t) {
    act(t, "freeze", [](Session& s, const Args&) { return s.freezing.start(s); });
    act(
        t, "clipSpeed",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            const auto speed = seconds_arg(a.tail);
            return target && speed && speed_tab::set_clip_speed(s, *target, std::nullopt, *speed);
        },
        {}, "Clip speed");
    act(
        t, "clipCurve",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            return target &&
                   speed_tab::set_clip_curve(s, *target, a.tail.empty() ? std::nullopt : std::optional(a.tail));
        },
        {}, "Speed curve");
    act(
        t, "clipPitch",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            return target && (a.tail == "on" || a.tail == "off") &&
                   speed_tab::set_clip_pitch(s, *target, a.tail == "on");
        },
        {}, "Change audio pitch");
    act(
        t, "velocity",
        [](Session& s, const Args& a) {
            const auto& cut = s.editing.pick.cut;
            return cut && speed_tab::start_velocity(s, *cut, a.tail);
        },
        {}, "Velocity");
}

// The commands that say they are not in this build yet.
void add_not_built(Table& t) {
    for (const std::string_view id : NOT_BUILT) {
        const std::string label = label_of(id);
        act(t, id, [label](Session& s, const Args&) {
            s.say(not_built(label));
            return false;
        });
    }
}

// A merge key of its own for each write, so that two writes in a row stay two steps (callers fold what they want).
std::string own_key(const Session& s, std::string_view what) {
    return fmt::format("{}-{}", what, s.editing.history.undo_steps().size());
}

// The picked clip's opacity, transform box and sound volume, written at the playhead as its inspector writes them,
// and the picked music clip's volume.
void add_clip_values(Table& t) {
    act(
        t, "clipOpacity",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            const auto share = seconds_arg(a.tail);
            if (!target || !share) {
                return false;
            }
            const std::pair<std::string, double> values[] = {{"opacity", std::clamp(*share, 0.0, 1.0)}};
            return s.write_values(*target, values, "Opacity", own_key(s, "opacity"));
        },
        {}, "Opacity");
    act(
        t, "clipBox",
        [](Session& s, const Args& a) {
            // "x,y,scale,rotation": the middle's place as shares of the frame, 1 = the clip's own size, degrees.
            const auto target = speed_tab::speed_target(s);
            double parts[4] = {};
            std::size_t n = 0;
            std::string_view rest = a.tail;
            while (n < 4) {
                const auto comma = rest.find(',');
                const auto v = seconds_arg(rest.substr(0, comma));
                if (!v) {
                    return false;
                }
                parts[n++] = *v;
                if (comma == std::string_view::npos) {
                    break;
                }
                rest = rest.substr(comma + 1);
            }
            if (!target || n != 4) {
                return false;
            }
            kavro_core::looks::Transform box = s.box_now(*target).value_or(kavro_core::looks::Transform{});
            box.x = parts[0];
            box.y = parts[1];
            box.scale = std::clamp(parts[2], 0.05, 5.0);
            box.scale_y.reset();
            box.rotation = parts[3];
            return s.write_box(*target, box, "Transform", own_key(s, "box"));
        },
        {}, "Transform");
    act(
        t, "clipVolume",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            const auto db = seconds_arg(a.tail);
            if (!target || !db) {
                return false;
            }
            const std::pair<std::string, double> values[] = {{"volume", *db}};
            return s.write_values(*target, values, "Clip sound volume", own_key(s, "volume"));
        },
        {}, "Clip sound volume");
    act(
        t, "musicVolume",
        [](Session& s, const Args& a) {
            const auto db = seconds_arg(a.tail);
            if (!s.editing.pick.music || !db) {
                return false;
            }
            const double v = std::clamp(*db, -60.0, 20.0);
            return s.edit("Music volume", [id = *s.editing.pick.music, v](Snapshot snap) {
                for (std::size_t k = 0; k < snap.music.size(); ++k) {
                    if (snap.music[k].id == id) {
                        snap.music.edit(k).volume_db = v;
                    }
                }
                return snap;
            });
        },
        {}, "Music volume");
}

void add_editing_steps(Table& t) {
    add_history_and_cuts(t);
    add_nudging(t);
    add_arranging(t);
    add_gaps_and_transitions(t);
    add_clip_speed(t);
    add_clip_values(t);
    add_not_built(t);
}

void add_selecting(Table& t) {
    always(t, "selectTool", [](Session& s, const Args&) { s.editing.tool = edit::Tool::Select; });
    always(t, "bladeTool", [](Session& s, const Args&) { s.editing.tool = edit::Tool::Blade; });
    always(t, "handTool", [](Session& s, const Args&) { s.editing.tool = edit::Tool::Hand; });
    act(t, "selectLeft", [](Session& s, const Args&) { return s.select_side(Side::Left); });
    act(t, "selectRight", [](Session& s, const Args&) { return s.select_side(Side::Right); });
    always(t, "selectAll", [](Session& s, const Args&) {
        if (s.bin.focused) {
            s.bin_pick_all();
        } else {
            s.select_all();
        }
    });
    always(t, "deselect", [](Session& s, const Args&) { s.editing.pick = Pick{}; });
    act(t, "selectByClip", [](Session& s, const Args&) { return s.select_by_clip(); });
    always(t, "snapping", [](Session& s, const Args&) { s.editing.snapping = !s.editing.snapping; });
    always(t, "magnet", [](Session& s, const Args&) { s.toggle_magnet(); });
    always(t, "linkage", [](Session& s, const Args&) {
        if (kavro_core::model::is_own(s.doc.project)) {
            s.editing.linkage = !s.editing.linkage;
        }
    });
    act(t, "keyEverything", [](Session& s, const Args&) {
        const auto target = s.selected_key_target();
        return target && s.key_everything(*target);
    });
}

void add_markers(Table& t) {
    always(t, "addMarker", [](Session& s, const Args&) { (void)s.add_marker_at_playhead(false); });
    always(t, "markerColour", [](Session& s, const Args&) { (void)s.add_marker_at_playhead(true); });
    act(t, "nextMarker", [](Session& s, const Args&) { return s.go_to_marker(1); });
    act(t, "prevMarker", [](Session& s, const Args&) { return s.go_to_marker(-1); });
    // A clip previewed from the media bin takes the marks; otherwise they go on the timeline.
    always(t, "setIn", [](Session& s, const Args&) {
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
    always(t, "clearInOut", [](Session& s, const Args&) {
        s.mark_in.reset();
        s.mark_out.reset();
    });
    act(
        t, "deleteMarkersIn",
        [](Session& s, const Args& a) {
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
            const auto cuts = s.editing.pick.cuts();
            s.edit(fmt::format("Removed the transitions of {} cuts", cuts.size()), [cuts](Snapshot snap) {
                for (const std::uint64_t i : cuts) {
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
            if (s.edit("Removed all transitions", [](Snapshot snap) {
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
            if (a.target != nullptr && a.target->kind == Kind::Music) {
                (void)beat_marks::clear_beats(s, a.target->id);
            }
        },
        "Clear beats");
    // A music clip's menu row, else the picked music clip.
    const auto music_of = [](const Session& s, const Args& a) -> std::optional<std::string> {
        if (a.target != nullptr && a.target->kind == Kind::Music) {
            return a.target->id;
        }
        return s.editing.pick.music;
    };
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
                s.editing.pick = Pick{};
                s.editing.pick.caption_row = a.target->index;
            }
        },
        "Edit captions");
}

// The project's media as a whole: copying linked files in runs as a job that `media_work` reports on.
void add_project_media(Table& t) {
    t.add({"copyMediaIn", "Copy media into the project",
           [](const Session& s) { return !s.media_work.copying() && s.linked_count() > 0; },
           [](Session& s, const Args&) { return s.copy_linked_in(); }});
    t.add({"stopCopyMediaIn", "Stop copying media", [](const Session& s) { return s.media_work.copying(); },
           [](Session& s, const Args&) -> Result {
               if (!s.media_work.copying()) {
                   return s.refuse("No media are being copied.");
               }
               s.media_work.cancel_copy_in();
               return Done{};
           }});
}

}  // namespace

void add_editing(Table& table) {
    add_clipboard(table);
    add_moving_the_playhead(table);
    add_editing_steps(table);
    add_selecting(table);
    add_markers(table);
    add_menu_only(table);
    add_project_media(table);
}

}  // namespace kavro_editor::editor::commands
