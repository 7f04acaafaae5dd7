// What the session knows of its document between transactions (`edit::Memo`): the main track's gaps and facts,
// the clip lists' indexes and the first cut under a moment; and the lists it let go of, freed in quiet frames, and
// the heavy parts taken out for another thread to free.
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "kavro_core/edits/link.h"
#include "kavro_core/edits/room.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session_core.h"
#include "memo.h"

namespace kavro_editor::editor {
namespace {

namespace link = kavro_core::edits::link;

}  // namespace

SessionCore::KnownGaps SessionCore::known_gaps() {
    const kavro_core::own_track::TrackFacts* facts = known_facts(doc.project.items);
    if (facts == nullptr || !facts->gaps) {
        return {};
    }
    return {std::min(facts->gaps->first, doc.project.items.size()), facts->gaps->count};
}

edit::Memo& SessionCore::made_memo() {
    if (!memo_) {
        memo_ = std::make_shared<edit::Memo>();
    }
    return *memo_;
}

const kavro_core::own_track::TrackFacts* SessionCore::known_facts(const edit::List<kavro_core::model::Item>& items) {
    return memo_ ? memo_->tracks.find(items) : nullptr;
}

std::optional<std::size_t> SessionCore::first_cut_under(double t) {
    const auto& items = doc.project.items;
    const kavro_core::own_track::TrackFacts* facts = known_facts(items);
    if (facts != nullptr && facts->sorted) {
        // The ends rise along the track, so the cuts ending after `t` are the last ones, and the first of them is
        // the only candidate: every later one starts no earlier than it.
        const auto at = std::partition_point(items.begin(), items.end(),
                                             [t](const kavro_core::model::Item& cut) { return !(t < cut.end); });
        if (at != items.end() && at->start <= t) {
            return static_cast<std::size_t>(at - items.begin());
        }
        return std::nullopt;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].start <= t && t < items[i].end) {
            return i;
        }
    }
    return std::nullopt;
}

void SessionCore::know_track(const edit::List<kavro_core::model::Item>& items,
                             const kavro_core::own_track::TrackFacts& facts) {
    made_memo().tracks.remember(items, facts);
    bury_dropped();
}

edit::KnownClips edit::KnownClips::of(const kavro_core::editor_doc::EditorDoc& doc) {
    return {doc.overlays, link::ClipIndex::of(doc.overlays), doc.music, link::ClipIndex::of(doc.music),
            doc.effects,  link::ClipIndex::of(doc.effects)};
}

void SessionCore::know_clips(const KnownClips& clips) {
    edit::Memo& memo = made_memo();
    memo.layers.remember(clips.layers, clips.layer_index);
    memo.music.remember(clips.music, clips.music_index);
    memo.effects.remember(clips.effects, clips.effect_index);
    bury_dropped();
}

void SessionCore::bury_dropped() {
    if (!memo_) {
        return;
    }
    for (Snapshot& s : memo_->dropped) {
        graveyard_.keep(std::move(s));
    }
    memo_->dropped.clear();
}

std::shared_ptr<void> SessionCore::take_heavy_parts() {
    struct Heavy {
        kavro_core::editor_doc::EditorDoc doc;
        decltype(editing.history) history;
        std::shared_ptr<edit::Memo> memo;
        edit::Graveyard graveyard;
        edit::KeptCopy kept;
    };
    return std::make_shared<Heavy>(Heavy{std::move(doc), std::move(editing.history), std::move(memo_),
                                         std::move(graveyard_), std::move(kept_copy_)});
}

}  // namespace kavro_editor::editor
