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
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/captions/transcript.h"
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

// Why the room from `from` to `to` can't be cut out: the clip left across the last picture's end, named.
std::string end_held(const Session& s, double from, double to) {
    namespace span_cut = kavro_core::edits::span_cut;
    const span_cut::Tracks tracks{s.doc.project.items, s.doc.overlays, s.doc.music, s.doc.effects, s.doc.markers};
    const double fps = s.doc.frame_rate();
    const auto spans = span_cut::frame_spans({{from, to}}, fps);
    const auto held = spans.empty() ? std::nullopt
                                    : span_cut::holder(
                                          tracks, [](std::string_view kind) { return std::string(kind) + "-held"; },
                                          spans.front().start, spans.front().end, fps);
    if (!held) {
        return "The gap at the end couldn't be closed.";
    }
    std::string what;
    if (held->track == span_cut::Holder::Track::Music) {
        const auto* m = actions::detail::find_id(s.doc.music, held->id);
        what = m != nullptr ? fmt::format("the sound \u201c{}\u201d", kavro_core::utf8::quotable(m->track.title))
                            : std::string("a sound");
    } else if (held->track == span_cut::Holder::Track::Layer) {
        const auto* o = actions::detail::find_id(s.doc.overlays, held->id);
        what = fmt::format("the layer on track {}", o != nullptr ? o->lane + 1 : 1);
    } else {
        const auto* e = actions::detail::find_id(s.doc.effects, held->id);
        what = fmt::format("the effect on effect track {}", e != nullptr ? e->lane + 1 : 1);
    }
    return fmt::format(
        "The gap at the end can't be closed: {} starts too close to where the pictures end to be cut "
        "there. Trim or move it first.",
        what);
}

// The room after the last picture of an own video is there because other tracks reach past the pictures: closing
// it ends the video at its last picture, as one step `label` like any stretch of time cut out of the whole
// timeline, and what reaches past that end is trimmed there (a song keeps its fade-out, now ending with the video).
// Closed up like the other gaps, the room would only come back. Picks the last picture; false when the track does
// not end in such a gap or the cut is refused (said).
bool close_end_room(Session& s, std::string_view label) {
    const auto& items = s.doc.project.items;
    const auto room = end_room(items);
    if (!room) {
        return false;
    }
    const double from = items[*room].start;
    const double to = items[items.size() - 1].end;
    const std::uint64_t said = s.said.count;
    if (!captions::transcript::cut_out_spans(s, label, {{from, to}})) {
        if (!s.said.since(said)) {
            s.say(end_held(s, from, to));
        }
        return false;
    }
    s.editing.pick = actions::detail::pick_of_cut(*room - 1);
    return true;
}

// After the newest step closed gaps inside the track (`done`; none made when false), closes the room at its end
// when `with_end`, folding both into one step `label`. Whether anything was closed.
bool fold_end_room(Session& s, std::string_view label, bool done, bool with_end) {
    if (!with_end) {
        return done;
    }
    if (!close_end_room(s, label)) {
        return done;
    }
    const auto& steps = s.editing.history.undo_steps();
    if (done && steps.size() >= 2) {
        s.editing.history.fold_since(steps.size() - 2, label);
    }
    return true;
}

}  // namespace

bool Session::close_gaps(std::vector<std::size_t> indexes) {
    if (indexes.empty() || doc.project.kind == kavro_core::model::Kind::Lyric) {
        return false;
    }
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    const std::string label = indexes.size() == 1 ? "Closed a gap" : fmt::format("Closed {} gaps", indexes.size());
    const bool own = kavro_core::model::is_own(doc.project);
    // The room at the end is closed after the gaps inside the track, at the last picture as they leave it, and
    // both are one step.
    const auto room = own ? end_room(doc.project.items) : std::nullopt;
    const bool with_end = room && indexes.front() >= *room;
    if (with_end) {
        std::erase_if(indexes, [&](std::size_t i) { return i >= *room; });
    }
    bool done = false;
    if (!indexes.empty()) {
        done = edit_rippling(label, own, [this, own, indexes](Snapshot s) {
            kavro_core::lists::List<Item> cuts = s.items;
            if (own) {
                std::vector<std::size_t> gaps;
                for (const std::size_t i : indexes) {
                    if (i < cuts.size() && actions::detail::gap(cuts[i])) {
                        gaps.push_back(i);
                    }
                }
                s.items = gaps.empty() ? std::move(cuts) : ripple_delete(cuts, gaps);
            } else {
                for (const std::size_t i : indexes) {  // highest first, so lower indexes name the same items
                    if (i < cuts.size() && actions::detail::gap(cuts[i])) {
                        cuts = kavro_core::edits::gaps::close_gap(cuts, i);
                    }
                }
                s.items = std::move(cuts);
            }
            return s;
        });
        if (done) {
            const std::size_t lowest = indexes.back();
            editing.pick = actions::detail::pick_of_cut(lowest == 0 ? 0 : lowest - 1);
        }
    }
    return fold_end_room(*this, label, done, with_end);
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
    std::vector<std::size_t> gaps;
    for (std::size_t i = known.first; i < items.size() && gaps.size() != known.count; ++i) {
        if (actions::detail::gap(items[i])) {
            gaps.push_back(i);
        }
    }
    const bool own = kavro_core::model::is_own(doc.project);
    const auto room = own ? end_room(items) : std::nullopt;
    if (room) {
        std::erase_if(gaps, [&](std::size_t i) { return i >= *room; });
    }
    const bool done =
        !gaps.empty() && edit_rippling("Closed every gap", own, [this, own, gaps = std::move(gaps)](Snapshot s) {
            // The change is made on the track the gaps were found on.
            s.items = own ? ripple_delete(s.items, gaps) : kavro_core::edits::gaps::close_all_gaps(s.items);
            return s;
        });
    return fold_end_room(*this, "Closed every gap", done, room.has_value());
}

void Session::toggle_magnet() {
    if (!kavro_core::model::is_own(doc.project)) {
        return;
    }
    editing.magnet = !editing.magnet;
    close_gaps_if_magnet();
}

}  // namespace kavro_editor::editor
