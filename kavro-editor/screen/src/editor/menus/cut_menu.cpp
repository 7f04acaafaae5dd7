// The menu of one main-track cut (a gap has a short one), and the menus of the targets that are no clips: a
// transition, a marker, a caption page and the empty timeline.
#include <fmt/format.h>

#include <algorithm>

#include "editor/menus/facts.h"
#include "kavro_core/clip_sound.h"
#include "kavro_core/compound.h"
#include "kavro_core/edits/reverse.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"

namespace kavro_editor::editor::menus {
namespace {

using TK = edit::TrackId::Kind;
using Why = std::optional<std::string>;

// Makes a reason out of a condition: the text when cond is true, otherwise nullopt. Mind the
// direction: cond states the obstacle, not the permission, so callers write when(!here, ...) for a
// row that needs the playhead on the cut. The text is copied, so the view may be short-lived.
Why when(bool cond, std::string_view text) { return cond ? Why(std::string(text)) : std::nullopt; }

// The cut under the playhead: the last whose start is at or before it, 0 before the first.
std::uint64_t cut_under_playhead(const Parts& parts) {
    // upper_bound needs the cuts sorted by start and finds the first that begins after the
    // playhead; the one before it is the answer. With starts 0, 4 and 9 and the playhead at 4 it
    // stops at 9, index 2, so the result is 1. Ends aren't looked at. An empty list gives 0 as
    // well, so 0 is no proof that a cut exists.
    const auto& cuts = parts.session.doc.project.items;
    const auto it = std::upper_bound(cuts.begin(), cuts.end(), parts.session.playhead,
                                     [](double t, const kavro_core::model::Item& c) { return t < c.start; });
    return it == cuts.begin() ? 0 : static_cast<std::uint64_t>(it - cuts.begin() - 1);
}

// Short menu for a gap. Pasting into it takes cuts, so a clipboard holding something else gets its
// own reason. The order of the test matters: the clipboard is read through only after
// clipboard_why has found nothing against it.
std::vector<Entry> gap_menu(const Parts& parts, std::uint64_t index, const Why& lock) {
    Why paste = detail::clipboard_why(parts.session);
    if (!paste && !std::holds_alternative<clipboard::Cuts>(parts.session.editing.clipboard->held)) {
        paste = "Copy a cut first";
    }
    // The close row carries its index in the id, as in closeGap:3, because the row has no other
    // place for it. Closing all gaps needs no index.
    return {row("pasteIntoGap", "Paste into this gap", "", first_of({paste, lock})), separator(),
            row(fmt::format("closeGap:{}", index), "Close gap", "Backspace", lock),
            row("closeAllGaps", "Close all gaps", "", lock)};
}

// Fills "More clip actions" for one cut. It indexes the list without a check, so index must
// already be known to be in range, as cut_menu makes sure before calling. The flags and the lock
// come from there too, which keeps both levels of the menu in agreement.
std::vector<Entry> more_list(const Parts& parts, std::uint64_t index, bool video, bool narrated, bool here,
                             const Why& lock) {
    const auto& cuts = parts.session.doc.project.items;
    const kavro_core::model::Item& cut = cuts[index];
    const Why nothing = detail::clipboard_why(parts.session);
    // Split and the two trims work at the playhead, so they share one reason: the lock, or else
    // that the playhead is on another cut.
    const Why at = first_of({lock, when(!here, detail::OFF_CLIP)});
    std::vector<Entry> out = file_rows(parts, details::Cut{index}, video, lock, true);
    out.push_back(separator());
    out.push_back(row("paste", "Paste", "Mod+KeyV", nothing));
    out.push_back(row("pasteInsert", "Paste in at the playhead", "Mod+Alt+Shift+KeyV", first_of({nothing, lock})));
    out.push_back(row("pasteLook", "Paste look", "Mod+Alt+KeyV", nothing));
    out.push_back(row("reset", "Reset", "", lock));
    out.push_back(separator());
    out.push_back(row("split", "Split at playhead", "Mod+KeyB", at));
    out.push_back(row("deleteLeft", "Delete left", "KeyQ", at));
    out.push_back(row("deleteRight", "Delete right", "KeyW", at));
    if (narrated) {
        out.push_back(row("merge", "Merge with next", "", std::string(NOT_BUILT)));
    }
    // The ends of the track limit the moves. With five cuts, index 0 can't go left and index 4
    // can't go right, as 4 + 1 equals 5. A single cut meets both limits and can go neither way.
    out.push_back(
        row("moveLeft", "Move left", "Alt+ArrowLeft", first_of({lock, when(index == 0, "This is the first cut")})));
    out.push_back(row("moveRight", "Move right", "Alt+ArrowRight",
                      first_of({lock, when(index + 1 == cuts.size(), "This is the last cut")})));
    out.push_back(separator());
    if (narrated) {
        out.push_back(row("nextPicture", "Next picture", "", std::string(NOT_BUILT)));
    }
    out.push_back(row(fmt::format("playAround:{}", index), "Play around it", ""));
    // The row exists for a narrated project and a video cut that has a clip sound of its own;
    // otherwise it is left out altogether. Lock and sync_why then decide whether it can be used.
    if (narrated && video && kavro_core::clip_sound::clip_sound_of(cut.extra)) {
        out.push_back(row("syncSound", "Sync with the voice", "", first_of({lock, sync_why(parts)})));
    }
    out.push_back(row("addMarker", "Add marker at playhead", "KeyM"));
    out.push_back(markers_in_item(parts, cut.start, cut.end, std::nullopt));
    // These two rows appear when the cut is part of a compound clip. Whether it is open is found
    // by comparing ids of the run, but the row ids carry the index of the clicked cut, so the
    // handler has to find the run again from that index. Opening ignores the lock, taking apart
    // does not.
    if (const auto run = kavro_core::compound::compound_at(cuts, index)) {
        const bool open = parts.open_compound == run->id;
        out.push_back(
            row(fmt::format("openCompound:{}", index), open ? "Close compound clip" : "Open compound clip", ""));
        out.push_back(
            row(fmt::format("ungroupCompound:{}", index), "Take compound clip apart", "Alt+Shift+KeyG", lock));
    }
    if (narrated) {
        out.push_back(row("deleteWithNarration", "Delete with narration", "", std::string(NOT_BUILT)));
    }
    return out;
}

}  // namespace

// Builds the menu of a main-track cut from its index. An index past the end, which can come from a
// menu target that outlived an edit, gives an empty menu before anything is read from the list.
std::vector<Entry> cut_menu(const Parts& parts, std::uint64_t index) {
    const auto& cuts = parts.session.doc.project.items;
    if (index >= cuts.size()) {
        return {};
    }
    const Why lock = locked(parts, edit::TrackId{TK::Main, 0});
    const kavro_core::model::Item& cut = cuts[index];
    // Gaps sit in the same list as the cuts and leave here with their own menu, so the code below
    // can go on to the shot and its visual.
    if (kavro_core::model::is_gap(cut)) {
        return gap_menu(parts, index, lock);
    }
    // A shot may have no visual, so that is tested before its kind is read. reversed depends on
    // video for the same reason: with no visual, video is false and the dereference is skipped.
    const bool video = cut.shot().visual && cut.shot().visual->kind == "video";
    const bool reversed = video && kavro_core::edits::reverse::is_reversed(*cut.shot().visual);
    const bool narrated = detail::narrated(parts.session);
    const bool here = cut_under_playhead(parts) == index;
    const bool off = kavro_core::model::shown(cut).is_off();

    // Freeze frame stays visible for every cut and explains itself: a locked track, a playhead
    // elsewhere or a cut that is no video. Reverse, by contrast, is missing for anything but a
    // video.
    std::vector<Entry> edit = {
        row("freeze", "Freeze frame", "Alt+KeyF",
            first_of({lock, when(!here, detail::OFF_CLIP), when(!video, std::string(speed_tab::FREEZE_OFF_CLIP))}))};
    if (video) {
        edit.push_back(row("reverse", reversed ? "Play forwards again" : "Reverse", "",
                           first_of({lock, detail::reverse_why(parts)})));
    }
    edit.push_back(row("mirrorH", "Mirror", "", lock));
    edit.push_back(row("rotate", "Rotate", "", lock));
    edit.push_back(row("crop", "Crop", "", lock));

    // With narration the Delete label says that a gap stays behind, yet the id is the same in both
    // cases. The edit list is moved into its submenu here and must not be used afterwards.
    std::vector<Entry> out = {row("copy", "Copy", "Mod+KeyC"),
                              row("cut", "Cut", "Mod+KeyX", lock),
                              attrs_item(parts),
                              row("delete", narrated ? "Delete (leave a gap)" : "Delete", "Backspace", lock),
                              sub("edit", "Edit", std::move(edit)),
                              separator()};
    if (video) {
        out.push_back(scenes_sub(first_of({lock, tool_why(parts)})));
        out.push_back(separate_row(parts, details::Cut{index}, lock));
    }
    out.push_back(row("autoAdjust", "Auto adjust", "", lock));
    out.push_back(separator());
    out.push_back(group_row(parts, false, lock));
    out.push_back(compound_row(parts, index, "Create compound clip", lock));
    out.push_back(row("savePreset", "Save preset", "", clip_windows::preset_why(parts.session, details::Cut{index})));
    out.push_back(separator());
    out.push_back(row("exportClips", "Export selected clips…", "", detail::export_why(parts)));
    out.push_back(row("toggleOff", off ? "Activate clip" : "Deactivate clip", "KeyV", lock));
    out.push_back(sub("more", "More clip actions", more_list(parts, index, video, narrated, here, lock)));
    out.push_back(separator());
    out.push_back(row("keyLanes", parts.key_lanes ? "Hide keyframe animation" : "Show keyframe animation", "Alt+KeyK"));
    out.push_back(range_item(parts));
    out.push_back(render_item());
    return out;
}

// Menu of the transition stored on the cut at index. A range check comes before the lookup, so an
// index that has gone out of range counts as no transition and the rows are still built, each with
// its reason.
std::vector<Entry> transition_menu(const Parts& parts, std::uint64_t index) {
    const auto& cuts = parts.session.doc.project.items;
    const Why lock = locked(parts, edit::TrackId{TK::Main, 0});
    const bool here = index < cuts.size() && kavro_core::model::has_transition(cuts[index]);
    // Removing every transition depends on the whole track, not on the clicked cut. If cut 2 has
    // none but cut 4 has one, the first three rows are refused while this last one can be used.
    const bool any =
        std::any_of(cuts.begin(), cuts.end(), [](const auto& c) { return kavro_core::model::has_transition(c); });
    const Why none_here = first_of({lock, when(!here, "There are no transitions")});
    return {row(fmt::format("applyAll:{}", index), "Apply to all", "", none_here),
            row(fmt::format("applyLines:{}", index), "Apply between lines", "", none_here), separator(),
            row(fmt::format("removeTransition:{}", index), "Remove transition", "Backspace", none_here),
            row("removeAllTransitions", "Remove every transition", "",
                first_of({lock, when(!any, "There are no transitions")}))};
}

std::vector<Entry> marker_menu(const Parts& parts) {
    return {
        row("renameMarker", "Rename", ""), separator(), row("deleteMarker", "Delete", "Backspace"),
        row("deleteAllMarkers", "Delete all markers", "", when(parts.session.doc.markers.empty(), "No markers yet"))};
}

std::vector<Entry> caption_menu(const Parts& parts, std::uint64_t index) {
    // The rows as the captions panel made them for this state of the project, else made now.
    const auto& cache = parts.captions.rows;
    // The stored rows count as fresh when there is a view, no edit has been counted since it was
    // made and it belongs to the chosen caption track. All three must hold: rows from another
    // track or an older edit would put the index on the wrong caption.
    const bool fresh =
        cache.view && cache.edit_count == parts.session.editing.edit_count && cache.track == parts.captions.track;
    // made stays empty when the stored rows serve. It is a named local because rows below is a
    // reference that may point into it, so it has to live until the menu is built.
    const captions::TrackView made =
        fresh ? captions::TrackView{} : captions::track_view(parts.session, parts.captions.track);
    const auto& rows = fresh ? cache.view->rows : made.rows;
    const std::size_t pages = rows.size();
    const Why lock = locked(parts, edit::TrackId{TK::Captions, 0});
    // The range check guards the lookups after it. The page's span is half open, so at the moment
    // where one caption ends and the next begins only the later one counts.
    const bool on =
        index < pages && rows[index].start <= parts.session.playhead && parts.session.playhead < rows[index].end;
    // Merge compares index + 1 with the count instead of subtracting 1 from it, since the count is
    // unsigned and would wrap round with no captions. With 3 pages index 2 is the last; an index
    // out of range is refused as well.
    return {row("editCaptions", "Edit captions", ""),
            separator(),
            row("splitCaption", "Split at playhead", "", first_of({lock, when(!on, detail::OFF_CLIP)})),
            row("mergeCaption", "Merge with next", "",
                first_of({lock, when(index + 1 >= pages, "This is the last caption")})),
            separator(),
            row("deleteCaption", "Delete caption", "", first_of({lock, when(index >= pages, "No caption here")}))};
}

// Menu for a click on no clip at all. There is no index to go by, so the rows depend on the
// playhead and on the state of the whole project.
std::vector<Entry> empty_menu(const Parts& parts) {
    const auto& cuts = parts.session.doc.project.items;
    const Why lock = locked(parts, edit::TrackId{TK::Main, 0});
    std::optional<std::size_t> gap;
    bool any_gap = false;
    // One pass answers two questions: whether there is a gap anywhere, for closing them all, and
    // which one lies under the playhead, for closing that one. The second keeps the first match,
    // and a playhead exactly on a gap's end is outside it.
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (kavro_core::model::is_gap(cuts[i])) {
            any_gap = true;
            if (!gap && cuts[i].start <= parts.session.playhead && parts.session.playhead < cuts[i].end) {
                gap = i;
            }
        }
    }
    const Why nothing = detail::clipboard_why(parts.session);
    // When no gap is found the id falls back to closeGapAt:0. That 0 is a filler and not a found
    // gap; the same missing value puts a reason on the row.
    return {
        row(fmt::format("closeGapAt:{}", gap.value_or(0)), "Close gap", "",
            first_of({lock, when(!gap, "No gap under the playhead")})),
        row("closeAllGaps", "Close all gaps", "", first_of({lock, when(!any_gap, "The main track has no gaps")})),
        separator(),
        row("paste", "Paste", "Mod+KeyV", nothing),
        range_item(parts),
        render_item(),
        separator(),
        row("pasteInsert", "Paste in at the playhead", "Mod+Alt+Shift+KeyV", first_of({nothing, lock})),
        row("addMarker", "Add marker at playhead", "KeyM"),
        row("deleteAllMarkers", "Delete all markers", "", when(parts.session.doc.markers.empty(), "No markers yet")),
        row("selectAll", "Select all cuts", "Mod+KeyA", when(cuts.empty(), "There are no cuts")),
        row("zoomFit", "Fit the whole video", ""),
        row("renderPreview", "Render preview", "", std::string(NOT_BUILT))};
}

}  // namespace kavro_editor::editor::menus
