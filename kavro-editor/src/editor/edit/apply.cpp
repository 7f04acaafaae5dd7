// Installing a snapshot, undo and redo, and the track switches.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "editor/edit/held.h"
#include "kavro_core/json.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
using kavro_core::model::Kind;

// Undo and redo know a revert by this start of its label, so labels of revert steps have to begin
// with exactly these words.
constexpr std::string_view REVERTED = "Reverted to ";

// No value and no key count as equal; a value on one side only is a difference.
bool same_value(const std::optional<json::Value>& v, const json::Kept& options, const char* key) {
    const json::Value* now = options.if_contains(key);
    return v ? now != nullptr && *now == *v : now == nullptr;
}

// An absent value removes the key, so a setting the restored state did not have does not linger.
void put_value(json::Kept& options, const char* key, std::optional<json::Value> v) {
    if (v) {
        json::set(options, key, std::move(*v));
    } else {
        json::remove(options, key);
    }
}

// Ids of a list, for checking many picked ids at once.
template <class Clip>
std::unordered_set<std::string_view> ids_of(const std::vector<Clip>& clips) {
    // The views point into the clips' own ids, so the set may be used only while the list stays
    // unchanged.
    std::unordered_set<std::string_view> ids;
    ids.reserve(clips.size());
    for (const Clip& c : clips) {
        ids.insert(c.id);
    }
    return ids;
}

template <class Clip>
void keep_if_there(std::optional<std::string>& picked, const std::vector<Clip>& clips) {
    if (picked && std::none_of(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == *picked; })) {
        picked.reset();
    }
}

// One set is built for all picked ids, so the list is not searched again for each of them. With
// nothing picked even that is skipped.
template <class Clip>
void keep_those_there(std::set<std::string>& picked, const std::vector<Clip>& clips) {
    if (picked.empty()) {
        return;
    }
    const auto ids = ids_of(clips);
    std::erase_if(picked, [&](const std::string& id) { return !ids.contains(id); });
}

}  // namespace

// Leaves the document's lists filled. A list not yet held is copied in full or its begun copy
// finished; a held one is handed out again without copying its elements.
Snapshot EditorState::snapshot() {
    Snapshot s = edit::settings_of(doc.project.options);
    s.items = held::shared(doc.project.items, shared_.items, shared_.copies.items);
    s.overlays = held::shared(doc.overlays, shared_.overlays, shared_.copies.overlays);
    s.music = held::shared(doc.music, shared_.music, shared_.copies.music);
    s.effects = held::shared(doc.effects, shared_.effects, shared_.copies.effects);
    s.markers = held::shared(doc.markers, shared_.markers, shared_.copies.markers);
    return s;
}

// Cheaper than snapshot() but leaves the document unfinished: lists that are not held are moved
// out and marked in `hollow`. An install() given the same `hollow` has to follow before the lists
// are read again.
Snapshot EditorState::current_moving(Hollow& hollow) {
    Snapshot s = edit::settings_of(doc.project.options);
    s.items = held::moved_out(doc.project.items, shared_.items, shared_.copies.items, hollow.items, graveyard_);
    s.overlays = held::moved_out(doc.overlays, shared_.overlays, shared_.copies.overlays, hollow.overlays, graveyard_);
    s.music = held::moved_out(doc.music, shared_.music, shared_.copies.music, hollow.music, graveyard_);
    s.effects = held::moved_out(doc.effects, shared_.effects, shared_.copies.effects, hollow.effects, graveyard_);
    s.markers = held::moved_out(doc.markers, shared_.markers, shared_.copies.markers, hollow.markers, graveyard_);
    return s;
}

// No list is hollow here, so install() never needs the earlier state and a null `was` is enough.
void EditorState::apply(Snapshot next) { install(std::move(next), nullptr, Hollow{}); }

// Does at most one piece of work per call and returns true while some is left, so the caller knows
// to come back in a later frame.
bool EditorState::tidy() {
    auto left = [this] {
        return !graveyard_.empty() || !shared_.items || !shared_.overlays || !shared_.music || !shared_.effects ||
               !shared_.markers;
    };
    if (tidied_at_ != editing.edit_count) {
        // An edit went in since the last look (or this is the first frame): this frame shows it; the work waits for
        // the next one.
        tidied_at_ = editing.edit_count;
        return left();
    }
    // A piece is about a millisecond of copying or freeing, whatever the lists hold.
    constexpr std::size_t PIECE = edit::Graveyard::PIECE;
    auto& copies = shared_.copies;
    // Freeing comes before copying. hold_piece returns false for a list that is already held, so
    // the chain passes on to the next one and stops at the first that did some copying.
    if (!graveyard_.empty()) {
        graveyard_.free_piece();
    } else if (!held::hold_piece(doc.project.items, shared_.items, copies.items, PIECE) &&
               !held::hold_piece(doc.overlays, shared_.overlays, copies.overlays, PIECE) &&
               !held::hold_piece(doc.music, shared_.music, copies.music, PIECE) &&
               !held::hold_piece(doc.effects, shared_.effects, copies.effects, PIECE)) {
        (void)held::hold_piece(doc.markers, shared_.markers, copies.markers, PIECE);
    }
    return left();
}

void EditorState::install(Snapshot next, const Snapshot* was, const Hollow& hollow) {
    auto& options = doc.project.options;
    // Compared before the new values are written, since afterwards both sides would match and a
    // changed voice or lane volume would not be noticed.
    bool sound = !same_value(next.voice_audio, options.extra, edit::VOICE_AUDIO) ||
                 !same_value(next.lane_volume, options.extra, edit::LANE_VOLUME);

    put_value(options.extra, edit::CAPTIONS, std::move(next.captions));
    put_value(options.extra, edit::CAPTION_LANGUAGES, std::move(next.caption_languages));
    put_value(options.extra, edit::VOICE_AUDIO, std::move(next.voice_audio));
    put_value(options.extra, edit::LANE_VOLUME, std::move(next.lane_volume));
    options.orientation = std::move(next.frame.orientation);
    options.frame = std::move(next.frame.frame);
    options.canvas = std::move(next.frame.canvas);
    options.frame_rate = next.frame.frame_rate;

    // The |= runs each install whatever came before; a short-circuiting || would skip the later
    // lists after the first change. Effects and markers are installed too, but their result does
    // not lead to a remix.
    sound |= held::install(doc.project.items, shared_.items, shared_.copies.items, std::move(next.items),
                           was ? &was->items : nullptr, hollow.items, graveyard_);
    sound |= held::install(doc.overlays, shared_.overlays, shared_.copies.overlays, std::move(next.overlays),
                           was ? &was->overlays : nullptr, hollow.overlays, graveyard_);
    sound |= held::install(doc.music, shared_.music, shared_.copies.music, std::move(next.music),
                           was ? &was->music : nullptr, hollow.music, graveyard_);
    held::install(doc.effects, shared_.effects, shared_.copies.effects, std::move(next.effects),
                  was ? &was->effects : nullptr, hollow.effects, graveyard_);
    held::install(doc.markers, shared_.markers, shared_.copies.markers, std::move(next.markers),
                  was ? &was->markers : nullptr, hollow.markers, graveyard_);

    const auto& items = doc.project.items;
    // For this kind the length follows from the items: it is the end of the last one, or 0 with
    // none. Other kinds keep the duration they have.
    if (doc.project.kind == Kind::Own) {
        doc.project.duration = items.empty() ? 0 : items.back().end;
    }
    doc.refresh_windows();
    if (sound) {
        // The media file maps follow the sound once the editor keeps them.
        this->sound.remix(doc, editing.muted);
    }
    // With a duration of 10, a playhead at 12 goes back to 10. A negative duration counts as 0.
    const double d = doc.project.duration;
    if (playhead < 0) {
        playhead = 0;
    } else if (playhead > std::max(d, 0.0)) {
        playhead = std::max(d, 0.0);
    }
    // Each install moves the autosave to one second from now, so a quick run of edits keeps
    // putting it off.
    editing.autosave_at = clock() + std::chrono::seconds(1);
    // The new count makes the next tidy() call leave its work for a later frame.
    ++editing.edit_count;

    Pick& pick = editing.pick;
    const std::uint64_t cuts = items.size();
    // Cuts are picked by index, so only the number of items can be checked, while the clips
    // further down are looked up by id.
    if (pick.cut && *pick.cut >= cuts) {
        pick.cut.reset();
    }
    std::erase_if(pick.cut_set, [&](std::uint64_t i) { return i >= cuts; });
    // A transition sits between two items, so index 0 is never valid: with 3 items, 1 and 2 are
    // kept.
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

std::optional<std::string> EditorState::undo() {
    // Has to come before current_moving(), which may empty the document's lists; returning after
    // it would leave them so.
    if (editing.history.undo_steps().empty()) {
        return std::nullopt;
    }
    Hollow hollow;
    auto step = editing.history.undo(current_moving(hollow));
    // The state just left is now the newest redo step. Its snapshot holds the elements of the
    // hollow lists, which install() needs to tell what changed.
    install(std::move(step->snapshot), &editing.history.redo_steps().back().snapshot, hollow);

    const bool revert = step->label.starts_with(REVERTED);
    // With steps still pending, a revert is noted like an ordinary undo instead of moving the
    // marker.
    if (revert && editing.pending_steps.empty() && !editing.revert_undo.empty()) {
        // A revert the version history already shows: its marker goes back to where it was.
        edit::RevertMark mark = std::move(editing.revert_undo.back());
        editing.revert_undo.pop_back();
        editing.current_version = mark.first;
        // There may have been no current version before the revert; the field is then cleared and
        // nothing is marked.
        if (mark.first) {
            mark_current(*mark.first);
        }
        editing.revert_redo.push_back(std::move(mark));
    } else {
        editing.pending_steps.push_back(fmt::format("Undo: {}", step->label));
    }
    // The label is moved out last, because the revert test and the pending step read it above.
    return std::move(step->label);
}

// Mirrors undo(): the state left is now the newest undo step, and a revert's marker goes forward
// to `second`, which needs no check for absence.
std::optional<std::string> EditorState::redo() {
    if (editing.history.redo_steps().empty()) {
        return std::nullopt;
    }
    Hollow hollow;
    auto step = editing.history.redo(current_moving(hollow));
    install(std::move(step->snapshot), &editing.history.undo_steps().back().snapshot, hollow);

    const bool revert = step->label.starts_with(REVERTED);
    if (revert && editing.pending_steps.empty() && !editing.revert_redo.empty()) {
        edit::RevertMark mark = std::move(editing.revert_redo.back());
        editing.revert_redo.pop_back();
        mark_current(mark.second);
        editing.current_version = mark.second;
        editing.revert_undo.push_back(std::move(mark));
    } else {
        editing.pending_steps.push_back(fmt::format("Redo: {}", step->label));
    }
    return std::move(step->label);
}

void EditorState::toggle_track(TrackSwitch what, const TrackId& row) {
    TrackSet& rows = what == TrackSwitch::Lock   ? editing.locked
                     : what == TrackSwitch::Hide ? editing.hidden
                                                 : editing.muted;
    // If nothing was erased the row was off, so it is switched on. No edit is made here, so the
    // switch adds no undo step.
    if (!rows.erase(row)) {
        rows.insert(row);
    }
    if (what == TrackSwitch::Mute) {
        sound.remix(doc, editing.muted);
    } else if (what == TrackSwitch::Lock) {
        sync_locks();
    }
}

// Rebuilds the locks from nothing, so an unlocked row drops out by itself. It has to run after
// each change to `locked`: an overlay row on lane 2 and the main row give layers {2} and main
// true.
void EditorState::sync_locks() {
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
