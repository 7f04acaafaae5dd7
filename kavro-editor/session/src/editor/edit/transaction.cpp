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
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "kavro_core/edits/link.h"
#include "kavro_core/edits/room.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/edit/took.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_text/captions/track_words.h"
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

// The ids of the clips of `after` that `before` lacks: clips the change put in. None when the change left the list
// alone (it still shares the list before), so that a change of the track alone reads no clip list.
template <class T>
void put_in_ids(const edit::List<T>& before, const edit::List<T>& after, std::set<std::string, std::less<>>& out) {
    if (after.shares(before)) {
        return;
    }
    std::unordered_set<std::string_view> was;
    for (const T& clip : before) {
        was.insert(clip.id);
    }
    for (const T& clip : after) {
        if (!was.contains(clip.id)) {
            out.insert(clip.id);
        }
    }
}

}  // namespace

// The steps of one transaction, in order: the working copy, the change, the own-project rules, the verdict,
// the undo step, installing.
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
        if (after == before_ && !step_.even_if_same) {
            return edit::Outcome::Same;
        }
        if (auto row = edit::locked_track_of(before_, after, ed_.editing.locked)) {
            ed_.say(fmt::format("The {} track is locked.", edit::track_name(*row)));
            return edit::Outcome::Locked;
        }
        if (passes_latest_end(after)) {
            ed_.say(PAST_LATEST_END);
            return edit::Outcome::TooLong;
        }
        // Every project's track is remembered: deleting into gaps asks whether it is tidy.
        remember_track(after);
        if (ed_.on_edit) {
            ed_.on_edit(before_, after);
        }
        Taking taking = track_changed ? taking_of(after) : Taking{};
        const bool merged = record_step();
        ed_.install(std::move(after));
        name_step(std::move(taking), merged);
        remember_gesture();
        return edit::Outcome::Installed;
    }

  private:
    // The state before, which is also the copy handed to the change (its lists are shared: the change copies what
    // it changes). With following on, the cuts are marked first, in place.
    Snapshot working_copy() {
        before_ = ed_.snapshot();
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
        // Clips the change put in stay where it put them: it placed them on the changed track.
        link::LockedLanes staying{locks.layers, locks.music, locks.effects, {}};
        put_in_ids(before_.overlays, after.overlays, staying.added.layers);
        put_in_ids(before_.music, after.music, staying.added.music);
        put_in_ids(before_.effects, after.effects, staying.added.effects);
        // Where the times of the track went is worked out once, for the clips and the captions both, when the
        // captions follow; the clips alone need no more than their placer.
        std::optional<link::Points> points;
        if (captions_follow(after)) {
            points.emplace(before_.items, after.items, tags_, &known);
        }
        link::Followed followed =
            points ? link::follow_linked(*points, after.overlays, after.music, after.effects, staying,
                                         ed_.editing.link_kinds, &known)
                   : link::follow_linked(before_.items, after.items, tags_, after.overlays, after.music, after.effects,
                                         staying, ed_.editing.link_kinds, &known);
        take_if_changed(after.overlays, std::move(followed.overlays));
        take_if_changed(after.music, std::move(followed.music));
        take_if_changed(after.effects, std::move(followed.effects));
        if (points) {
            follow_captions(after, *points);
        }
    }

    // Whether the captions follow the change: there are some, and the change did not set them itself (those stay as
    // it set them).
    bool captions_follow(const Snapshot& after) const {
        return (after.captions || after.caption_languages) && after.captions == before_.captions &&
               after.caption_languages == before_.caption_languages;
    }

    // The words of every caption track follow the speech they show, as the rules say: those spoken in a voice go
    // where the voice went (nowhere, where it stays), those of the pictures' own sound follow the pictures as the
    // linked clips do, and those spoken over footage the change took out go with it.
    void follow_captions(Snapshot& after, const link::Points& points) {
        if (points.none_moved()) {
            return;
        }
        // `after.music` has followed the cuts already: it says where each voice went.
        const link::Voices voices(before_.music, after.music);
        // A word lies where its middle lies, its length changed by the rate there. The words on a gap the change
        // took away are kept where it closed, as the clips on it are: the first read there starts at that point and
        // the others keep their distance from it, in every language alike.
        std::map<double, double> first_on_closed;  // by the gap's start: the start of the first word read on it
        const kavro_text::captions::track_words::WordTimes times =
            [this, &points, &voices, &first_on_closed](double start,
                                                       double end) -> std::optional<std::pair<double, double>> {
            const double middle = (start + end) / 2;
            const auto spoken = voices.empty() ? std::nullopt : voices.under(middle);
            if (rules_.captions(spoken && !spoken->gone) == kavro_core::edit_rules::CaptionsGo::Voice) {
                if (spoken->shift == 0) {
                    return std::pair(start, end);
                }
                return std::pair(json::round_us(std::max(start + spoken->shift, 0.0)),
                                 json::round_us(std::max(end + spoken->shift, 0.0)));
            }
            if (const auto closed = points.closed_gap(middle)) {
                const auto [gap_start, at] = *closed;
                const double first = first_on_closed.try_emplace(gap_start, start).first->second;
                return std::pair(json::round_us(std::max(at + (start - first), 0.0)),
                                 json::round_us(std::max(at + (end - first), 0.0)));
            }
            const auto at = points.at(middle);
            if (!at) {
                return std::nullopt;
            }
            const auto [m, scale] = *at;
            // A word whose middle lands near the start keeps the part of it that is in the video: none starts before 0.
            return std::pair(json::round_us(std::max(m - (middle - start) * scale, 0.0)),
                             json::round_us(m + (end - middle) * scale));
        };
        // Only the words over the stretch the change moved are read: a long track's others stay as they are, and a
        // change that moved no footage (a split) reads none.
        kavro_text::captions::track_words::MovingTimes within;
        if (const auto stretch = points.moving()) {
            // The words of a voice that moved move all along it, past the moved footage too.
            const auto [from, to] = voices.moved();
            within = {std::min(stretch->first, from), std::max(stretch->second, to)};
            if (within.from > within.to) {
                return;
            }
        }
        if (after.captions) {
            kavro_text::captions::track_words::MovedEdits edits;
            if (auto moved =
                    kavro_text::captions::track_words::moved_caption_words(*after.captions, times, within, &edits)) {
                after.captions = std::move(*moved);
                moved_edits_ = edits;
            }
        }
        if (after.caption_languages) {
            if (auto moved =
                    kavro_text::captions::track_words::moved_language_words(*after.caption_languages, times, within)) {
                after.caption_languages = std::move(*moved);
            }
        }
    }

    // Whether the change takes the video past the latest end a clip may have: its main track or any other clip ending
    // later than that, and later than before (an older project that runs past it may still be edited and shortened).
    bool passes_latest_end(const Snapshot& after) {
        const auto end_of = [this](const Snapshot& s) {
            const double track = s.items.empty() ? 0.0 : s.items.back().end;
            return std::max(track, layers_end(s, *ed_.memo_));
        };
        const double now = end_of(after);
        return now > kavro_core::model::LATEST_END + kavro_core::frame_grid::TIME_TOLERANCE && now > end_of(before_);
    }

    // Room on the main track for the layers that reach past its end.
    void make_layer_room(Snapshot& after) {
        const double end = layers_end(after, *ed_.memo_);
        if (auto roomed = kavro_core::edits::room::with_layer_room(std::move(after.items), end)) {
            after.items = std::move(*roomed);
        }
    }

    // What a step that changes the main track takes from what lies on it: the clips, read from the snapshots, and
    // the captions. Those of the main track whose words the step moved are read over the stretch it moved them in;
    // the others as the project showed them before (they are paged from the project, so the ones after are read once
    // it is installed). A track the step left as it was is not read. A step that grows the black at the end of the
    // video also names what now runs further past the pictures over it; only such a step reads every clip list and
    // caption track for that.
    struct Taking {
        edit::Took took;
        edit::CaptionTracks paged{false, false};
        std::optional<std::vector<std::vector<kavro_text::captions::files::Cue>>> captions;
        std::optional<edit::EndsOfPictures> ends;
        double black = 0;
    };
    Taking taking_of(const Snapshot& after) const {
        Taking taking;
        taking.took = edit::clips_taken(before_, after, step_.asked);
        const auto& project = ed_.doc.project;
        const edit::EndsOfPictures ends{edit::pictures_end(before_), edit::pictures_end(after)};
        const auto black = [](const Snapshot& s, double pictures) {
            return s.items.empty() ? 0.0 : std::max(s.items.back().end - pictures, 0.0);
        };
        // Only an own video keeps black at its end for what runs past its pictures; another keeps its length.
        const double grew = own_ ? black(after, ends.after) - black(before_, ends.before) : 0.0;
        const bool black_grew = grew > kavro_core::frame_grid::TIME_TOLERANCE;
        taking.paged = {!(after.captions == before_.captions), !(after.caption_languages == before_.caption_languages)};
        // A long track's words are tens of thousands: paging it whole before and after each step took most of a
        // ripple's time. A step that grew the black reads the track whole, for the captions it left past the end.
        if (taking.paged.main && !black_grew && moved_edits_ && project.words.empty() && before_.captions &&
            after.captions &&
            edit::moved_captions_taken({*before_.captions, project.duration},
                                       {*after.captions, edit::duration_once_installed(project, after)}, *moved_edits_,
                                       taking.took)) {
            taking.paged.main = false;
        }
        if (taking.paged.main || taking.paged.languages) {
            taking.captions = edit::caption_cues(project, taking.paged);
        }
        if (black_grew) {
            taking.ends = ends;
            taking.black = grew;
            edit::clips_past_end(before_, after, ends, taking.took);
        }
        return taking;
    }

    // The step's label names what it took, and the session keeps it for the answers about the step. A repeat of a
    // gesture merged into the last step adds to what that step took; the last change of a gesture made of several
    // folds their steps into one that names all they took. Every step's label is named here.
    void name_step(Taking taking, bool merged) {
        if (taking.captions || taking.ends) {
            // A step that grew the black reads every track after it, for what now runs past the pictures.
            const auto now = edit::caption_cues(ed_.doc.project, taking.ends ? edit::CaptionTracks{} : taking.paged);
            const std::vector<kavro_text::captions::files::Cue> none;
            const auto paged = [&](std::size_t n) { return n == 0 ? taking.paged.main : taking.paged.languages; };
            for (std::size_t n = 0; taking.captions && n < taking.captions->size(); ++n) {
                if (paged(n)) {
                    edit::captions_taken((*taking.captions)[n], n < now.size() ? now[n] : none, taking.took);
                }
            }
            // Captions the step left alone are the same before and after: only the pictures' end moved from them.
            for (std::size_t n = 0; taking.ends && n < now.size(); ++n) {
                const bool read_before = taking.captions && paged(n) && n < taking.captions->size();
                edit::captions_past_end(read_before ? (*taking.captions)[n] : now[n], now[n], *taking.ends,
                                        taking.took);
            }
        }
        if (!taking.took.past_end.empty()) {
            taking.took.black = taking.black;
        }
        auto& editing = ed_.editing;
        const std::size_t steps = editing.history.undo_steps().size();
        if (steps == 0) {
            return;
        }
        edit::TookKept& kept = ed_.took;
        edit::Took took = merged ? kept.since(steps - 1) : edit::Took{};
        took.add(taking.took);
        if (!took.empty()) {
            const std::string label = edit::took_label(step_.label, took);
            editing.history.fold_since(steps - 1, label);
            if (!merged && !editing.pending_steps.empty()) {
                editing.pending_steps.back() = label;
            }
        }
        kept.keep(steps - 1, std::move(took));
        if (step_.joins && *step_.joins < steps - 1) {
            edit::Took all = kept.since(*step_.joins);
            editing.history.fold_since(*step_.joins, edit::took_label(step_.label, all));
            kept.keep(*step_.joins, std::move(all));
        }
    }

    // A new undo step, unless this repeats the last gesture within the merge window (true then).
    bool record_step() {
        auto& editing = ed_.editing;
        const bool merging = step_.merge && editing.merge_key == *step_.merge &&
                             editing.merge_edits == editing.edit_count && ed_.clock() - editing.merge_at < MERGE_WINDOW;
        if (merging) {
            return true;
        }
        // The steps the record drops (the redo list, the oldest beyond the limit) are freed later, in quiet frames.
        auto& history = editing.history;
        std::vector<kavro_core::edits::history::Step<Snapshot>> dropped(history.redo_steps().begin(),
                                                                        history.redo_steps().end());
        if (history.undo_steps().size() >= history.limit() && !history.undo_steps().empty()) {
            dropped.push_back(history.undo_steps().front());
        }
        history.record(step_.label, std::move(before_));
        for (auto& step : dropped) {
            ed_.graveyard_.keep(std::move(step.snapshot));
        }
        editing.pending_steps.emplace_back(step_.label);
        editing.revert_redo.clear();
        editing.version_redo.clear();
        return false;
    }

    // What the next call needs to fold a repeat of this gesture into the same step.
    void remember_gesture() {
        auto& editing = ed_.editing;
        if (step_.merge) {
            editing.merge_key = std::string(*step_.merge);
            editing.merge_at = ed_.clock();
            editing.merge_edits = editing.edit_count;
        } else {
            editing.merge_key.reset();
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

}  // namespace kavro_editor::editor
