// Deleting the picked cuts, and cutting away one side of the playhead from one clip.
#include <fmt/format.h>

#include <algorithm>

#include "editor/actions/common.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace side_ops = kavro_core::edits::side;
using actions::detail::find_id;
using kavro_core::edit_rules::MainTrack;
using kavro_core::model::Item;
using kavro_core::model::Kind;

// Shortest part of an effect clip that a side delete may leave (a sound keeps `SHORTEST_SOUND`).
constexpr double EFFECT_SHORTEST = 0.1;
// Tolerance for comparing times held as doubles, so that a length of exactly one frame is not
// refused because rounding made it a hair shorter.
constexpr double SLACK = 0.000001;

// The side rule: at least a frame removed and at least `shortest` kept, cutting at `ts` (already on a frame).
bool side_lengths_hold(double start, double end, Side side, double ts, double r, double shortest) {
    // For a clip from 2.0 to 5.0 cut at 4.0 on the right, 1.0 is removed and 2.0 kept; at 25
    // frames a second the removed part must reach 0.04. With `ts` outside the clip one of the two
    // lengths is negative, so the test fails without a separate check.
    const double removed = side == Side::Right ? end - ts : ts - start;
    const double kept = side == Side::Right ? ts - start : end - ts;
    return removed >= 1 / r - SLACK && kept >= shortest - SLACK;
}

// The cut change of a side delete on the main track: the part on `side` of `t` removed from item `i`.
std::optional<kavro_core::lists::List<Item>> cut_side_of(const kavro_core::lists::List<Item>& items, std::size_t i,
                                                         Side side, MainTrack main, double t, double r) {
    auto cut = side_ops::cut_side(items, i, side == Side::Left ? side_ops::Side::Before : side_ops::Side::After,
                                  main == MainTrack::Ripple ? side_ops::Ripple::Yes : side_ops::Ripple::No, t, r);
    // Only a free main track drops a gap left at its end; the result for the other kinds of track
    // is passed on as it is.
    if (cut && main == MainTrack::Free) {
        return kavro_core::edits::gaps::without_end_gap(std::move(*cut));
    }
    return cut;
}

// The main-track item a side delete works on: the picked cut when it lies under `t`, else the first item there.
std::optional<std::size_t> item_for_side(const kavro_core::lists::List<Item>& items, const Pick& pick, double t) {
    // The start belongs to the item and the end does not: with items 0 to 3 and 3 to 5, a playhead
    // at 3.0 is under the second one only.
    auto under = [&](std::size_t i) { return items[i].start <= t + SLACK && t < items[i].end - SLACK; };
    // The range is tested before `under`, which indexes the list without a check of its own.
    if (pick.cut && *pick.cut < items.size() && under(*pick.cut)) {
        return *pick.cut;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (under(i)) {
            return i;
        }
    }
    return std::nullopt;
}

// The edge a side delete moves.
template <class Edge>
Edge edge_of(Side side) {
    // A template because effects and music each have their own `Edge` type.
    return side == Side::Right ? Edge::End : Edge::Start;
}

}  // namespace

// Deletes the picked clips and ignores gaps picked along with them; when only gaps are picked,
// they are closed instead. A caller that passes `cut_out_label` gets the wording of a cut and the
// label back. The label is written before the edit runs, so it counts only when the result is
// true, and it stays untouched when nothing but gaps was picked.
bool Session::delete_picked_cuts(std::string* cut_out_label) {
    const auto& items = doc.project.items;
    std::vector<std::size_t> in_range;
    for (const std::uint64_t i : editing.pick.cuts()) {
        if (i < items.size()) {
            in_range.push_back(i);
        }
    }
    if (in_range.empty()) {
        return false;
    }
    std::vector<std::size_t> doomed;
    for (const std::size_t i : in_range) {
        if (!actions::detail::gap(items[i])) {
            doomed.push_back(i);
        }
    }
    if (doomed.empty()) {
        return close_gaps(std::move(in_range));
    }
    // Rows count from 0 and the text from 1, so deleting row 0 reads "Deleted cut 1".
    const std::string label = doomed.size() == 1
                                  ? fmt::format("{} cut {}", cut_out_label ? "Cut out" : "Deleted", doomed.front() + 1)
                                  : fmt::format("{} {} cuts", cut_out_label ? "Cut out" : "Deleted", doomed.size());
    if (cut_out_label != nullptr) {
        *cut_out_label = label;
    }
    const kavro_core::edit_rules::Rules rules = this->rules();
    const MainTrack main = rules.main_track();
    // Read before the edit, because afterwards this row may hold something else; the time is used
    // below to find the new pick.
    const double t0 = items[doomed.front()].start;
    const auto known = known_track();
    const bool done = edit({.label = label, .track = edit::laid_out_when_rippling(rules), .rules = rules},
                           [this, main, known, doomed](Snapshot s) {
                               // Passing `this` sends a ripple through the session's own
                               // `ripple_delete` instead of the plain one in `own_track`.
                               s.items = actions::detail::cut_rule(s.items, doomed, main, known, this);
                               return s;
                           });
    if (!done) {
        return false;
    }
    const auto& after = doc.project.items;
    if (main == MainTrack::Ripple) {
        // After a ripple, the clip that followed sits at the first deleted row. If the end was
        // deleted, the last clip is taken: rows 3 and 4 of five leave three items, and min(3, 2)
        // gives 2. The test for an empty track comes first because `size() - 1` would wrap around
        // at 0.
        editing.pick =
            after.empty() ? Pick{} : actions::detail::pick_of_cut(std::min(doomed.front(), after.size() - 1));
        return true;
    }
    // Without a ripple, rows may be added or dropped as gaps come and go, so the new pick is
    // looked up by the old start time and is empty when no cut is found there.
    const auto under = first_cut_under(t0);
    editing.pick = under ? actions::detail::pick_of_cut(*under) : Pick{};
    return true;
}

kavro_core::lists::List<Item> actions::detail::cut_rule(const kavro_core::lists::List<Item>& cuts,
                                                        const std::vector<std::size_t>& doomed, MainTrack main,
                                                        kavro_core::edits::gaps::Known known, SessionCore* session) {
    if (main == MainTrack::Ripple) {
        return session != nullptr ? session->ripple_delete(cuts, doomed)
                                  : kavro_core::own_track::ripple_delete(cuts, doomed);
    }
    kavro_core::lists::List<Item> gapped = kavro_core::edits::gaps::delete_cuts(cuts, doomed, known);
    return main == MainTrack::Free ? kavro_core::edits::gaps::without_end_gap(std::move(gapped)) : gapped;
}

namespace {

// Where a side delete cuts: the side, the playhead (as it is and on the frame grid), the rate and the latest end.
struct SideCut {
    Side side;
    double t;
    // Effect and music trims cut at this snapped time. Overlays and main-track items are given `t`
    // together with the rate instead.
    double ts;
    double r;
    double end_limit;
};

bool delete_effect_side(Session& session, const std::string& label, const std::string& id, const SideCut& at) {
    namespace fx = kavro_core::edits::effects;
    const auto& effects = session.doc.effects;
    const auto* clip = find_id(effects, id);
    // `trim_effect` gives a list in every case, so a trim that changes nothing is found by
    // comparing it with the current list. The null and length tests must stay in front of it, as
    // they decide whether the clip can be read and trimmed at all.
    if (clip == nullptr || !side_lengths_hold(clip->start, clip->end, at.side, at.ts, at.r, EFFECT_SHORTEST) ||
        fx::trim_effect(effects, id, edge_of<fx::Edge>(at.side), at.ts, at.end_limit) == effects) {
        return false;
    }
    return session.edit(
        {.label = label}, [id, side = at.side, ts = at.ts, r = at.r, end_limit = at.end_limit](Snapshot s) {
            actions::detail::replace_list(s.effects, [&](const auto& clips) {
                const auto* c = find_id(clips, id);
                // Checked again on the snapshot's own list; if the clip is missing or too short
                // there, the list goes back unchanged.
                if (c == nullptr || !side_lengths_hold(c->start, c->end, side, ts, r, EFFECT_SHORTEST)) {
                    return clips;
                }
                return fx::trim_effect(clips, id, edge_of<fx::Edge>(side), ts, end_limit);
            });
            return s;
        });
}

bool delete_music_side(Session& session, const std::string& label, const std::string& id, const SideCut& at) {
    namespace mu = kavro_core::edits::music;
    return session.edit({.label = label}, [id, side = at.side, ts = at.ts, r = at.r,
                                           end_limit = at.end_limit](Snapshot s) {
        // There is no test ahead of the edit as there is for effects: the conditions are checked
        // inside, and an empty answer makes `change_list` leave the music as it was.
        actions::detail::change_list(
            s.music, [&](const auto& clips) -> std::optional<kavro_core::lists::List<kavro_core::music::MusicClip>> {
                const auto* c = find_id(clips, id);
                if (c == nullptr ||
                    !side_lengths_hold(c->start, c->end, side, ts, r, kavro_core::edit_rules::SHORTEST_SOUND)) {
                    return std::nullopt;
                }
                return mu::trim_clip(clips, id, edge_of<mu::Edge>(side), ts, end_limit);
            });
        return s;
    });
}

bool delete_overlay_side(Session& session, const std::string& label, const std::string& id, const SideCut& at) {
    return session.edit(
        {.label = label}, [id, side = at.side, t = at.t, r = at.r, end_limit = at.end_limit](Snapshot s) {
            actions::detail::change_list(s.overlays, [&](const auto& layers) {
                // The length rule is not checked here; `overlay_side` gets the raw playhead and
                // the rate, and its answer decides whether the list changes.
                return side_ops::overlay_side(
                    layers, id, side == Side::Left ? side_ops::Side::Before : side_ops::Side::After, t, r, end_limit);
            });
            return s;
        });
}

}  // namespace

// Tries the kinds in the order effect, music, overlay, main track. Music and overlays count only
// when a single one is picked: with more in the set, the command goes on to the main-track item
// under the playhead. `can_delete_side` repeats this order and these conditions, so a change to
// one belongs in the other too.
bool Session::delete_side(Side side) {
    const double t = playhead;
    const double r = doc.frame_rate();
    const SideCut at{side, t, kavro_core::frame_grid::snap(t, r), r, rules().latest_end()};
    const std::string label = side == Side::Left ? "Deleted left of the playhead" : "Deleted right of the playhead";
    const Pick& pick = editing.pick;
    if (pick.effect) {
        return delete_effect_side(*this, label, *pick.effect, at);
    }
    if (pick.music && pick.music_set.empty()) {
        return delete_music_side(*this, label, *pick.music, at);
    }
    if (pick.overlay && pick.overlay_set.empty()) {
        return delete_overlay_side(*this, label, *pick.overlay, at);
    }

    const auto& items = doc.project.items;
    const auto i = item_for_side(items, pick, t);
    if (!i) {
        return false;
    }
    // Taken once, so that the trial, the edit and the choice of the new pick below all go by the
    // same kind of main track.
    const kavro_core::edit_rules::Rules rules = this->rules();
    const MainTrack main = rules.main_track();
    const bool ripple = main == MainTrack::Ripple;
    // A trial run whose result is thrown away: it ends the command before any edit when the item
    // cannot be cut here.
    if (!cut_side_of(items, *i, side, main, t, r)) {
        return false;
    }
    // Kept from before the edit, for the seek at the end.
    const double s0 = items[*i].start;
    const bool done = edit({.label = label, .rules = rules}, [i = *i, side, main, t, r](Snapshot s) {
        // The cut is worked out again from the snapshot's own items instead of reusing the list
        // from the trial.
        actions::detail::change_list(
            s.items, [&](const kavro_core::lists::List<Item>& cuts) { return cut_side_of(cuts, i, side, main, t, r); });
        return s;
    });
    if (!done) {
        return false;
    }
    // Deleting the left side without a ripple leaves the removed time as a row before the kept
    // part, so the pick goes from row 2 to row 3. In the other cases the kept part stays at its
    // row.
    editing.pick = actions::detail::pick_of_cut(side == Side::Left && !ripple ? *i + 1 : *i);
    if (side == Side::Left && ripple) {
        // After a left-side ripple the kept part begins where the item began. For an item from 10
        // to 16 with the playhead at 12, the remaining 4 seconds start at 10, so the playhead goes
        // there to stay on the same picture.
        seek(s0);
    }
    return true;
}

// Answers for `delete_side` without making an edit, with the same snapped time and latest end, so
// both judge the same cut.
bool Session::can_delete_side(Side side) const {
    const double t = playhead;
    const double r = doc.frame_rate();
    const double ts = kavro_core::frame_grid::snap(t, r);
    const double end_limit = rules().latest_end();
    const Pick& pick = editing.pick;
    if (pick.effect) {
        namespace fx = kavro_core::edits::effects;
        const auto* clip = find_id(doc.effects, *pick.effect);
        // The same conditions as in `delete_effect_side`, including the comparison that rules out
        // a trim without effect.
        return clip != nullptr && side_lengths_hold(clip->start, clip->end, side, ts, r, EFFECT_SHORTEST) &&
               fx::trim_effect(doc.effects, *pick.effect, edge_of<fx::Edge>(side), ts, end_limit) != doc.effects;
    }
    if (pick.music && pick.music_set.empty()) {
        namespace mu = kavro_core::edits::music;
        const auto* clip = find_id(doc.music, *pick.music);
        return clip != nullptr &&
               side_lengths_hold(clip->start, clip->end, side, ts, r, kavro_core::edit_rules::SHORTEST_SOUND) &&
               mu::trim_clip(doc.music, *pick.music, edge_of<mu::Edge>(side), ts, end_limit).has_value();
    }
    if (pick.overlay && pick.overlay_set.empty()) {
        // Runs the real operation and looks only at whether it gave a list, so the answer follows
        // the rules that the edit itself uses.
        return side_ops::overlay_side(doc.overlays, *pick.overlay,
                                      side == Side::Left ? side_ops::Side::Before : side_ops::Side::After, t, r,
                                      end_limit)
            .has_value();
    }
    const auto& items = doc.project.items;
    const auto i = item_for_side(items, pick, t);
    // Checked without making the pieces: the toolbar asks this every frame.
    return i && side_ops::can_cut_side(items, *i, t, r);
}

}  // namespace kavro_editor::editor
