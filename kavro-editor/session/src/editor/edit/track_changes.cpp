// The main track's changes the edits share: rippling a deletion with its marks, laying out and packing an own
// video's cuts, taking cuts out and putting them in, and marking the track so that the links follow its cuts.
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
    if (facts == nullptr || rules().may_pack(facts)) {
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
    if (rules().may_pack(facts ? &*facts : nullptr)) {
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

}  // namespace kavro_editor::editor
