// Installing a snapshot, undo and redo, and the track switches.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "kavro_core/json.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
using kavro_core::model::Kind;

constexpr std::string_view REVERTED = "Reverted to ";

// Blocks of cuts made ready per quiet frame (64 cuts each): about a megabyte, a fraction of a millisecond.
constexpr std::size_t READY_PER_FRAME = 64;

// Ids of a list, for checking many picked ids at once.
template <class Clip>
std::unordered_set<std::string_view> ids_of(const edit::List<Clip>& clips) {
    std::unordered_set<std::string_view> ids;
    ids.reserve(clips.size());
    for (const Clip& c : clips) {
        ids.insert(c.id);
    }
    return ids;
}

template <class Clip>
void keep_if_there(std::optional<std::string>& picked, const edit::List<Clip>& clips) {
    if (picked && std::none_of(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == *picked; })) {
        picked.reset();
    }
}

template <class Clip>
void keep_those_there(std::set<std::string>& picked, const edit::List<Clip>& clips) {
    if (picked.empty()) {
        return;
    }
    const auto ids = ids_of(clips);
    std::erase_if(picked, [&](const std::string& id) { return !ids.contains(id); });
}

}  // namespace

Snapshot SessionCore::snapshot() const { return edit::snapshot_of(doc, kept_copy_.values_of(doc.project.options)); }

void SessionCore::apply(Snapshot next) { install(std::move(next)); }

bool SessionCore::tidy() {
    bury_dropped();
    if (tidied_at_ != editing.edit_count) {
        // An edit went in since the last look (or this is the first frame): this frame shows it; the work waits for
        // the next one.
        tidied_at_ = editing.edit_count;
        return !graveyard_.empty() || !edit::List<kavro_core::model::Item>::make_ready(doc.project.items.size(), 0);
    }
    // The option values are copied for the next edit once the frame showing this one is drawn (copied while it is
    // drawn, they slowed it by half under load), and taken in a frame after the copy is made (`copying`).
    if (!kept_copy_.made_of(doc.project.options)) {
        kept_copy_.start(doc.project.options);
    }
    kept_copy_.take();
    graveyard_.free_piece();
    // Room for the copies of every cut a ripple may move, so that the edit finds its memory in place.
    const bool ready = edit::List<kavro_core::model::Item>::make_ready(doc.project.items.size(), READY_PER_FRAME);
    return !graveyard_.empty() || !ready;
}

bool SessionCore::copying() const { return kept_copy_.under_way(); }

void SessionCore::install(Snapshot next) {
    auto& options = doc.project.options;
    bool sound = kavro_core::kept_options::sound_differs(next, options);
    // What only the options held of the values replaced (a caption track's words) is freed off this thread.
    Snapshot replaced;
    static_cast<kavro_core::kept_options::Values&>(replaced) =
        kavro_core::kept_options::put_values(options, std::move(static_cast<kavro_core::kept_options::Values&>(next)));
    edit::free_elsewhere(std::move(replaced));
    options.orientation = std::move(next.frame.orientation);
    options.frame = std::move(next.frame.frame);
    options.canvas = std::move(next.frame.canvas);
    options.frame_rate = next.frame.frame_rate;
    options.quality = std::move(next.frame.quality);
    if (next.bin) {
        edit::put_bin_entries(doc, std::move(*next.bin));
    }

    // The cuts, layers and music are what the sound is mixed from.
    sound |= !(doc.project.items == next.items) || !(doc.overlays == next.overlays) || !(doc.music == next.music);
    doc.project.duration = edit::duration_once_installed(doc.project, next);
    edit::each_list([&](auto list) { list.of(doc) = std::move(list.of(next)); });

    const auto& items = doc.project.items;
    doc.refresh_windows();
    // The media file maps follow the sound once the editor keeps them.
    listener().installed(sound);
    playhead = within_video(playhead);
    editing.autosave_at = clock() + std::chrono::seconds(1);
    ++editing.edit_count;

    Pick& pick = editing.pick;
    const std::uint64_t cuts = items.size();
    if (pick.cut && *pick.cut >= cuts) {
        pick.cut.reset();
    }
    std::erase_if(pick.cut_set, [&](std::uint64_t i) { return i >= cuts; });
    if (pick.transition && (*pick.transition == 0 || *pick.transition >= cuts)) {
        pick.transition.reset();
    }
    keep_if_there(pick.overlay, doc.overlays);
    keep_if_there(pick.music, doc.music);
    keep_if_there(pick.effect, doc.effects);
    keep_if_there(pick.marker, doc.markers);
    keep_those_there(pick.overlay_set, doc.overlays);
    keep_those_there(pick.music_set, doc.music);
}

Snapshot SessionCore::snapshot_to_leave(const Snapshot& coming) const {
    Snapshot now = snapshot();
    // A step of the media bin comes back with the bin as it is now.
    if (coming.bin) {
        now.bin = edit::bin_entries_of(doc);
        edit::note_drops(*now.bin, *coming.bin);
    }
    return now;
}

std::optional<std::string> SessionCore::undo() {
    if (editing.history.undo_steps().empty()) {
        return std::nullopt;
    }
    const bool revert = editing.history.undo_steps().back().label.starts_with(REVERTED);
    // The document the revert left goes back whole beside its lists, and comes again with its redo.
    std::optional<kavro_core::editor_doc::EditorDoc> leaving;
    if (revert && !editing.version_undo.empty()) leaving = doc;
    auto step = editing.history.undo(snapshot_to_leave(editing.history.undo_steps().back().snapshot));
    install(std::move(step->snapshot));
    if (leaving) {
        put_version(std::move(editing.version_undo.back()));
        editing.version_undo.pop_back();
        editing.version_redo.push_back(std::move(*leaving));
    }
    if (revert && editing.pending_steps.empty() && !editing.revert_undo.empty()) {
        // A revert the version history already shows: its marker goes back to where it was.
        edit::RevertMark mark = std::move(editing.revert_undo.back());
        editing.revert_undo.pop_back();
        editing.current_version = mark.first;
        if (mark.first) {
            mark_current(*mark.first, mark.second);
        }
        editing.revert_redo.push_back(std::move(mark));
    } else {
        editing.pending_steps.push_back(fmt::format("Undo: {}", step->label));
    }
    return std::move(step->label);
}

std::optional<std::string> SessionCore::redo() {
    if (editing.history.redo_steps().empty()) {
        return std::nullopt;
    }
    const bool revert = editing.history.redo_steps().back().label.starts_with(REVERTED);
    std::optional<kavro_core::editor_doc::EditorDoc> leaving;
    if (revert && !editing.version_redo.empty()) leaving = doc;
    auto step = editing.history.redo(snapshot_to_leave(editing.history.redo_steps().back().snapshot));
    install(std::move(step->snapshot));
    if (leaving) {
        put_version(std::move(editing.version_redo.back()));
        editing.version_redo.pop_back();
        editing.version_undo.push_back(std::move(*leaving));
    }
    if (revert && editing.pending_steps.empty() && !editing.revert_redo.empty()) {
        edit::RevertMark mark = std::move(editing.revert_redo.back());
        editing.revert_redo.pop_back();
        mark_current(mark.second, mark.first);
        editing.current_version = mark.second;
        editing.revert_undo.push_back(std::move(mark));
    } else {
        editing.pending_steps.push_back(fmt::format("Redo: {}", step->label));
    }
    return std::move(step->label);
}

void SessionCore::toggle_track(TrackSwitch what, const TrackId& row) {
    TrackSet& rows = what == TrackSwitch::Lock   ? editing.locked
                     : what == TrackSwitch::Hide ? editing.hidden
                                                 : editing.muted;
    if (!rows.erase(row)) {
        rows.insert(row);
    }
    if (what == TrackSwitch::Mute) {
        listener().installed(true);
    } else if (what == TrackSwitch::Lock) {
        sync_locks();
    }
}

void SessionCore::sync_locks() {
    edit::Locks locks;
    for (const TrackId& row : editing.locked) {
        switch (row.kind) {
            case TrackId::Kind::Overlay:
                locks.layers.insert(row.lane);
                break;
            case TrackId::Kind::Music:
                locks.music.insert(row.lane);
                break;
            case TrackId::Kind::Effects:
                locks.effects.insert(row.lane);
                break;
            case TrackId::Kind::Main:
                locks.main = true;
                break;
            default:
                break;
        }
    }
    editing.locks = std::move(locks);
}

}  // namespace kavro_editor::editor
