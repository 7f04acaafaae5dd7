// What the context menu offers for each kind of target: several cuts, several layers or music clips, one layer,
// one music clip and one effect clip. One cut and the targets that are no clips are in cut_menu.cpp.
#include <fmt/format.h>

#include <algorithm>

#include "editor/menus/facts.h"
#include "kavro_core/clip_sound.h"
#include "kavro_core/edits/multicam.h"
#include "kavro_core/edits/reverse.h"
#include "kavro_editor/editor/bake.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::menus {
namespace {

using Kind = MenuTarget::Kind;
using TK = edit::TrackId::Kind;
using Why = std::optional<std::string>;

// Menu for several picked cuts. All of them lie on the main track, so one lock reason, taken once
// for lane 0, serves the rows that would change the cuts. Copy and export are built without it,
// since neither alters the track.
std::vector<Entry> several_cuts(const Parts& parts) {
    const Why lock = locked(parts, edit::TrackId{TK::Main, 0});
    const auto cuts = parts.session.editing.pick.cuts();
    const bool narrated = detail::narrated(parts.session);
    // compound_row wants the index of a cut, so the first picked one stands for the whole pick.
    // With an empty pick index 0 goes in instead, because front() on an empty list is undefined
    // behaviour.
    std::vector<Entry> out = {
        row("copy", "Copy", "Mod+KeyC"),
        row("cut", "Cut", "Mod+KeyX", lock),
        attrs_item(parts),
        row("reset", "Reset", "", lock),
        row("exportClips", "Export selected clips…", "", detail::export_why(parts)),
        separator(),
        compound_row(parts, cuts.empty() ? 0 : cuts.front(), "Make compound clip", lock),
        row("mergeClips", "Merge clips", "", first_of({lock, bake::bake_why(parts.session, parts.bake, false)}))};
    // Projects with narration get rows the others don't have at all: these are left out rather
    // than shown with a reason, so the length of the menu depends on the project.
    if (narrated) {
        out.push_back(row("nextPictures", "Next picture on each", "", std::string(NOT_BUILT)));
    }
    out.push_back(row("resetLooks", "Reset their looks", "", lock));
    out.push_back(row("removeTransitions", "Remove their transitions", "", lock));
    if (narrated) {
        out.push_back(separator());
        out.push_back(row("deleteWithNarration", "Delete with narration", "", std::string(NOT_BUILT)));
    }
    return out;
}

// Shared menu for several layers or several music clips. The layers flag adds the block that needs
// a picture: arrange, align, group, ungroup and multi-camera. Music clips go straight from the
// separator to Delete.
std::vector<Entry> several_clips(const Parts& parts, bool layers) {
    std::vector<Entry> out = {row("copy", "Copy", "Mod+KeyC"),
                              row("cut", "Cut", "Mod+KeyX"),
                              row("duplicate", "Duplicate", "Mod+KeyD"),
                              attrs_item(parts),
                              row("reset", "Reset", ""),
                              row("exportClips", "Export selected clips…", "", detail::export_why(parts)),
                              separator()};
    if (layers) {
        out.push_back(sub("arrange", "Arrange", arrange_rows(parts)));
        std::vector<Entry> align;
        // The loop counter is cast to AlignHow, so this relies on the enumerators being numbered 0
        // to 7 without a hole, and the rows come out in that order. A change to the enum needs a
        // matching change to the bound.
        for (int how = 0; how < 8; ++how) {
            align.push_back(align_item(parts, static_cast<menu_actions::AlignHow>(how)));
        }
        out.push_back(sub("align", "Align", std::move(align)));
        out.push_back(row("group", "Group", "Mod+KeyG"));
        const auto picked = parts.session.editing.pick.overlays();
        // One grouped layer in the pick is enough to offer Ungroup. With three layers picked and
        // one of them in a group the row has no reason against it; with none grouped it carries
        // the text below. The overlays are walked rather than the pick, as the pick holds nothing
        // but ids.
        const bool any_group =
            std::any_of(parts.session.doc.overlays.begin(), parts.session.doc.overlays.end(), [&](const auto& o) {
                return std::find(picked.begin(), picked.end(), o.id) != picked.end() && o.group().has_value();
            });
        out.push_back(row("ungroup", "Ungroup", "Mod+Shift+KeyG",
                          any_group ? std::nullopt : Why("None of these is in a group.")));
        // The tool's own reason comes first, and the trial below runs when there is none. That
        // trial calls make_multicam on the picked layers merely to see whether it yields a result,
        // which is then dropped, so the menu accepts the same picks as the edit itself and keeps
        // no second copy of its rules.
        Why multicam = tool_why(parts);
        if (!multicam && !kavro_core::edits::multicam::make_multicam(parts.session.doc.overlays, picked, {}, "check")) {
            multicam = "Pick 2 to 9 clips on the tracks over the video.";
        }
        out.push_back(row("makeMulticam", "Make multi-camera clip", "", multicam));
    }
    out.push_back(row("delete", "Delete", "Backspace"));
    return out;
}

// Both directions share the id toggleOff; the label alone tells the user which way it will go.
// Whoever handles the id has to read the clip's present state, since the row doesn't pass it on.
Entry toggle_row(bool off, const Why& lock) {
    return row("toggleOff", off ? "Activate clip" : "Deactivate clip", "KeyV", lock);
}

Entry key_lanes_row(const Parts& parts) {
    return row("keyLanes", parts.key_lanes ? "Hide keyframe animation" : "Show keyframe animation", "Alt+KeyK");
}

// Turns a yes or no into the form the rows take: nullopt when the playhead is on the clip, else
// the OFF_CLIP text as the reason. The explicit std::string is needed because an optional string
// isn't built implicitly from a string view.
Why on_clip(bool on) { return on ? std::nullopt : Why(std::string(detail::OFF_CLIP)); }

// Fills the "More clip actions" submenu for one layer, both for media and for graphics. The caller
// passes media, video and lock along, so the submenu can't disagree with the main menu about what
// the layer is or whether its lane is locked.
std::vector<Entry> layer_more(const Parts& parts, const kavro_core::overlays::Overlay& layer, bool media, bool video,
                              const Why& lock) {
    std::vector<Entry> out;
    const details::Target target = details::Layer{layer.id};
    if (media) {
        // The list returned by file_rows is a temporary that lives until the loop ends, so its
        // entries can be moved out instead of copied. The loop over arrange_rows below does the
        // same.
        for (Entry& e : file_rows(parts, target, video, lock, false)) {
            out.push_back(std::move(e));
        }
        out.push_back(separator());
    }
    out.push_back(row("paste", "Paste", "Mod+KeyV", detail::clipboard_why(parts.session)));
    out.push_back(row("duplicate", "Duplicate", "Mod+KeyD", lock));
    out.push_back(row("reset", "Reset", "", lock));
    out.push_back(separator());
    for (Entry& e : arrange_rows(parts)) {
        out.push_back(std::move(e));
    }
    // Ungroup is left out for a layer without a group, whereas the menu for several layers keeps
    // the row and gives a reason.
    if (layer.group()) {
        out.push_back(row("ungroup", "Ungroup", "Mod+Shift+KeyG", lock));
    }
    out.push_back(separator());
    // The span is half open: a layer from 2 to 5 counts as under the playhead at 2 and at 4.9, but
    // not at 5. Two layers that touch at 5 therefore don't both claim that moment. Split and the
    // two trims share this one reason.
    const Why here =
        first_of({lock, on_clip(layer.start <= parts.session.playhead && parts.session.playhead < layer.end)});
    out.push_back(row("split", "Split at playhead", "Mod+KeyB", here));
    out.push_back(row("deleteLeft", "Delete left", "KeyQ", here));
    out.push_back(row("deleteRight", "Delete right", "KeyW", here));
    // Syncing needs three things together: a narrated project, a video and a clip sound stored in
    // the layer's extra data. If one is missing there is no row; lock and sync_why merely decide
    // whether a present row can be used.
    if (detail::narrated(parts.session) && video && kavro_core::clip_sound::clip_sound_of(layer.extra)) {
        out.push_back(row("syncSound", "Sync with the voice", "", first_of({lock, sync_why(parts)})));
    }
    out.push_back(markers_in_item(parts, layer.start, layer.end, std::nullopt));
    return out;
}

// Menu for one layer, in two shapes. Media, meaning whatever graphic_kind doesn't recognise, gets
// the long menu and returns early; graphics get the short one at the end. The lock is that of the
// layer's own lane, so a layer on lane 2 isn't held back by a lock on lane 1.
std::vector<Entry> one_layer(const Parts& parts, const kavro_core::overlays::Overlay& layer) {
    const Why lock = locked(parts, edit::TrackId{TK::Overlay, layer.lane});
    const auto graphic = kavro_core::model::graphic_kind(layer.visual);
    const bool media = !graphic;
    const bool video = media && layer.visual.kind == "video";
    // graphic is an optional, so it is tested before it is read. Text-like kinds lose the Mirror
    // row further down, while other graphics keep it. A "chart" layer, for example, is neither
    // media nor mirrored here.
    const bool text_like = graphic && (*graphic == "glyphworks" || *graphic == "glyphworks-shape" ||
                                       *graphic == "text" || *graphic == "chart");
    const bool off = kavro_core::model::shown(layer).is_off();

    std::vector<Entry> out = {row("copy", "Copy", "Mod+KeyC"), row("cut", "Cut", "Mod+KeyX", lock), attrs_item(parts),
                              row("delete", "Delete", "Backspace", lock)};
    // These rows appear in both shapes of the menu, but at different places. They are built once
    // and kept const, so whichever branch runs copies them in and the two can't drift apart. The
    // closing separator belongs to the block, so neither branch adds one after it.
    const std::vector<Entry> middle = {
        group_row(parts, true, lock),
        row("makeCompound", "Create compound clip", "Alt+KeyG", "Only main-track clips make a compound clip"),
        row("savePreset", "Save preset", "", clip_windows::preset_why(parts.session, details::Layer{layer.id})),
        separator()};
    if (media) {
        std::vector<Entry> edit;
        // Reverse makes sense for moving pictures alone, so a still gets an Edit submenu that
        // starts with Mirror. The label depends on whether the visual is reversed already, but the
        // id stays the same.
        if (video) {
            const bool reversed = kavro_core::edits::reverse::is_reversed(layer.visual);
            edit.push_back(row("reverse", reversed ? "Play forwards again" : "Reverse", "",
                               first_of({lock, detail::reverse_why(parts)})));
        }
        edit.push_back(row("mirrorH", "Mirror", "", lock));
        edit.push_back(row("rotate", "Rotate", "", lock));
        edit.push_back(row("crop", "Crop", "", lock));
        out.push_back(sub("edit", "Edit", std::move(edit)));
        out.push_back(separator());
        if (video) {
            out.push_back(scenes_sub(first_of({lock, tool_why(parts)})));
            out.push_back(separate_row(parts, details::Layer{layer.id}, lock));
        }
        out.push_back(row("autoAdjust", "Auto adjust", "", lock));
        out.push_back(separator());
        out.insert(out.end(), middle.begin(), middle.end());
        out.push_back(row("exportClips", "Export selected clips…", "", detail::export_why(parts)));
        out.push_back(toggle_row(off, lock));
        out.push_back(sub("more", "More clip actions", layer_more(parts, layer, media, video, lock)));
        out.push_back(separator());
        out.push_back(key_lanes_row(parts));
        out.push_back(range_item(parts));
        out.push_back(render_item());
        return out;
    }
    // From here on the layer is a graphic, so media and video are both false. That leaves out the
    // file rows in layer_more as well as the edit, scene, sound and export rows above.
    out.push_back(separator());
    out.insert(out.end(), middle.begin(), middle.end());
    if (!text_like) {
        out.push_back(row("mirrorH", "Mirror", "", lock));
    }
    out.push_back(toggle_row(off, lock));
    out.push_back(sub("more", "More clip actions", layer_more(parts, layer, media, video, lock)));
    out.push_back(separator());
    out.push_back(range_item(parts));
    return out;
}

// Menu for one music clip. Both submenus are built first and then moved into the returned list, so
// beats and more must not be read after that.
std::vector<Entry> one_music(const Parts& parts, const kavro_core::music::MusicClip& clip) {
    const Why lock = locked(parts, edit::TrackId{TK::Music, clip.lane});
    // Beats may be absent or present but empty, and the two count the same: there is nothing to
    // clear. The pointer-like test has to stand first, as the second half reads through it.
    const bool no_beats = !clip.beats || clip.beats->empty();
    const Why here =
        first_of({lock, on_clip(clip.start <= parts.session.playhead && parts.session.playhead < clip.end)});
    std::vector<Entry> beats = {
        row("findBeats", "Find beats", "", first_of({lock, tool_why(parts)})),
        row("clearBeats", "Clear beats", "",
            first_of({lock, no_beats ? Why("This clip has no beats to clear") : std::nullopt}))};
    // The volume key row asks the music module's own on_clip, which takes the clip and the time,
    // and hands its answer to the helper of the same name in this file. The namespace prefix tells
    // them apart. Split and the trims use the plain start and end test instead.
    std::vector<Entry> more = {row("paste", "Paste", "Mod+KeyV", detail::clipboard_why(parts.session)),
                               row("duplicate", "Duplicate", "Mod+KeyD", lock),
                               row("reset", "Reset", "", lock),
                               row("exportClips", "Export selected clips…", "", detail::export_why(parts)),
                               separator(),
                               row("split", "Split at playhead", "Mod+KeyB", here),
                               row("volumeKey", "Volume key at playhead", "",
                                   first_of({lock, on_clip(kavro_core::music::on_clip(clip, parts.session.playhead))})),
                               row("deleteLeft", "Delete left", "KeyQ", here),
                               row("deleteRight", "Delete right", "KeyW", here),
                               markers_in_item(parts, clip.start, clip.end, std::nullopt)};
    return {row("copy", "Copy", "Mod+KeyC"),
            row("cut", "Cut", "Mod+KeyX", lock),
            attrs_item(parts),
            row("delete", "Delete", "Backspace", lock),
            separator(),
            sub("beats", "Auto mark beats", std::move(beats)),
            separator(),
            group_row(parts, false, lock),
            row("makeCompound", "Create compound clip", "Alt+KeyG", "Only main-track clips make a compound clip"),
            row("savePreset", "Save preset", "", std::string(clip_windows::NO_LOOK)),
            separator(),
            toggle_row(clip.off, lock),
            row("attachAudio", "Attach audio to its clip", "", first_of({lock, attach_why(parts, clip.id)})),
            row("revealMusic", "Open file location", "",
                parts.session.own_music_file_of(clip.id) ? std::nullopt
                                                         : Why("Only a file of your own has a place on this computer")),
            sub("more", "More clip actions", std::move(more)),
            separator(),
            range_item(parts)};
}

// Menu for one clip on an effects lane. Attributes stay visible as an empty submenu with a fixed
// reason, so the menu keeps the same opening rows as those of the other clips.
std::vector<Entry> one_effect(const Parts& parts, const kavro_core::effects::EffectClip& clip) {
    const Why lock = locked(parts, edit::TrackId{TK::Effects, clip.lane});
    const bool adjust = clip.kind == kavro_core::effects::LayerKind::Adjust;
    const Why here =
        first_of({lock, on_clip(clip.start < parts.session.playhead && parts.session.playhead < clip.end)});
    std::vector<Entry> out = {
        row("copy", "Copy", "Mod+KeyC"), row("cut", "Cut", "Mod+KeyX", lock),
        sub("attrs", "Copy/paste attributes", {}, "Effects and layers have no attributes to copy"),
        row("delete", "Delete", "Backspace", lock), separator()};
    // Auto adjust is offered for the Adjust kind and for no other effect clip. It brings its own
    // separator, so the other kinds don't show two in a row.
    if (adjust) {
        out.push_back(row("autoAdjust", "Auto adjust", "", lock));
        out.push_back(separator());
    }
    out.push_back(group_row(parts, false, lock));
    out.push_back(
        row("makeCompound", "Create compound clip", "Alt+KeyG", "Only main-track clips make a compound clip"));
    out.push_back(
        row("savePreset", "Save preset", "", clip_windows::preset_why(parts.session, details::Effect{clip.id})));
    out.push_back(separator());
    out.push_back(toggle_row(clip.off, lock));
    out.push_back(
        sub("more", "More clip actions",
            {row("paste", "Paste", "Mod+KeyV", detail::clipboard_why(parts.session)),
             row("split", "Split at playhead", "Mod+KeyB", here), row("deleteLeft", "Delete left", "KeyQ", here),
             row("deleteRight", "Delete right", "KeyW", here)}));
    out.push_back(separator());
    out.push_back(range_item(parts));
    return out;
}

// Finds an entry by id and returns a pointer into the list itself, or nullptr when the id isn't
// there. Nothing is copied, so the pointer holds only as long as the list isn't changed. If an id
// occurred twice, the first would win.
template <class List>
auto find_by_id(const List& list, std::string_view id) -> decltype(&*list.begin()) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == id; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

// Chooses the builder for the target that was clicked. Layers, music and effects are named by id
// and looked up again here, so a clip that has gone since yields an empty menu instead of a stale
// one. Cuts, transitions and captions are named by index, and their builders check the range
// themselves.
std::vector<Entry> menu_for(const Parts& parts, const OpenMenu& open) {
    const MenuTarget& t = open.target;
    switch (t.kind) {
        case Kind::Cut:
            return cut_menu(parts, t.index);
        case Kind::Cuts:
            return several_cuts(parts);
        case Kind::Layers:
            return several_clips(parts, true);
        case Kind::Musics:
            return several_clips(parts, false);
        case Kind::Layer: {
            const auto* layer = find_by_id(parts.session.doc.overlays, t.id);
            return layer ? one_layer(parts, *layer) : std::vector<Entry>{};
        }
        case Kind::Music: {
            const auto* clip = find_by_id(parts.session.doc.music, t.id);
            return clip ? one_music(parts, *clip) : std::vector<Entry>{};
        }
        case Kind::Effect: {
            const auto* clip = find_by_id(parts.session.doc.effects, t.id);
            return clip ? one_effect(parts, *clip) : std::vector<Entry>{};
        }
        case Kind::Transition:
            return transition_menu(parts, t.index);
        case Kind::Marker:
            return marker_menu(parts);
        case Kind::Caption:
            return caption_menu(parts, t.index);
        case Kind::Empty:
            return empty_menu(parts);
    }
    // The switch has no default, so a kind without a case ends up here with an empty menu.
    return {};
}

}  // namespace kavro_editor::editor::menus
