// The edit transaction: every change of the timeline passes through here as one undoable step.
//
// The snapshot before the change shares the document's lists and the working copy shares them too: a change
// copies only the elements it changes, and a list it leaves alone compares equal at its first pointer. What the
// rules ask of whole lists (the gaps and order of the main track, where each clip list's clips start and end) is
// kept between transactions (`edit::Memo`) and carried over each change by reading only what it touched.
#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <utility>

#include "follow.h"
#include "kavro_core/edits/link.h"
#include "kavro_core/edits/room.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_text/captions/track_words.h"
#include "memo.h"
#include "record.h"
#include "verdict.h"

namespace kavro_editor::editor {

namespace link = kavro_core::edits::link;

// The steps of one transaction, in order: the working copy, the change, the own-project rules (the magnet, the
// following of `edit::follow_links`, the room at the end), the verdict (`edit::refused`), the record of the step
// (`edit::record_step`, `edit::name_step`) and installing.
class SessionCore::Transaction {
  public:
    // The rules are the step's for the whole of it: the session's layouts of the track read them too.
    Transaction(SessionCore& editor, const edit::Step& step)
        : ed_(editor), step_(step), rules_(step.rules.value_or(editor.rules())), outer_(editor.stepping_) {
        ed_.stepping_ = rules_;
        own_ = rules_.main_track() != kavro_core::edit_rules::MainTrack::Script;
        follow_ = rules_.follows() && step_.track != edit::TrackChange::EveryTrack;
        ed_.made_memo();
    }
    ~Transaction() { ed_.stepping_ = outer_; }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    edit::Outcome run(Change change) {
        if (ed_.doc.project.kind == kavro_core::model::Kind::Lyric) {
            return edit::Outcome::NotRun;
        }
        Snapshot after = change(working_copy());
        ed_.unmarked_.reset();
        // The ripple's places are told to following, and are no use after it.
        const auto rippled = std::exchange(ed_.memo_->rippled, std::nullopt);
        change = nullptr;  // what the change held goes now
        if (own_) {
            apply_magnet(after);
        }
        // The steps that change the main track (the change itself or the magnet; not the room at its end, which grows
        // and shrinks with what lies past the pictures) name what they take from what lies on it.
        const bool track_changed = !(after.items == before_.items);
        if (own_) {
            if (follow_) {
                follow_links(after, rippled && rippled->track.shares(after.items) ? &*rippled : nullptr);
            }
            make_layer_room(after);
        }
        if (const auto refused = edit::refused(ed_, before_, after, step_.even_if_same, *ed_.memo_)) {
            return *refused;
        }
        if (before_.bin && after.bin) {
            edit::note_drops(*after.bin, *before_.bin);
            edit::note_drops(*before_.bin, *after.bin);
        }
        // Every project's track is remembered: deleting into gaps asks whether it is tidy.
        remember_track(after);
        if (ed_.on_edit) {
            ed_.on_edit(before_, after);
        }
        edit::Taking taking =
            track_changed ? edit::taking_of(ed_, step_, before_, after, own_, moved_edits_) : edit::Taking{};
        const bool merged = edit::record_step(ed_, step_, std::move(before_), ed_.graveyard_);
        ed_.install(std::move(after));
        edit::name_step(ed_, step_, std::move(taking), merged);
        edit::remember_gesture(ed_, step_);
        return edit::Outcome::Installed;
    }

  private:
    // The state before, which is also the copy handed to the change (its lists are shared: the change copies what
    // it changes). With following on, the cuts are marked first, in place.
    Snapshot working_copy() {
        before_ = ed_.snapshot();
        if (step_.bin) {
            before_.bin = edit::bin_entries_of(ed_.doc);
        }
        if (follow_ && step_.track == edit::TrackChange::LaidOut) {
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

    // The magnet closes the gaps between cuts that the change made. Gaps the track held already (saved with the
    // project, or brought back by an undo) are the person's until they close them: packing them here would close
    // them by the main track alone, leaving what lies over them (a title on the black, a sound) over other pictures.
    void apply_magnet(Snapshot& after) {
        if (!rules_.ripples()) {
            return;
        }
        const kavro_core::own_track::TrackFacts known_before = before_facts(true);
        if (known_before.gaps && known_before.gaps->inside) {
            return;
        }
        // The change may hand in a track whose facts are known already (a ripple works them out while laying it out).
        const kavro_core::own_track::TrackFacts* known = ed_.memo_->tracks.find(after.items);
        const auto facts = known != nullptr && known->gaps
                               ? *known
                               : kavro_core::own_track::facts_after(before_.items, known_before, after.items);
        const bool gaps = facts.gaps ? facts.gaps->inside : edit::content_gaps(after.items);
        if (gaps) {
            after.items = kavro_core::own_track::packed(std::move(after.items));
        } else {
            magnet_read_.emplace(after.items, facts);
        }
    }

    // Layers, music, effects and caption words linked to the cuts follow them. Cuts equal to the ones before are the
    // ones before, so that nothing is recorded for them.
    // `rippled`: the places by which the change made this track of the track before, when it did.
    void follow_links(Snapshot& after, const edit::Memo::Rippled* rippled) {
        if (after.items == before_.items) {
            after.items = before_.items;
            return;
        }
        const bool sorted = before_facts(false).sorted;
        moved_edits_ = edit::follow_links({ed_, rules_, *ed_.memo_, before_, tags_, sorted, rippled}, after);
    }

    // Room on the main track for the layers that reach past its end.
    void make_layer_room(Snapshot& after) {
        const double end = edit::layers_end(after, *ed_.memo_);
        if (auto roomed = kavro_core::edits::room::with_layer_room(std::move(after.items), end)) {
            after.items = std::move(*roomed);
        }
    }

    SessionCore& ed_;
    const edit::Step& step_;
    kavro_core::edit_rules::Rules rules_;
    std::optional<kavro_core::edit_rules::Rules> outer_;  // the rules of a step this one runs inside, if any
    bool own_ = false;
    bool follow_ = false;
    Snapshot before_;
    link::Tags tags_;
    /// Where following moved the main caption track's edited words, when it did.
    std::optional<kavro_text::captions::track_words::MovedEdits> moved_edits_;
    /// The track the magnet read and left as it was, with its facts.
    std::optional<std::pair<edit::List<kavro_core::model::Item>, kavro_core::own_track::TrackFacts>> magnet_read_;
};

edit::Stepped SessionCore::edit(const edit::Step& step, Change change) {
    const std::size_t said_before = messages.size();
    edit::Stepped stepped{Transaction(*this, step).run(std::move(change)), {}};
    bury_dropped();
    // A refused step gives what was said while it ran (the transaction's refusal, or the change's own sentence).
    if (!stepped && messages.size() > said_before) {
        stepped.refusal = messages.back();
    }
    return stepped;
}

double edit::layers_end(const Snapshot& s) {
    Memo memo;
    return layers_end(s, memo);
}

bool edit::give_layer_room(kavro_core::editor_doc::EditorDoc& doc) {
    if (!kavro_core::model::is_own(doc.project)) {
        return false;
    }
    auto roomed = kavro_core::edits::room::with_layer_room(doc.project.items, layers_end(snapshot_of(doc)));
    if (!roomed) {
        return false;
    }
    // Only a length that differs is mended: a track the first edit would lay out again to the same length (a video
    // with clips and no picture yet) stays as it was saved.
    const double end = roomed->empty() ? 0.0 : roomed->back().end;
    const double before = doc.project.duration;
    if (std::abs(end - before) <= kavro_core::frame_grid::TIME_TOLERANCE) {
        return false;
    }
    doc.project.items = std::move(*roomed);
    doc.project.duration = end;
    doc.said.changes.push_back(
        fmt::format("The video was saved {} than its pictures and clips need, so it now ends where they do ({}).",
                    end < before ? "longer" : "shorter", kavro_core::format::format_timecode(end)));
    return true;
}

}  // namespace kavro_editor::editor
