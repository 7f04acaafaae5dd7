// The edit transaction: every change of the timeline passes through here as one undoable step.
//
// The snapshot before the change shares the editor's lists; the working copy handed to the change borrows the
// document's own equal lists (`List::lend`), so an operation that takes a list to change it moves it instead of
// copying it. Lists the change leaves alone are never copied, compared element by element or written back.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "editor/edit/held.h"
#include "kavro_core/edits/link.h"
#include "kavro_core/edits/room.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/rules.h"

namespace kavro_editor::editor {
namespace {

namespace json = kavro_core::json;
namespace link = kavro_core::edits::link;
using kavro_core::model::Item;

/// Repeats of one gesture fold into one step while they come less than this apart.
constexpr auto MERGE_WINDOW = std::chrono::milliseconds(1500);

// The loans of the document's lists to the working copy.
struct Loans {
    edit::List<Item>::Loan items;
    edit::List<kavro_core::overlays::Overlay>::Loan overlays;
    edit::List<kavro_core::music::MusicClip>::Loan music;
    edit::List<kavro_core::effects::EffectClip>::Loan effects;
    edit::List<kavro_core::edits::markers::Marker>::Loan markers;
};

// A cut list the change left as it was, apart from the link tags it was given: the same cuts, each with one
// kept key more.
bool same_apart_from_tags(const std::vector<Item>& tagged, const std::vector<Item>& before) {
    if (tagged.size() != before.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        const Item& a = tagged[i];
        const Item& b = before[i];
        if (a.index != b.index || a.start != b.start || a.end != b.end || a.phrase_index != b.phrase_index ||
            a.visual != b.visual || a.video_offset != b.video_offset || a.motion != b.motion ||
            a.keyword != b.keyword || a.extra.size() != b.extra.size() + 1 || !a.extra.contains(link::LINK_TAG)) {
            return false;
        }
        for (const auto& kv : b.extra) {
            const json::Value* v = a.extra.if_contains(kv.key());
            if (v == nullptr || *v != kv.value()) {
                return false;
            }
        }
    }
    return true;
}

// A list the following left equal keeps the snapshot's storage; the equal copy is freed in a quiet frame.
template <class T>
void take_if_changed(edit::List<T>& list, std::vector<T>&& followed, edit::Graveyard& graveyard) {
    if (followed != *list) {
        list = std::move(followed);
    } else {
        graveyard.keep(std::move(followed));
    }
}

// The latest end of the layers, effect clips, music clips and captions; not-a-number ends are skipped.
double layers_end(const Snapshot& s) {
    double end = edit::captions_end(s);
    auto reach = [&end](double e) {
        if (e > end) {
            end = e;
        }
    };
    for (const auto& o : *s.overlays) {
        reach(o.end);
    }
    for (const auto& e : *s.effects) {
        reach(e.end);
    }
    for (const auto& m : *s.music) {
        reach(m.end);
    }
    return end;
}

}  // namespace

bool EditorState::edit(std::string_view label, Change change) {
    return transact(label, std::nullopt, std::move(change)) == Outcome::Installed;
}

bool EditorState::edit_merge(std::string_view label, std::string_view key, Change change) {
    return transact(label, key, std::move(change)) == Outcome::Installed;
}

bool EditorState::edit_with(std::string_view label, std::optional<std::string_view> key, Change change) {
    return transact(label, key, std::move(change)) == Outcome::Installed;
}

EditorState::Outcome EditorState::transact(std::string_view label, std::optional<std::string_view> key, Change change) {
    using kavro_core::model::Kind;
    if (doc.project.kind == Kind::Lyric) {
        return Outcome::NotRun;
    }
    const bool own = doc.project.kind == Kind::Own;
    const bool follow = editing.linkage && own;

    Snapshot before = snapshot();
    Snapshot work = before;
    Loans loans{work.items.lend(doc.project.items), work.overlays.lend(doc.overlays), work.music.lend(doc.music),
                work.effects.lend(doc.effects), work.markers.lend(doc.markers)};
    edit::List<Item>::Watch tagged;
    if (follow) {
        work.items = link::tag_items(work.items.take());
        tagged = work.items.watch();
    }

    Snapshot after = change(std::move(work));
    change = nullptr;  // what the change held goes now
    loans.items.end();
    loans.overlays.end();
    loans.music.end();
    loans.effects.end();
    loans.markers.end();
    Hollow hollow{loans.items.used(), loans.overlays.used(), loans.music.used(), loans.effects.used(),
                  loans.markers.used()};

    // Normalising, own projects only: the magnet, linked layers, layer room.
    if (own && editing.magnet && edit::content_gaps(*after.items)) {
        after.items = kavro_core::own_track::packed(after.items.take());
    }
    if (follow) {
        if (after.items.is(tagged)) {
            // Untouched: without its tags the working list is the document's own again.
            std::vector<Item> own_cuts = link::strip_tags(after.items.take());
            if (hollow.items) {
                doc.project.items = std::move(own_cuts);
                hollow.items = false;
            }
            after.items = before.items;
        } else if (same_apart_from_tags(*after.items, *before.items)) {
            after.items = before.items;
        } else {
            const auto& locks = editing.locks;
            link::Followed followed =
                link::follow_linked(*before.items, *after.items, *after.overlays, *after.music, *after.effects,
                                    link::LockedLanes{locks.layers, locks.music, locks.effects}, editing.link_kinds);
            take_if_changed(after.overlays, std::move(followed.overlays), graveyard_);
            take_if_changed(after.music, std::move(followed.music), graveyard_);
            take_if_changed(after.effects, std::move(followed.effects), graveyard_);
            after.items = link::strip_tags(after.items.take());
        }
    }
    if (own) {
        const double end = layers_end(after);
        if (after.items.alone()) {
            std::vector<Item> cuts = after.items.take();
            auto roomed = kavro_core::edits::room::with_layer_room(std::move(cuts), end);
            after.items = roomed ? std::move(*roomed) : std::move(cuts);
        } else if (auto roomed = kavro_core::edits::room::with_layer_room(*after.items, end)) {
            after.items = std::move(*roomed);
        }
    }

    auto refill_all = [&](Snapshot& from) {
        held::refill(doc.project.items, hollow.items, from.items);
        held::refill(doc.overlays, hollow.overlays, from.overlays);
        held::refill(doc.music, hollow.music, from.music);
        held::refill(doc.effects, hollow.effects, from.effects);
        held::refill(doc.markers, hollow.markers, from.markers);
    };
    if (after == before) {
        refill_all(after);
        return Outcome::Same;
    }
    if (auto row = edit::locked_track_of(before, after, editing.locked)) {
        say(fmt::format("The {} track is locked.", edit::track_name(*row)));
        refill_all(before);
        return Outcome::Locked;
    }

    const bool merging = key && editing.merge_key == *key && editing.merge_edits == editing.edit_count &&
                         clock() - editing.merge_at < MERGE_WINDOW;
    if (!merging) {
        // Use records of content-library items join here once the content library is part of the editor.
        // The steps the record drops (the redo list, the oldest beyond the limit) are freed later, in a quiet frame.
        auto& history = editing.history;
        std::vector<kavro_core::edits::history::Step<Snapshot>> dropped(history.redo_steps().begin(),
                                                                        history.redo_steps().end());
        if (history.undo_steps().size() >= history.limit() && !history.undo_steps().empty()) {
            dropped.push_back(history.undo_steps().front());
        }
        history.record(label, std::move(before));
        for (auto& step : dropped) {
            graveyard_.keep(std::move(step.snapshot));
        }
        editing.pending_steps.emplace_back(label);
        editing.revert_redo.clear();
    } else {
        graveyard_.keep(std::move(before));
    }
    install(std::move(after), nullptr, hollow);
    if (key) {
        editing.merge_key = std::string(*key);
        editing.merge_at = clock();
        editing.merge_edits = editing.edit_count;
    } else {
        editing.merge_key.reset();
    }
    return Outcome::Installed;
}

}  // namespace kavro_editor::editor
