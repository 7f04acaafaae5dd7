// Closing gaps of the main track and the main-track magnet.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "editor/actions/common.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/span_cut.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using kavro_core::model::Item;

// The first of the gaps that end an own video after its last picture: the room the main track keeps for the layers,
// sounds and captions that reach past the pictures. None when the track does not end in a gap or holds no picture.
std::optional<std::size_t> end_room(const kavro_core::lists::List<Item>& items) {
    std::size_t first = items.size();
    while (first > 0 && actions::detail::gap(items[first - 1])) {
        --first;
    }
    if (first == 0 || first == items.size()) {
        return std::nullopt;
    }
    return first;
}

namespace transcript = captions::transcript;

// Why the room after the last picture can't be cut out: the clip left across the last picture's end, named.
std::string end_held(const Session& s, const kavro_core::edits::span_cut::Holder& held) {
    if (held.piece != kavro_core::edits::span_cut::Holder::Piece::Before) {
        return transcript::held_sentence(s, "The gap at the end can't be closed", held);
    }
    return fmt::format(
        "The gap at the end can't be closed: {} starts too close to where the pictures end to be cut "
        "there. Trim or move it first.",
        transcript::held_clip(s, held));
}

// The room after the last picture of an own video is there because other tracks reach past the pictures: closing
// it ends the video at its last picture, as one step `label` like any stretch of time cut out of the whole
// timeline, and what reaches past that end is trimmed there (a song keeps its fade-out, now ending with the video).
// Closed up like the other gaps, the room would only come back. Picks the last picture; false when the track does
// not end in such a gap or the cut is refused (said). `joins`: as `edit::Step::joins`, when gaps were closed first.
bool close_end_room(Session& s, std::string_view label, std::optional<std::size_t> joins) {
    const auto& items = s.doc.project.items;
    const auto room = end_room(items);
    if (!room) {
        return false;
    }
    const double from = items[*room].start;
    const double to = items[items.size() - 1].end;
    const auto cut = transcript::cut_spans_out(s, {.label = label, .joins = joins}, {{from, to}});
    if (cut.held) {
        s.say(end_held(s, *cut.held));
    }
    if (!cut.done) {
        return false;
    }
    s.editing.pick = actions::detail::pick_of_cut(*room - 1);
    return true;
}

// The gaps at `gaps` (ascending positions of gaps before the room at the end) closed as one step `label`, as a ripple
// Delete takes cuts out: the cuts after each gap move up to where it began, and what follows the main track by the
// link kinds follows them. What lies on a gap keeps its distance from the gap's start, which is where it closed; what
// does not follow (a song with Music off) stays whole where it is. The playhead stays over the same picture. False
// when there is none or the edit refuses (said by the edit).
bool close_inner_gaps(Session& s, std::string_view label, const std::vector<std::size_t>& gaps) {
    const auto& items = s.doc.project.items;
    std::vector<transcript::Span> spans;
    for (const std::size_t i : gaps) {
        if (i < items.size() && actions::detail::gap(items[i])) {
            spans.push_back({items[i].start, items[i].end});
        }
    }
    if (spans.empty() || spans.size() != gaps.size()) {
        return false;
    }
    const double playhead = s.playhead;
    const bool done = s.edit({.label = label, .track = edit::TrackChange::LaidOut}, [&s, &gaps](Snapshot snap) {
        snap.items = s.ripple_delete(snap.items, gaps);
        return snap;
    });
    if (done) {
        s.seek(std::max(0.0, kavro_core::edits::span_cut::time_after(playhead, spans)));
    }
    return done;
}

// What a closing of gaps is called: `inner` for the gaps between the pictures, `with_end` once the black at the end
// closed too (the same when it names no end of its own).
struct ClosingLabels {
    std::string inner;
    std::string with_end;
};

// The inner gaps of an own video closed (`inner`, ascending), then the room at its end when `with_end`, as one step
// that names the clips the closing took away, and says on screen what it did. Whether anything was closed.
bool close_own_gaps(Session& s, const ClosingLabels& labels, const std::vector<std::size_t>& inner, bool with_end) {
    const std::size_t mark = s.editing.history.undo_steps().size();
    bool done = false;
    if (!inner.empty()) {
        done = close_inner_gaps(s, labels.inner, inner);
        if (!done) {
            return false;
        }
        const std::size_t lowest = inner.front();
        s.editing.pick = actions::detail::pick_of_cut(lowest == 0 ? 0 : lowest - 1);
    }
    if (with_end) {
        done = close_end_room(s, labels.with_end, done ? std::optional(mark) : std::nullopt) || done;
    }
    return done;
}

// The positions of the gaps of `items` from `from` to before `end` (ascending), the first `most` of them when known.
std::vector<std::size_t> gaps_before(const kavro_core::lists::List<Item>& items, std::size_t from, std::size_t end,
                                     std::optional<std::size_t> most) {
    std::vector<std::size_t> gaps;
    for (std::size_t i = from; i < end && gaps.size() != most; ++i) {
        if (actions::detail::gap(items[i])) {
            gaps.push_back(i);
        }
    }
    return gaps;
}

// The gaps between the pictures of an own video closed because its magnet is on, as one step; whether one was made.
bool close_gaps_by_magnet(Session& s) {
    const auto& items = s.doc.project.items;
    if (!s.rules().ripples() || !edit::content_gaps(items)) {
        return false;
    }
    const std::size_t room = end_room(items).value_or(items.size());
    const std::string label = "Magnet on: gaps closed";
    return close_own_gaps(s, {label, label}, gaps_before(items, 0, room, std::nullopt), false);
}

}  // namespace

bool Session::close_gaps(std::vector<std::size_t> indexes) {
    if (indexes.empty() || doc.project.kind == kavro_core::model::Kind::Lyric) {
        return false;
    }
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    const std::string label = indexes.size() == 1 ? "Closed a gap" : fmt::format("Closed {} gaps", indexes.size());
    if (kavro_core::model::is_own(doc.project)) {
        // The room at the end is closed after the gaps inside the track, at the last picture as they leave it, and
        // both are one step.
        const auto& items = doc.project.items;
        const std::size_t room = end_room(items).value_or(items.size());
        std::vector<std::size_t> inner;
        for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
            if (*i < room && actions::detail::gap(items[*i]) && (inner.empty() || inner.back() != *i)) {
                inner.push_back(*i);
            }
        }
        const bool closed =
            close_own_gaps(*this, {label, label}, inner, room < items.size() && indexes.front() >= room);
        if (closed) {
            say_step_done();
        }
        return closed;
    }
    const bool done = edit({.label = label}, [indexes](Snapshot s) {
        kavro_core::lists::List<Item> cuts = s.items;
        for (const std::size_t i : indexes) {  // highest first, so lower indexes name the same items
            if (i < cuts.size() && actions::detail::gap(cuts[i])) {
                cuts = kavro_core::edits::gaps::close_gap(cuts, i);
            }
        }
        s.items = std::move(cuts);
        return s;
    });
    if (done) {
        const std::size_t lowest = indexes.back();
        editing.pick = actions::detail::pick_of_cut(lowest == 0 ? 0 : lowest - 1);
        say_step_done();
    }
    return done;
}

bool Session::close_gap_at(std::size_t index) {
    const auto& items = doc.project.items;
    if (index >= items.size() || !actions::detail::gap(items[index])) {
        return false;
    }
    return close_gaps({index});
}

bool Session::close_every_gap() {
    if (doc.project.kind == kavro_core::model::Kind::Lyric) {
        return false;
    }
    // The gaps are found once, from the first one the transactions know of up to the last (when they know how many
    // there are): on a long track each read of a cut is a wait for memory.
    const auto& items = doc.project.items;
    const KnownGaps known = known_gaps();
    bool closed = false;
    if (kavro_core::model::is_own(doc.project)) {
        // Every gap goes, the black after the last picture too; the step names that end, as it cuts what runs past
        // the pictures there.
        const auto room = end_room(items);
        const std::vector<std::size_t> inner =
            gaps_before(items, known.first, room.value_or(items.size()), known.count);
        const ClosingLabels labels{"Closed every gap", inner.empty() ? "Closed the black at the end"
                                                                     : "Closed every gap and the black at the end"};
        closed = close_own_gaps(*this, labels, inner, room.has_value());
    } else {
        const std::vector<std::size_t> gaps = gaps_before(items, known.first, items.size(), known.count);
        closed = !gaps.empty() && edit({.label = "Closed every gap"}, [](Snapshot s) {
            s.items = kavro_core::edits::gaps::close_all_gaps(s.items);
            return s;
        });
    }
    if (closed) {
        say_step_done();
    }
    return closed;
}

void Session::close_gaps_if_magnet() { (void)close_gaps_by_magnet(*this); }

void Session::toggle_magnet() {
    if (!kavro_core::model::is_own(doc.project)) {
        return;
    }
    editing.magnet = !editing.magnet;
    // A switch that changes the video says so where the person looks, not only in the undo list.
    if (close_gaps_by_magnet(*this)) {
        say_step_done();
    }
}

}  // namespace kavro_editor::editor
