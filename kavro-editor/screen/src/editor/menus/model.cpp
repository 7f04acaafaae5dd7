// Opening the context menu and the row builders its contents share.
#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/clip_sound.h"
#include "kavro_core/compound.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/bake.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_editor/editor/tool_job.h"

namespace kavro_editor::editor::menus {
namespace {

using HitKind = timeline::drag::Target::Kind;
using Kind = MenuTarget::Kind;

// Replaces whatever menu was open and starts with no submenu. `time` becomes the opening time that
// menu() compares later presses with.
void set_open(const Parts& parts, MenuTarget target, float x, float y, double time) {
    parts.open = OpenMenu{std::move(target), std::nullopt, {x, y}, time};
}

template <class T>
bool among(const std::vector<T>& list, const T& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// Opens the menu for what lies under the pointer and brings the pick in line with it, since
// several rows word their reasons from the pick. A hit inside a multiple pick keeps that pick and
// opens the menu for the group; a hit elsewhere replaces the pick. Empty space and the voice row
// leave the pick as it was.
void open_at(const Parts& parts, const std::optional<timeline::drag::Target>& hit, float x, float y, double time) {
    Pick& pick = parts.session.editing.pick;
    MenuTarget target;
    if (!hit) {
        target.kind = Kind::Empty;
    } else {
        switch (hit->kind) {
            case HitKind::Cut:
            case HitKind::CutEnd:
            case HitKind::CutStart: {
                const auto cuts = pick.cuts();
                // With cuts 2, 3 and 5 picked, a hit on 3 keeps them and opens the Cuts menu,
                // while a hit on 4 picks 4 alone and opens the Cut menu. A single picked cut takes
                // the second path too.
                if (cuts.size() >= 2 && among<std::uint64_t>(cuts, hit->index)) {
                    target.kind = Kind::Cuts;
                } else {
                    // Clearing the whole pick first drops a picked layer, marker or the like, so
                    // the cut is the one thing picked.
                    pick = Pick{};
                    pick.cut = hit->index;
                    target = {Kind::Cut, hit->index, {}};
                }
                break;
            }
            case HitKind::Layer:
                if (!pick.overlay_set.empty() && among(pick.overlays(), hit->id)) {
                    target.kind = Kind::Layers;
                } else {
                    parts.session.pick_with_group(hit->id);
                    // Picking a layer may bring in its group. `pick` is a reference into the
                    // session, so `overlay_set` is read here after that change: filled means the
                    // menu for several layers, empty the menu for this one.
                    target = pick.overlay_set.empty() ? MenuTarget{Kind::Layer, 0, hit->id}
                                                      : MenuTarget{Kind::Layers, 0, {}};
                }
                break;
            case HitKind::Music:
                // The same rule as for layers, but a sound outside the set is picked alone, with
                // no group lookup.
                if (!pick.music_set.empty() && among(pick.musics(), hit->id)) {
                    target.kind = Kind::Musics;
                } else {
                    pick = Pick::of_music(hit->id);
                    target = {Kind::Music, 0, hit->id};
                }
                break;
            case HitKind::Effect:
                pick = Pick::of_effect(hit->id);
                target = {Kind::Effect, 0, hit->id};
                break;
            case HitKind::Marker:
                pick = Pick::of_marker(hit->id);
                target = {Kind::Marker, 0, hit->id};
                break;
            case HitKind::Caption:
                pick = Pick{};
                pick.caption_row = hit->index;
                target = {Kind::Caption, hit->index, {}};
                break;
            case HitKind::Transition:
            case HitKind::TransitionEdge:
                pick = Pick{};
                pick.transition = hit->index;
                target = {Kind::Transition, hit->index, {}};
                break;
            case HitKind::Voiceover:
                // The voice row has no menu of its own: the menu is the timeline's.
                target.kind = Kind::Empty;
                break;
        }
    }
    set_open(parts, std::move(target), x, y, time);
}

// Opens the menu from the pick alone, without a pointer hit, and leaves the pick unchanged. The
// order of the tests decides when more than one field is set: a transition comes first and cuts
// come last.
void open_for_pick(const Parts& parts, float x, float y, double time) {
    const Pick& pick = parts.session.editing.pick;
    MenuTarget target;
    if (pick.transition) {
        target = {Kind::Transition, *pick.transition, {}};
    } else if (pick.effect) {
        target = {Kind::Effect, 0, *pick.effect};
    } else if (pick.marker) {
        target = {Kind::Marker, 0, *pick.marker};
    } else if (pick.caption_row) {
        target = {Kind::Caption, *pick.caption_row, {}};
    } else if (pick.overlay) {
        // A filled set means several layers, and its menu carries no id because its rows work from
        // the pick. The music line below follows the same pattern.
        target = pick.overlay_set.empty() ? MenuTarget{Kind::Layer, 0, *pick.overlay} : MenuTarget{Kind::Layers, 0, {}};
    } else if (pick.music) {
        target = pick.music_set.empty() ? MenuTarget{Kind::Music, 0, *pick.music} : MenuTarget{Kind::Musics, 0, {}};
    } else {
        const auto cuts = pick.cuts();
        // No cuts gives the timeline's own menu, one cut gives its index, and more give the group
        // menu without an index.
        target = cuts.empty()       ? MenuTarget{Kind::Empty, 0, {}}
                 : cuts.size() == 1 ? MenuTarget{Kind::Cut, cuts.front(), {}}
                                    : MenuTarget{Kind::Cuts, 0, {}};
    }
    set_open(parts, std::move(target), x, y, time);
}

// ---- Builders ------------------------------------------------------------------------------------------------

Entry row(std::string id, std::string label, std::string_view combo, std::optional<std::string> why) {
    // The key label must be made before `id` is moved into the row below. An empty combo means the
    // row shows no keys.
    std::string keys = combo.empty() ? std::string() : keymap::menu_keys(id, keymap::combo_label(combo));
    return Entry{Row{std::move(id), std::move(label), std::move(keys), {}, std::move(why)}};
}

// A row with children carries no key label, as its right edge holds the arrow.
Entry sub(std::string id, std::string label, std::vector<Entry> children, std::optional<std::string> why) {
    return Entry{Row{std::move(id), std::move(label), {}, std::move(children), std::move(why)}};
}

// An entry without a row is what drawing and searching take for a separator.
Entry separator() { return Entry{}; }

// Gives no reason while the track is unlocked, so the result can go straight into a row or into
// first_of().
std::optional<std::string> locked(const Parts& parts, const edit::TrackId& track) {
    if (!parts.session.editing.locked.contains(track)) {
        return std::nullopt;
    }
    return fmt::format("The {} track is locked.", edit::track_name(track));
}

// The earliest reason in the list wins, so callers put the most general one first. The arguments
// are all worked out before the call; a reason found early does not spare the later checks.
std::optional<std::string> first_of(std::initializer_list<std::optional<std::string>> reasons) {
    for (const auto& r : reasons) {
        if (r) {
            return r;
        }
    }
    return std::nullopt;
}

Entry attrs_item(const Parts& parts) {
    return sub("attrs", "Copy/paste attributes",
               {row("copyAttrs", "Copy attributes", "Mod+Shift+KeyC"),
                row("pasteAttrs", "Paste attributes", "Mod+Shift+KeyV", parts.session.paste_attributes_why())});
}

Entry range_item(const Parts& parts) {
    // Either mark alone is enough to enable Deselect; the reason appears only when both are unset.
    const bool none = !parts.session.mark_in && !parts.session.mark_out;
    return sub("range", "Range",
               {row("setIn", "In point", "KeyI"), row("setOut", "Out point", "KeyO"),
                row("selectByClip", "Select by clip", "Shift+KeyX"), separator(),
                row("clearInOut", "Deselect", "Alt+KeyX",
                    none ? std::optional<std::string>("No In or Out is set") : std::nullopt)});
}

// The same reason goes on the parent and on both choices, so they are disabled together.
Entry scenes_sub(std::optional<std::string> why) {
    return sub(
        "splitScenesMenu", "Split scenes",
        {row("splitByScene", "By scene (fewer clips)", "", why), row("splitScenes", "By shot (more clips)", "", why)},
        why);
}

Entry render_item() {
    const std::optional<std::string> why{NOT_BUILT};
    return sub("render", "Render",
               {row("renderWhole", "Whole timeline", "", why), row("renderIn", "In", "", why),
                row("renderOut", "Out", "", why), separator(), row("clearRender", "Delete rendering cache", "", why)});
}

// The four rows share one reason, given when no layer is picked. The word after the colon reaches
// the arrange command as its argument.
std::vector<Entry> arrange_rows(const Parts& parts) {
    const auto why = parts.session.editing.pick.overlays().empty() ? std::optional<std::string>("Select a layer first")
                                                                   : std::nullopt;
    return {row("arrange:forward", "Bring forward", "Mod+BracketRight", why),
            row("arrange:backward", "Send backward", "Mod+BracketLeft", why),
            row("arrange:front", "Bring to front", "Mod+Alt+BracketRight", why),
            row("arrange:back", "Send to back", "Mod+Alt+BracketLeft", why)};
}

Entry align_item(const Parts& parts, menu_actions::AlignHow how) {
    const std::size_t picked = parts.session.editing.pick.overlays().size();
    std::optional<std::string> why;
    // One layer has nothing to align with. Two can be aligned but not distributed, as there is no
    // layer between them to space out; from three on, both kinds are enabled.
    if (picked < 2) {
        why = "Select two or more layers";
    } else if (picked == 2 && menu_actions::distributes(how)) {
        why = "Select three or more layers";
    }
    // The id carries the enum's number, so reordering AlignHow changes these ids. A value of 2
    // gives "align:2", which is split into the command "align" and the argument "2".
    return row(fmt::format("align:{}", static_cast<int>(how)), std::string(menu_actions::align_label(how)), "",
               std::move(why));
}

// Offers the compound for the clip at `index`. A reason passed in by the caller stands and skips
// the trial below.
Entry compound_row(const Parts& parts, std::uint64_t index, std::string label, std::optional<std::string> why) {
    if (!why) {
        const auto cuts = parts.session.editing.pick.cuts();
        std::vector<std::size_t> picks;
        // A clip that belongs to the pick is tried together with the other picked cuts; a clip
        // outside it is tried alone. With 1 and 2 picked, index 2 tries both and index 4 tries
        // just 4.
        if (among<std::uint64_t>(cuts, index)) {
            picks.assign(cuts.begin(), cuts.end());
        } else {
            picks.push_back(index);
        }
        // A trial on the project's items: only its success matters and the result is dropped, so
        // both names are mere fillers.
        if (!kavro_core::compound::make_compound(parts.session.doc.project.items, picks, "check", "check")) {
            why =
                "Pick two or more clips next to each other on the main track (no gap, not in a compound clip "
                "already)";
        }
    }
    return row(fmt::format("makeCompound:{}", index), std::move(label), "Alt+KeyG", why);
}

Entry separate_row(const Parts& parts, const details::Target& target, std::optional<std::string> why) {
    // A target without extra data is read as an empty object, so the checks below need no case of
    // their own for it.
    const kavro_core::json::Object extra = parts.session.target_extra(target).value_or(kavro_core::json::Object{});
    // The checks run from the caller's reason through the clip's sound and its speed to work in
    // progress. Each is skipped once a reason is set, so the row shows the first that applies.
    if (!why && !kavro_core::clip_sound::clip_sound_of(extra)) {
        why = "This clip's sound is off — nothing to separate";
    }
    if (!why) {
        if (kavro_core::speed::asks_other_speed(extra)) {
            why = "Separate audio works at 1× speed only.";
        }
    }
    if (!why && details::sound_busy(parts.sound)) {
        why = "The clip's sound is being separated";
    }
    return row("separateAudio", "Separate audio", "", why);
}

// Applies while some clip is being matched, whichever clip the menu was opened on.
std::optional<std::string> sync_why(const Parts& parts) {
    if (details::sound_syncing(parts.sound)) {
        return std::string("A clip is being matched with the voice");
    }
    return std::nullopt;
}

// Looks up the clip the sound would go back to and uses only the outcome: a failed lookup's
// message becomes the row's reason.
std::optional<std::string> attach_why(const Parts& parts, std::string_view music_id) {
    const auto from = sound_panels::separated_target(parts.session, music_id);
    return from ? std::nullopt : std::optional<std::string>(from.error().message);
}

Entry markers_in_item(const Parts& parts, double start, double end, std::optional<std::string> why) {
    // The markers are counted over the same span that the id carries, so the row is disabled when
    // its span holds none.
    if (!why && parts.session.markers_in(start, end) == 0) {
        why = "No markers over this clip";
    }
    // The span travels in the id: 0.5 to 3 seconds gives "deleteMarkersIn:0.5:3". The command
    // therefore works on the times the menu was built with.
    return row(
        fmt::format("deleteMarkersIn:{}:{}", menu_actions::plain_seconds(start), menu_actions::plain_seconds(end)),
        "Delete markers in this clip", "", std::move(why));
}

// Rows about the clip's file, in a fixed order; the two flags leave out trimming and rendering for
// menus that do not offer them.
std::vector<Entry> file_rows(const Parts& parts, const details::Target& target, bool with_trim,
                             std::optional<std::string> why, bool with_render) {
    std::vector<Entry> out;
    out.push_back(row("replace", "Replace clip", "", why));
    if (with_trim) {
        out.push_back(row("trim", "Trim clip", "", first_of({why, clip_windows::trim_why(parts.session, target)})));
    }
    // `why` is left out here on purpose of the row: showing a file changes nothing in the project,
    // so a reason such as a locked track does not disable it.
    out.push_back(row("revealFile", "Open file location", "",
                      parts.session.own_file_of(target)
                          ? std::nullopt
                          : std::optional<std::string>("Only a file of your own has a place on this computer")));
    if (with_render) {
        // The caller's reason comes before the one from baking, so a locked clip says so first.
        out.push_back(
            row("renderClip", "Render clip", "", first_of({why, bake::bake_why(parts.session, parts.bake, true)})));
    }
    return out;
}

// The caller's reason comes first, then the wrong kind of track, then too few picked layers. A
// main track clip is thus told about the track even when several layers are picked.
Entry group_row(const Parts& parts, bool upper_track, std::optional<std::string> why) {
    if (!why && !upper_track) {
        why = "Only clips on the upper tracks can be grouped";
    }
    if (!why && parts.session.editing.pick.overlays().size() < 2) {
        why = "Pick two or more clips on the upper tracks to group them";
    }
    return row("group", "Group", "Mod+KeyG", std::move(why));
}

std::optional<std::string> tool_why(const Parts& parts) { return clip_tools::tool_busy(parts.tool); }

// Searches depth first: a row is compared before its own children, and those before the next row.
// The pointer leads into `entries`, so it holds only while that list lives unchanged. Null means
// no row has the id.
const Row* find_row(const std::vector<Entry>& entries, std::string_view id) {
    for (const Entry& e : entries) {
        if (!e.row) {
            continue;
        }
        if (e.row->id == id) {
            return &*e.row;
        }
        if (const Row* inner = find_row(e.row->sub, id)) {
            return inner;
        }
    }
    return nullptr;
}

}  // namespace kavro_editor::editor::menus
