// The edit transaction: every change of the timeline passes through here as one undoable step.
//
// The snapshot before the change shares the document's lists and the working copy shares them too: a change
// copies only the elements it changes, and a list it leaves alone compares equal at its first pointer. What the
// rules ask of whole lists (the gaps and order of the main track, where each clip list's clips start and end) is
// kept between transactions (`edit::Memo`) and carried over each change by reading only what it touched.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

namespace json = kavro_core::json;
namespace link = kavro_core::edits::link;

/// Repeats of one gesture fold into one step while they come less than this apart.
constexpr auto MERGE_WINDOW = std::chrono::milliseconds(1500);

// A list the following left equal keeps the snapshot's list, so that it stays shared.
template <class T>
void take_if_changed(edit::List<T>& list, edit::List<T>&& followed) {
    if (!(followed == list)) {
        list = std::move(followed);
    }
}

// The index of a clip list, made when the list is new and kept while it is in use.
template <class T>
const link::ClipIndex& index_of(edit::Recent<T, link::ClipIndex>& recent, const edit::List<T>& list) {
    if (const link::ClipIndex* known = recent.find(list)) {
        return *known;
    }
    return recent.remember(list, link::ClipIndex::of(list));
}

// The latest end of a clip list (not-a-number ends skipped): kept with its index, or read from every clip.
template <class T>
double latest_end(edit::Recent<T, link::ClipIndex>& recent, const edit::List<T>& list) {
    if (const link::ClipIndex* known = recent.find(list)) {
        return known->latest_end;
    }
    double end = -std::numeric_limits<double>::infinity();
    for (const T& clip : list) {
        if (clip.end > end) {
            end = clip.end;
        }
    }
    return end;
}

// The latest end of the layers, effect clips, music clips and captions; not-a-number ends are skipped.
double layers_end(const Snapshot& s, edit::Memo& memo) {
    double end = edit::captions_end(s);
    for (const double e :
         {latest_end(memo.layers, s.overlays), latest_end(memo.effects, s.effects), latest_end(memo.music, s.music)}) {
        if (e > end) {
            end = e;
        }
    }
    return end;
}

}  // namespace

bool SessionCore::edit(std::string_view label, Change change) {
    return transact(label, std::nullopt, std::move(change)) == Outcome::Installed;
}

bool SessionCore::edit_merge(std::string_view label, std::string_view key, Change change) {
    return transact(label, key, std::move(change)) == Outcome::Installed;
}

bool SessionCore::edit_with(std::string_view label, std::optional<std::string_view> key, Change change) {
    return transact(label, key, std::move(change)) == Outcome::Installed;
}

bool SessionCore::edit_rippling(std::string_view label, bool rippling, Change change,
                                std::optional<std::string_view> key) {
    rippling_ = rippling;
    const Outcome outcome = transact(label, key, std::move(change));
    rippling_ = false;
    return outcome == Outcome::Installed;
}

// The steps of one transaction, in order: the working copy, the change, the own-project rules, the verdict,
// the undo step, installing.
class SessionCore::Transaction {
  public:
    Transaction(SessionCore& editor, std::string_view label, std::optional<std::string_view> key)
        : ed_(editor), label_(label), key_(key) {
        using kavro_core::model::Kind;
        own_ = kavro_core::model::is_own(ed_.doc.project);
        follow_ = ed_.editing.linkage && own_;
        ed_.made_memo();
    }

    Outcome run(Change change) {
        if (ed_.doc.project.kind == kavro_core::model::Kind::Lyric) {
            return Outcome::NotRun;
        }
        Snapshot after = change(working_copy());
        ed_.unmarked_.reset();
        // The ripple's places are told to following, and are no use after it.
        const auto rippled = std::exchange(ed_.memo_->rippled, std::nullopt);
        change = nullptr;  // what the change held goes now
        if (own_) {
            apply_magnet(after);
            if (follow_) {
                follow_links(after, rippled && rippled->track.shares(after.items) ? &*rippled : nullptr);
            }
            make_layer_room(after);
        }
        if (after == before_) {
            return Outcome::Same;
        }
        if (auto row = edit::locked_track_of(before_, after, ed_.editing.locked)) {
            ed_.say(fmt::format("The {} track is locked.", edit::track_name(*row)));
            return Outcome::Locked;
        }
        // Every project's track is remembered: deleting into gaps asks whether it is tidy.
        remember_track(after);
        if (ed_.on_edit) {
            ed_.on_edit(before_, after);
        }
        record_step();
        ed_.install(std::move(after));
        remember_gesture();
        return Outcome::Installed;
    }

  private:
    // The state before, which is also the copy handed to the change (its lists are shared: the change copies what
    // it changes). With following on, the cuts are marked first, in place.
    Snapshot working_copy() {
        before_ = ed_.snapshot();
        if (follow_ && ed_.rippling_) {
            tags_ = link::fresh_tags();
            ed_.unmarked_.emplace(before_.items, tags_.epoch);
        } else if (follow_) {
            tags_ = link::tag_items(before_.items);
        }
        return before_;
    }

    // The facts of the track before the change: kept from an earlier transaction, or read from every cut once.
    // `gaps`: the gaps must be known.
    kavro_core::own_track::TrackFacts before_facts(bool gaps) {
        edit::Memo& memo = *ed_.memo_;
        const kavro_core::own_track::TrackFacts* known = memo.tracks.find(before_.items);
        if (known == nullptr || (gaps && !known->gaps)) {
            return memo.tracks.remember(before_.items, kavro_core::own_track::facts_of(before_.items));
        }
        return *known;
    }

    // The facts of the track the transaction installs, carried over from those of the track before (or those the
    // magnet worked out, when the track is still the one it read: a ripple touches every later cut, and reading
    // them twice cost as much as the magnet).
    void remember_track(const Snapshot& after) {
        if (magnet_read_ && magnet_read_->first.shares(after.items)) {
            ed_.memo_->tracks.remember(after.items, magnet_read_->second);
            return;
        }
        // The change may have handed in the facts of its track (a ripple works them out while laying it out).
        if (ed_.memo_->tracks.find(after.items) != nullptr) {
            return;
        }
        const auto known = before_facts(false);
        ed_.memo_->tracks.remember(after.items, kavro_core::own_track::facts_after(before_.items, known, after.items));
    }

    // The magnet closes the gaps between cuts.
    void apply_magnet(Snapshot& after) {
        if (!ed_.editing.magnet) {
            return;
        }
        // The change may hand in a track whose facts are known already (the saved gaps closed on the opening's job).
        const kavro_core::own_track::TrackFacts* known = ed_.memo_->tracks.find(after.items);
        const auto facts = known != nullptr && known->gaps
                               ? *known
                               : kavro_core::own_track::facts_after(before_.items, before_facts(true), after.items);
        const bool gaps = facts.gaps ? facts.gaps->inside : edit::content_gaps(after.items);
        if (gaps) {
            after.items = kavro_core::own_track::packed(std::move(after.items));
        } else {
            magnet_read_.emplace(after.items, facts);
        }
    }

    // Layers, music and effects linked to the cuts follow them. Cuts equal to the ones before are the ones before,
    // so that nothing is recorded for them.
    // `rippled`: the places by which the change made this track of the track before, when it did.
    void follow_links(Snapshot& after, const edit::Memo::Rippled* rippled) {
        if (after.items == before_.items) {
            after.items = before_.items;
            return;
        }
        const auto& locks = ed_.editing.locks;
        edit::Memo& memo = *ed_.memo_;
        const link::Known known{before_facts(false).sorted,
                                &index_of(memo.layers, after.overlays),
                                &index_of(memo.music, after.music),
                                &index_of(memo.effects, after.effects),
                                rippled && !rippled->put_in ? &rippled->positions : nullptr,
                                rippled && rippled->put_in ? &rippled->positions : nullptr};
        link::Followed followed = link::follow_linked(
            before_.items, after.items, tags_, after.overlays, after.music, after.effects,
            link::LockedLanes{locks.layers, locks.music, locks.effects}, ed_.editing.link_kinds, &known);
        take_if_changed(after.overlays, std::move(followed.overlays));
        take_if_changed(after.music, std::move(followed.music));
        take_if_changed(after.effects, std::move(followed.effects));
    }

    // Room on the main track for the layers that reach past its end.
    void make_layer_room(Snapshot& after) {
        const double end = layers_end(after, *ed_.memo_);
        if (auto roomed = kavro_core::edits::room::with_layer_room(std::move(after.items), end)) {
            after.items = std::move(*roomed);
        }
    }

    // A new undo step, unless this repeats the last gesture within the merge window.
    void record_step() {
        auto& editing = ed_.editing;
        const bool merging = key_ && editing.merge_key == *key_ && editing.merge_edits == editing.edit_count &&
                             ed_.clock() - editing.merge_at < MERGE_WINDOW;
        if (merging) {
            return;
        }
        // The steps the record drops (the redo list, the oldest beyond the limit) are freed later, in quiet frames.
        auto& history = editing.history;
        std::vector<kavro_core::edits::history::Step<Snapshot>> dropped(history.redo_steps().begin(),
                                                                        history.redo_steps().end());
        if (history.undo_steps().size() >= history.limit() && !history.undo_steps().empty()) {
            dropped.push_back(history.undo_steps().front());
        }
        history.record(label_, std::move(before_));
        for (auto& step : dropped) {
            ed_.graveyard_.keep(std::move(step.snapshot));
        }
        editing.pending_steps.emplace_back(label_);
        editing.revert_redo.clear();
    }

    // What the next call needs to fold a repeat of this gesture into the same step.
    void remember_gesture() {
        auto& editing = ed_.editing;
        if (key_) {
            editing.merge_key = std::string(*key_);
            editing.merge_at = ed_.clock();
            editing.merge_edits = editing.edit_count;
        } else {
            editing.merge_key.reset();
        }
    }

    SessionCore& ed_;
    std::string_view label_;
    std::optional<std::string_view> key_;
    bool own_ = false;
    bool follow_ = false;
    Snapshot before_;
    link::Tags tags_;
    /// The track the magnet read and left as it was, with its facts.
    std::optional<std::pair<edit::List<kavro_core::model::Item>, kavro_core::own_track::TrackFacts>> magnet_read_;
};

kavro_core::edits::gaps::Known SessionCore::known_track() {
    const kavro_core::own_track::TrackFacts* facts = known_facts(doc.project.items);
    return facts != nullptr && facts->tidy == true ? kavro_core::edits::gaps::Known::Tidy
                                                   : kavro_core::edits::gaps::Known::Nothing;
}

SessionCore::RippleMarks SessionCore::ripple_marks(const edit::List<kavro_core::model::Item>& cuts,
                                                   const kavro_core::own_track::TrackFacts* facts) {
    // This is the rippling change's own layout of the track before, and nothing has marked it yet.
    const auto claimed = claim_marking(cuts);
    if (!claimed) {
        return {};
    }
    RippleMarks marks{true, *claimed};
    // The magnet may move cuts the layout did not mark.
    if (facts == nullptr || magnet_may_pack(facts)) {
        kavro_core::edits::link::tag_items(cuts, {marks.epoch});
        marks.whole = std::exchange(marks.epoch, 0);
    }
    return marks;
}

edit::List<kavro_core::model::Item> SessionCore::ripple_delete(const edit::List<kavro_core::model::Item>& cuts,
                                                               const std::vector<std::size_t>& positions) {
    const kavro_core::own_track::TrackFacts* facts = known_facts(cuts);
    const RippleMarks marks = ripple_marks(cuts, facts);
    if (facts == nullptr) {
        return kavro_core::own_track::ripple_delete(cuts, positions);
    }
    kavro_core::own_track::Track out = kavro_core::own_track::ripple_delete(cuts, *facts, positions, marks.epoch);
    memo_->tracks.remember(out.cuts, out.facts);
    if (marks.own) {
        memo_->rippled.emplace(edit::Memo::Rippled{out.cuts, std::move(out.dropped)});
    }
    return std::move(out.cuts);
}

kavro_core::own_track::LayOut SessionCore::one_cut_layout() {
    return [this](const edit::List<kavro_core::model::Item>& cuts, kavro_core::own_track::CutChange change) {
        return laid_out_with(cuts, std::move(change));
    };
}

edit::List<kavro_core::model::Item> SessionCore::laid_out_with(const edit::List<kavro_core::model::Item>& cuts,
                                                               kavro_core::own_track::CutChange change) {
    const kavro_core::own_track::TrackFacts* facts = known_facts(cuts);
    const RippleMarks marks = ripple_marks(cuts, facts);
    // The changed cut was copied from its cut before the track was marked whole: it is marked as that cut.
    const auto mark_changed = [&](std::uint64_t epoch) {
        if (change.position < cuts.size()) {
            change.cut.mark.set({epoch, change.position, cuts[change.position].start});
        }
    };
    if (marks.whole != 0) {
        mark_changed(marks.whole);
    }
    std::optional<kavro_core::own_track::Track> out;
    if (facts != nullptr) {
        out = kavro_core::own_track::laid_out_with(cuts, *facts, change, marks.epoch);
    }
    if (!out) {
        // The plain layout moves cuts nothing marked.
        if (marks.epoch != 0) {
            kavro_core::edits::link::tag_items(cuts, {marks.epoch});
            mark_changed(marks.epoch);
        }
        return kavro_core::own_track::laid_out_with(cuts, std::move(change));
    }
    memo_->tracks.remember(out->cuts, out->facts);
    if (marks.own) {
        // Every cut stands where it stood: following finds each by its place, as after a ripple that took none out.
        memo_->rippled.emplace(edit::Memo::Rippled{out->cuts, {}});
    }
    return std::move(out->cuts);
}

std::optional<edit::List<kavro_core::model::Item>> SessionCore::placed_packed(
    const edit::List<kavro_core::model::Item>& cuts, std::size_t position, double start) {
    edit::Memo& memo = made_memo();
    // The transaction reads every cut for the magnet when it knows nothing of the track: read them here instead.
    const kavro_core::own_track::TrackFacts* facts = memo.tracks.find(cuts);
    if (facts == nullptr || !facts->gaps) {
        facts = &memo.tracks.remember(cuts, kavro_core::own_track::facts_of(cuts));
    }
    return kavro_core::own_track::placed_packed(cuts, *facts, position, start);
}

edit::List<kavro_core::model::Item> SessionCore::took_out(edit::List<kavro_core::model::Item> cuts,
                                                          std::vector<std::size_t> positions) {
    edit::Memo& memo = made_memo();
    unmarked_.reset();
    memo.rippled.emplace(edit::Memo::Rippled{cuts, std::move(positions)});
    return cuts;
}

std::optional<std::uint64_t> SessionCore::claim_marking(const edit::List<kavro_core::model::Item>& cuts) {
    if (!unmarked_ || !unmarked_->first.shares(cuts)) {
        return std::nullopt;
    }
    const std::uint64_t epoch = unmarked_->second;
    unmarked_.reset();
    return epoch;
}

bool SessionCore::magnet_may_pack(const kavro_core::own_track::TrackFacts* facts) const {
    return editing.magnet && (facts == nullptr || !facts->gaps || facts->gaps->inside);
}

void SessionCore::mark_whole(const edit::List<kavro_core::model::Item>& cuts) {
    if (const auto epoch = claim_marking(cuts)) {
        kavro_core::edits::link::tag_items(cuts, {*epoch});
    }
}

edit::List<kavro_core::model::Item> SessionCore::put_in(const edit::List<kavro_core::model::Item>& cuts,
                                                        edit::List<kavro_core::model::Item> made,
                                                        std::vector<std::size_t> positions,
                                                        const std::optional<kavro_core::own_track::TrackFacts>& facts) {
    edit::Memo& memo = made_memo();
    const auto epoch = claim_marking(cuts);
    if (facts) {
        memo.tracks.remember(made, *facts);
    }
    if (!epoch) {
        return made;
    }
    // When the magnet may pack the track, the places no longer hold: the cuts are marked as the cuts before they
    // were made from.
    if (magnet_may_pack(facts ? &*facts : nullptr)) {
        std::size_t in = 0;  // of the positions, those before the cut at hand
        for (std::size_t j = 0; j < made.size(); ++j) {
            if (in < positions.size() && positions[in] == j) {
                ++in;
                continue;
            }
            const std::size_t b = j - in;
            made[j].mark.set({*epoch, b, cuts[b].start});
        }
    }
    memo.rippled.emplace(edit::Memo::Rippled{made, std::move(positions), true});
    return made;
}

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

SessionCore::KnownClips SessionCore::KnownClips::of(const kavro_core::editor_doc::EditorDoc& doc) {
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

SessionCore::Outcome SessionCore::transact(std::string_view label, std::optional<std::string_view> key, Change change) {
    const Outcome outcome = Transaction(*this, label, key).run(std::move(change));
    bury_dropped();
    return outcome;
}

}  // namespace kavro_editor::editor
