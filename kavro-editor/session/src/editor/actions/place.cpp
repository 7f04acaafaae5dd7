// Placing main-track cuts: dropped into gaps or onto other cuts, reordered, placed at chosen times; and slipping
// and swapping the picked cut.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/actions/common.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using kavro_core::model::Item;
using kavro_core::model::Kind;

// Changes the order, place or content of main-track cuts, mostly by handing the track to a
// kavro_core function inside one edit made by main_track_edit. Cut positions can shift when the
// track is rebuilt, so after a successful edit each method picks the affected cut again: by its
// target position, by what it shows, by its start time or by its key. Whatever is needed to find
// it is therefore read before the edit. Slipping is the exception, as it changes a cut's start
// offset in place and leaves the pick alone. The slack here absorbs rounding when two times in
// seconds are compared.
constexpr double EDGE_SLACK = 0.000000001;

// One step replacing the main track by what `op` makes of it.
template <class Op>
bool main_track_edit(Session& state, const std::string& label, Op op) {
    // The operation gets the track of the snapshot being edited, not one captured earlier, and the
    // edit's result tells the caller whether the change was made.
    return state.edit({.label = label}, [op = std::move(op)](Snapshot s) {
        s.items = op(s.items);
        return s;
    });
}

// The clip keys of the cuts at `positions` within the track, in the order given.
std::vector<std::string> keys_of(const kavro_core::lists::List<Item>& items,
                                 const std::vector<std::size_t>& positions) {
    std::vector<std::string> keys;
    for (const std::size_t p : positions) {
        // Positions outside the track are skipped, so there can be fewer keys than positions. The
        // labels that count moved clips use the number of keys.
        if (p < items.size()) {
            keys.push_back(actions::clip_key(items[p]));
        }
    }
    return keys;
}

}  // namespace

// What lies at the target decides the action: a cut there swaps content with the dropped one,
// while a gap takes the dropped cut in at the given time.
bool Session::drop_cut_on(std::size_t from, std::size_t to, double at) {
    const kavro_core::lists::List<Item> items(doc.project.items.begin(), doc.project.items.end());
    if (to >= items.size()) {
        return false;
    }
    if (!actions::detail::gap(items[to])) {
        const bool done =
            main_track_edit(*this, fmt::format("Swapped cuts {} and {}", from + 1, to + 1),
                            [from, to](kavro_core::lists::List<Item> cuts) {
                                return kavro_core::edits::cuts::swap_cut_content(std::move(cuts), from, to);
                            });
        if (done) {
            // The swap trades content and not places, so the dragged content now sits at the
            // target position and the pick goes there.
            editing.pick = actions::detail::pick_of_cut(to);
        }
        return done;
    }
    // A trial run on a list of its own, so that a cut that does not fit is answered with a message
    // instead of an edit. The edit below makes the move again on its snapshot.
    if (!kavro_core::edits::gaps::move_cut_to_gap(items, from, to, at)) {
        const double room = items[to].end - items[to].start;
        say(fmt::format("Cut {} is longer than that gap ({} s).", from + 1,
                        kavro_core::format::to_fixed(1, std::isfinite(room) ? room : 0)));
        return false;
    }
    // The visual and the gap's bounds are copied now, since the search after the edit needs them
    // and the track will have changed by then.
    const auto visual = from < items.size() ? items[from].shot().visual : std::nullopt;
    const double gap_start = items[to].start;
    const double gap_end = items[to].end;
    const bool done = main_track_edit(*this, fmt::format("Moved cut {} into a gap", from + 1),
                                      [from, to, at](kavro_core::lists::List<Item> cuts) {
                                          auto moved = kavro_core::edits::gaps::move_cut_to_gap(cuts, from, to, at);
                                          // If the move does not work out on the snapshot's track,
                                          // that track is returned as it was.
                                          return moved ? std::move(*moved) : std::move(cuts);
                                      });
    if (!done) {
        return false;
    }
    const auto& after = doc.project.items;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Item& c = after[i];
        // The moved cut is the first one that shows the same visual and lies inside the old gap.
        // Both tests matter, because another cut elsewhere may show the same visual. The slack
        // lets a cut that fills a gap at 4-7 match even if its end comes out a hair above 7.
        if (!actions::detail::gap(c) && c.shot().visual == visual && c.start >= gap_start - EDGE_SLACK &&
            c.end <= gap_end + EDGE_SLACK) {
            editing.pick = actions::detail::pick_of_cut(i);
            break;
        }
    }
    return true;
}

bool Session::move_own(std::size_t from, std::size_t to, Copy copy) {
    const bool copying = copy == Copy::Yes;
    const std::string label =
        copying ? fmt::format("Copied cut {}", from + 1) : fmt::format("Moved cut {} to {}", from + 1, to + 1);
    // The moved cut keeps what it shows (its stored shot): found by that, it stays picked where gaps beside its old
    // place merged and the positions after them moved up.
    const std::optional<Item> moved =
        from < doc.project.items.size() ? std::optional<Item>(doc.project.items[from]) : std::nullopt;
    const bool done = main_track_edit(*this, label, [from, to, copying](kavro_core::lists::List<Item> cuts) {
        return copying ? kavro_core::own_track::copy_own_cut(std::move(cuts), from, to)
                       : kavro_core::own_track::move_own_cut(std::move(cuts), from, to);
    });
    if (done) {
        // The target position is the answer for a copy, and the fallback for a move when no cut
        // shares the stored shot. A copy skips the search, which could stop at the original.
        std::size_t at = to;
        const auto& after = doc.project.items;
        for (std::size_t i = 0; !copying && moved && i < after.size(); ++i) {
            if (!actions::detail::gap(after[i]) && after[i].shares_shot(*moved)) {
                at = i;
                break;
            }
        }
        editing.pick = actions::detail::pick_of_cut(at);
    }
    return done;
}

bool Session::move_own_many(const std::vector<std::size_t>& cuts, std::size_t to) {
    // Keys are taken before the move, because the positions in the list describe the track as it
    // was. Afterwards the same clips are found by key wherever they landed.
    const std::vector<std::string> keys = keys_of(doc.project.items, cuts);
    const bool done =
        main_track_edit(*this, fmt::format("Moved {} clips", keys.size()), [cuts, to](kavro_core::lists::List<Item> c) {
            return kavro_core::own_track::move_own_cuts(std::move(c), cuts, to);
        });
    if (done) {
        pick_cuts_by_key(keys);
    }
    return done;
}

bool Session::place_own(std::size_t cut, Copy copy, double at) {
    // A cut let go between two frame times starts on the nearer frame, as every other placing does.
    at = kavro_core::frame_grid::snap(at, doc.frame_rate());
    const bool copying = copy == Copy::Yes;
    const std::string label = fmt::format("{} cut {}", copying ? "Copied" : "Moved", cut + 1);
    // With the magnet on, a cut moved away leaves a hole the magnet closes: the packed track is made at once, sharing
    // the cuts that keep their places.
    const bool packing = !copying && rules().ripples();
    // The packed track is tried first when it applies. If placed_packed gives nothing, the cut is
    // placed the ordinary way.
    const bool done =
        main_track_edit(*this, label, [this, cut, copying, packing, at](kavro_core::lists::List<Item> cuts) {
            if (packing) {
                if (auto packed = placed_packed(cuts, cut, at)) {
                    return std::move(*packed);
                }
            }
            return kavro_core::own_track::place_own_cut(
                std::move(cuts), cut,
                copying ? kavro_core::own_track::Placing::Copy : kavro_core::own_track::Placing::Move, at);
        });
    if (!done) {
        return false;
    }
    const double t = at >= 0 ? at : 0;  // NaN fails the comparison too
    const auto& after = doc.project.items;
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The placed cut is recognised by its start, within a millisecond of the wanted time.
        // Times below 0 are looked for at 0. If no cut matches, the pick stays as it was and the
        // edit still counts as done.
        if (!actions::detail::gap(after[i]) && std::abs(after[i].start - t) < 0.001) {
            editing.pick = actions::detail::pick_of_cut(i);
            break;
        }
    }
    return true;
}

bool Session::place_own_many(const std::vector<std::size_t>& cuts, double shift) {
    // Moved by whole frames, cuts on frames stay on frames.
    shift = kavro_core::frame_grid::snap(shift, doc.frame_rate());
    // Read before the edit, as the shift can change the order of the cuts; the pick is rebuilt
    // from these keys.
    const std::vector<std::string> keys = keys_of(doc.project.items, cuts);
    const bool done = main_track_edit(*this, fmt::format("Moved {} clips", keys.size()),
                                      [cuts, shift](kavro_core::lists::List<Item> c) {
                                          return kavro_core::own_track::place_own_cuts(std::move(c), cuts, shift);
                                      });
    if (done) {
        pick_cuts_by_key(keys);
    }
    return done;
}

// Moves the point at which the picked cut starts in its source video, counted in frames of the
// project; the cut's place on the track is not touched. Pictures that are not video and lyric
// projects are refused.
bool Session::slip_picked(double frames) {
    const auto& items = doc.project.items;
    if (!editing.pick.cut || *editing.pick.cut >= items.size()) {
        return false;
    }
    const std::size_t i = *editing.pick.cut;
    if (!items[i].shot().visual || items[i].shot().visual->kind != "video") {
        return false;
    }
    if (doc.project.kind == Kind::Lyric) {
        return false;
    }
    const double r = doc.frame_rate();
    // The merge key carries the cut's position, so slips of cut 3 share "slip-2" and slips of
    // another cut use a different key.
    return edit({.label = fmt::format("Clip start of cut {}", i + 1), .merge = fmt::format("slip-{}", i)},
                [i, frames, r](Snapshot s) {
                    // The position is checked again, because the change works on the snapshot it
                    // is given.
                    if (i >= s.items.size()) {
                        return s;
                    }
                    const Item& cut = s.items[i];
                    const double room = kavro_core::speed::start_room(cut);
                    // Frames become seconds and the result is kept between 0 and the room the cut
                    // has. At 25 frames a second, 5 frames from an offset of 1.0 want 1.2; with a
                    // room of 1.1 the offset becomes 1.1. Going back 30 frames from 1.0 gives
                    // -0.2, which is held at 0.
                    const double wanted = std::min(std::max(cut.shot().video_offset + frames / r, 0.0), room);
                    const double offset = kavro_core::json::round_us(wanted);
                    // At either limit the offset stays the same, and the snapshot is then returned
                    // untouched.
                    if (std::abs(offset - cut.shot().video_offset) <= EDGE_SLACK) {
                        return s;
                    }
                    s.items.edit(i).edit_shot().video_offset = offset;
                    return s;
                });
}

// Trades the picked cut with the one the given number of steps away. In an own-track project the
// cut itself moves; otherwise the two cuts swap content and keep their times. Lyric projects reach
// neither unless they are own-track ones.
bool Session::swap_picked(int step) {
    if (!editing.pick.cut) {
        return false;
    }
    // Signed numbers let a step before the first cut come out as -1 and be refused, where an
    // unsigned position would wrap round to a huge one.
    const auto row = static_cast<std::int64_t>(*editing.pick.cut);
    const std::int64_t other = row + step;
    if (other < 0 || other >= static_cast<std::int64_t>(doc.project.items.size())) {
        return false;
    }
    const auto from = static_cast<std::size_t>(row);
    const auto to = static_cast<std::size_t>(other);
    if (kavro_core::model::is_own(doc.project)) {
        // The black after the last picture is the room kept for what runs past the pictures, not a cut to trade
        // places with: the last picture has nothing after it.
        const auto& items = doc.project.items;
        const auto in_end_room = [&items](std::size_t k) {
            return std::all_of(items.begin() + static_cast<std::ptrdiff_t>(k), items.end(),
                               [](const Item& c) { return actions::detail::gap(c); });
        };
        // Testing the later of the two positions covers both directions. With two pictures and a
        // closing gap, neither the second picture stepping forward nor the gap stepping back is
        // allowed. A gap with a picture somewhere after it does not count as end room.
        if (in_end_room(std::max(from, to))) {
            return false;
        }
        return move_own(from, to, Copy::No);
    }
    if (doc.project.kind == Kind::Lyric) {
        return false;
    }
    const bool done = main_track_edit(*this, fmt::format("Swapped cuts {} and {}", from + 1, to + 1),
                                      [from, to](kavro_core::lists::List<Item> cuts) {
                                          return kavro_core::edits::cuts::swap_cut_content(std::move(cuts), from, to);
                                      });
    if (done) {
        // The content moved to the other position, so the pick follows it and repeated steps carry
        // the same content along.
        editing.pick = actions::detail::pick_of_cut(to);
    }
    return done;
}

}  // namespace kavro_editor::editor
