// The record of a step that lands: its undo step, what it took and the label that names it.
#include "record.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor::edit {
namespace {

/// Repeats of one gesture fold into one step while they come less than this apart.
constexpr auto MERGE_WINDOW = std::chrono::milliseconds(1500);

using kavro_text::captions::files::Cue;

// What the step did to the captions of the tracks it paged, read before it (`taking`) and once installed (`now`),
// named in `took`; for a step that grew the black, also those it left further past the pictures' end.
void captions_took(const Taking& taking, const std::vector<std::vector<Cue>>& now, Took& took) {
    const std::vector<Cue> none;
    const auto paged = [&](std::size_t n) { return n == 0 ? taking.paged.main : taking.paged.languages; };
    for (std::size_t n = 0; taking.captions && n < taking.captions->size(); ++n) {
        if (paged(n)) {
            captions_taken((*taking.captions)[n], n < now.size() ? now[n] : none, took);
        }
    }
    // Captions the step left alone are the same before and after: only the pictures' end moved from them.
    for (std::size_t n = 0; taking.ends && n < now.size(); ++n) {
        const bool read_before = taking.captions && paged(n) && n < taking.captions->size();
        captions_past_end(read_before ? (*taking.captions)[n] : now[n], now[n], *taking.ends, took);
    }
}

}  // namespace

Taking taking_of(const SessionCore& session, const Step& step, const Snapshot& before, const Snapshot& after, bool own,
                 const std::optional<kavro_text::captions::track_words::MovedEdits>& moved) {
    Taking taking;
    taking.took = clips_taken(before, after, step.asked);
    const auto& project = session.doc.project;
    const EndsOfPictures ends{pictures_end(before), pictures_end(after)};
    const auto black = [](const Snapshot& s, double pictures) {
        return s.items.empty() ? 0.0 : std::max(s.items.back().end - pictures, 0.0);
    };
    // Only an own video keeps black at its end for what runs past its pictures; another keeps its length.
    const double grew = own ? black(after, ends.after) - black(before, ends.before) : 0.0;
    const bool black_grew = grew > kavro_core::frame_grid::TIME_TOLERANCE;
    taking.paged = {!(after.captions == before.captions), !(after.caption_languages == before.caption_languages)};
    // A long track's words are tens of thousands: paging it whole before and after each step took most of a
    // ripple's time. A step that grew the black reads the track whole, for the captions it left past the end.
    if (taking.paged.main && !black_grew && moved && project.words.empty() && before.captions && after.captions &&
        moved_captions_taken({*before.captions, project.duration},
                             {*after.captions, duration_once_installed(project, after)}, *moved, taking.took)) {
        taking.paged.main = false;
    }
    if (taking.paged.main || taking.paged.languages) {
        taking.captions = caption_cues(project, taking.paged);
    }
    if (black_grew) {
        taking.ends = ends;
        taking.black = grew;
        clips_past_end(before, after, ends, taking.took);
    }
    return taking;
}

bool record_step(SessionCore& session, const Step& step, Snapshot&& before, Graveyard& graveyard) {
    auto& editing = session.editing;
    const bool merging = step.merge && editing.merge_key == *step.merge && editing.merge_edits == editing.edit_count &&
                         session.clock() - editing.merge_at < MERGE_WINDOW;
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
    history.record(step.label, std::move(before));
    for (auto& gone : dropped) {
        graveyard.keep(std::move(gone.snapshot));
    }
    editing.pending_steps.emplace_back(step.label);
    editing.revert_redo.clear();
    editing.version_redo.clear();
    return false;
}

void name_step(SessionCore& session, const Step& step, Taking taking, bool merged) {
    if (taking.captions || taking.ends) {
        // A step that grew the black reads every track after it, for what now runs past the pictures.
        captions_took(taking, caption_cues(session.doc.project, taking.ends ? CaptionTracks{} : taking.paged),
                      taking.took);
    }
    if (!taking.took.past_end.empty()) {
        taking.took.black = taking.black;
    }
    auto& editing = session.editing;
    const std::size_t steps = editing.history.undo_steps().size();
    if (steps == 0) {
        return;
    }
    TookKept& kept = session.took;
    Took took = merged ? kept.since(steps - 1) : Took{};
    took.add(taking.took);
    if (!took.empty()) {
        const std::string label = took_label(step.label, took);
        editing.history.fold_since(steps - 1, label);
        if (!merged && !editing.pending_steps.empty()) {
            editing.pending_steps.back() = label;
        }
    }
    kept.keep(steps - 1, std::move(took));
    if (step.joins && *step.joins < steps - 1) {
        session.fold_steps(*step.joins, step.label);
    }
}

void remember_gesture(SessionCore& session, const Step& step) {
    auto& editing = session.editing;
    if (step.merge) {
        editing.merge_key = std::string(*step.merge);
        editing.merge_at = session.clock();
        editing.merge_edits = editing.edit_count;
    } else {
        editing.merge_key.reset();
    }
}

}  // namespace kavro_editor::editor::edit
