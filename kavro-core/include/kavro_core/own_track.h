// The main track of a project made from the user's own footage: an ordered list of cuts with explicit times,
// where every empty stretch is a gap cut. The layout rules every own-footage edit ends with.
//
// Every list laid out, packed or filled here has each cut's `index` equal to its position.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kavro_core::own_track {

/// {"zoomFrom": 1, "zoomTo": 1, "panX": 0, "panY": 0}: the motion of every cut that is made rather than copied.
[[nodiscard]] json::Object neutral_motion();

/// The cuts back to back from time 0, in the given order, each keeping its length (its end rounded to the
/// microsecond); gap cuts are laid out like any other. The first cut loses its "transitionIn".
[[nodiscard]] lists::List<model::Item> laid_out(lists::List<model::Item> cuts);
/// `laid_out` in place; whether the cuts laid out rise along the track (`TrackFacts::sorted`), found from the times
/// the layout writes, so that no cut is read again for it.
bool lay_out(lists::List<model::Item>& cuts);

/// The cuts without their gap cuts, laid out back to back: the track closed up (the main-track magnet).
[[nodiscard]] lists::List<model::Item> packed(lists::List<model::Item> cuts);

/// True when a gap cut lies before the last cut that is not a gap: the magnet then packs the track. Trailing
/// gaps alone, and a track of gaps only, leave it as it is.
[[nodiscard]] bool needs_packing(const lists::List<model::Item>& cuts);

/// What the magnet, link following and deleting into gaps ask of a whole track. Worked out once by reading every cut
/// (`facts_of`), then carried from one version of the track to the next (`facts_after`) by reading only the cuts a
/// change touched, so that an edit of a long track costs what it changes.
struct TrackFacts {
    bool sorted = true;  ///< starts and ends both rise along the track (not-a-number breaks the order)
    /// Where the gap cuts lie: whether one lies before the last cut that is not a gap (`needs_packing`), the
    /// position of the first gap (the track's size when none) and how many there are, so that a search for them
    /// can stop at the last. None when not carried over (see `facts_after`).
    struct Gaps {
        bool inside = false;
        std::size_t first = 0;
        std::size_t count = 0;
        bool operator==(const Gaps&) const = default;
    };
    std::optional<Gaps> gaps;
    /// Whether the track is tidy (`edits::gaps::tidy_between` holds for all of it), so that a cut turned into a gap
    /// is tidied where it lies. None when not carried over (see `facts_after`).
    std::optional<bool> tidy;
    /// Whether the track is laid out (`lay_out` leaves it as it is), so that a change of one cut's length lays out
    /// only the cuts from that one on. None when not known: only such a layout tells it (see `laid_out_with`).
    std::optional<bool> laid;

    bool operator==(const TrackFacts&) const = default;
};

/// The facts of a track, reading every cut.
[[nodiscard]] TrackFacts facts_of(const lists::List<model::Item>& cuts);

/// The facts of `after` from `known`, the facts of `before`, reading only the cuts of `after` it does not share with
/// `before` at its front and back (and the two next to them). When `before` was out of order, the order of `after`
/// is checked whole; the gaps are carried only when `known` has them with none inside, and are left unknown
/// otherwise; tidiness is carried only from a tidy `before`.
[[nodiscard]] TrackFacts facts_after(const lists::List<model::Item>& before, const TrackFacts& known,
                                     const lists::List<model::Item>& after);

/// The cuts ordered by start (stable), each keeping its start, with every hole of more than 1 µs before a cut
/// filled by a gap cut made from that cut; neighbouring gaps are then merged (`edits::gaps::tidy_gaps`).
/// Overlapping cuts stay overlapping.
[[nodiscard]] lists::List<model::Item> with_gaps(lists::List<model::Item> cuts);

/// The cuts without those at `positions` (out-of-range positions and repeats ignored), laid out back to back.
/// When no position is in range the track comes back unchanged, gaps and indexes included.
[[nodiscard]] lists::List<model::Item> ripple_delete(const lists::List<model::Item>& cuts,
                                                     const std::vector<std::size_t>& positions);

/// A track and its facts.
struct Track {
    lists::List<model::Item> cuts;
    TrackFacts facts;
    std::vector<std::size_t> dropped;  ///< for a ripple delete, the positions taken out (ascending, each once)
};

/// `ripple_delete` of a track whose facts are `known`, with the facts of the result worked out from them: the kept
/// cuts keep their kinds and kept keys, so only their order is read (from the times the layout writes) and, for
/// tidiness, the cuts that come to follow another where cuts were dropped. Reading the moved half of a long track
/// once more cost about as much as moving it. The facts are those `facts_after` finds, or more: when every gap of
/// the track is dropped, the result is known to have none.
///
/// With a `mark_epoch` (`edits::link::fresh_tags`), the cuts of the result from the first one that moved or follows
/// a dropped one are marked as `edits::link::tag_items` marks the track before in that epoch (their place and start
/// there), while the layout has each at hand: the track need not be marked whole before the change, as the cuts
/// before them are the stored cuts of `cuts` in their places.
[[nodiscard]] Track ripple_delete(const lists::List<model::Item>& cuts, const TrackFacts& known,
                                  const std::vector<std::size_t>& positions, std::uint64_t mark_epoch = 0);

/// A change of one cut that lays the track out again (a new speed or curve, a trimmed end): `cut` takes the place of
/// the cut at `position`, keeping its start and its kind (a gap stays a gap); `finish`, when given, is then done to
/// it in its laid-out place (its keyframes re-timed to its new length), changing neither its times nor its kind.
struct CutChange {
    std::size_t position = 0;
    model::Item cut;
    std::function<void(model::Item&)> finish;
};

/// `cuts` with the cut at `change.position` replaced, laid out (`lay_out`), then finished. Unchanged when the
/// position is out of range.
[[nodiscard]] lists::List<model::Item> laid_out_with(lists::List<model::Item> cuts, CutChange change);

/// `laid_out_with(cuts, change)` of a track whose facts are `known`, with the facts of the result, reading only what
/// the change moves: when the track is known to be in order and laid out, the layout starts at the changed cut (the
/// cuts before keep their places and stay shared); otherwise every cut is read, and moved only where the layout
/// moves it. The gaps are carried and tidiness is looked at around the changed cut only. With a `mark_epoch`, the
/// cuts from the changed one on (or from the first one moved before it) are marked as in `ripple_delete`. None, with
/// `change` left as it was, when the position is out of range or the change does not keep the cut's start and kind
/// (take the plain way).
[[nodiscard]] std::optional<Track> laid_out_with(const lists::List<model::Item>& cuts, const TrackFacts& known,
                                                 CutChange& change, std::uint64_t mark_epoch = 0);

/// How a change of one cut has its track laid out: `laid_out_with`, or the editor's layout that knows the track's
/// facts. An empty one lays out plainly.
using LayOut = std::function<lists::List<model::Item>(const lists::List<model::Item>& cuts, CutChange change)>;

/// `lay(cuts, change)`, or `laid_out_with(cuts, change)` when `lay` is empty.
[[nodiscard]] lists::List<model::Item> laid_out_by(const LayOut& lay, const lists::List<model::Item>& cuts,
                                                   CutChange change);

/// Longest cut given to a clip inserted whole, in seconds.
inline constexpr double LONGEST_INSERT = 60;

/// How long an inserted video's cut may be: a clip brought in from the media is cut to `LONGEST_INSERT`; a
/// recording just made is placed whole.
enum class InsertLength : std::uint8_t { UpToLongest, Whole };

/// Makes a cut from a media record and inserts it at `position` (limited to the list; none: the end of the
/// track). The visual's kept "bin" goes; a video takes its marked "bin"."range" ("in" to "out", the offset "in")
/// or else its "durationSeconds", either at most 60 s unless `length` is `Whole`; anything else lasts
/// `default_length`. A video cut carries "sound": {"volumeDb": 0} so its sound is heard. The cuts from `position`
/// on move right by the new cut's length; nothing else is laid out again, so existing gaps stay. Indexes are
/// renumbered from 0. Unchanged when the new cut would take the track past `model::LATEST_END`.
[[nodiscard]] lists::List<model::Item> insert_own_cut(lists::List<model::Item> cuts, model::Visual visual,
                                                      std::optional<std::size_t> position, double default_length,
                                                      InsertLength length = InsertLength::UpToLongest);

// ---- Cut edits ---------------------------------------------------------------------------------
//
// Ripple edits end with `laid_out` (later cuts close or open space); free edits end with `with_gaps` (every cut
// keeps the start it was given and holes become gaps). None changes its input and none fails: arguments that
// describe no possible change (a position out of range, a gap where a cut is needed, a change under 1e-9 s)
// give an unchanged copy. Positions are indexes into the given list.

/// Shortest cut an edit leaves, in seconds.
inline constexpr double MIN_CUT_SECONDS = 1.0 / 30;
/// Furthest one ripple start trim moves a start earlier, in seconds.
inline constexpr double MAX_START_REACH = 3600;

/// The latest end the cut's footage allows: for a video cut whose visual keeps a "durationSeconds" other than 0,
/// max(start + 1/30, start + max(durationSeconds - videoOffset, 0) / rate); none otherwise.
[[nodiscard]] std::optional<double> source_end(const model::Item& cut);

/// How much longer an edit may make the track: the time left after its last cut before `model::LATEST_END`, the
/// latest end a clip may have (0 when the track reaches it, or goes on past it).
[[nodiscard]] double room_to_grow(const lists::List<model::Item>& cuts);

/// `after`, what an edit made of `before`, when it ends no later than `model::LATEST_END` or than `before` ends; else
/// `before` as it was: no edit takes the track past the latest end a clip may have.
[[nodiscard]] lists::List<model::Item> within_latest_end(lists::List<model::Item> before,
                                                         lists::List<model::Item> after);

/// Whether the start trim keeps the other cuts where they are (free) or lays the track out again (ripple).
enum class Trim { Ripple, Free };

/// Moves the cut at `from` to `to` (a position in the list without it), then lays the track out.
[[nodiscard]] lists::List<model::Item> move_own_cut(lists::List<model::Item> cuts, std::size_t from, std::size_t to);

/// Inserts a copy of the cut at `from` (not a gap; the copy leaves its compound clip) at `at`, then lays out; unchanged
/// when the copy would take the track past `model::LATEST_END`.
[[nodiscard]] lists::List<model::Item> copy_own_cut(lists::List<model::Item> cuts, std::size_t from, std::size_t at);

/// Moves the cuts at `positions` (gaps, repeats and positions out of range ignored), as one block in track order,
/// right after the cut at `target` when they all lie before it, else right before it; gaps are removed and the
/// track laid out. Unchanged when nothing is selected, `target` is out of range or is selected.
[[nodiscard]] lists::List<model::Item> move_own_cuts(lists::List<model::Item> cuts,
                                                     const std::vector<std::size_t>& positions, std::size_t target);

/// Sets the end of the cut at `position`, at least 1/30 s after its start and no later than its footage allows or
/// than takes the track past `model::LATEST_END`, and lays the track out (through `lay`, see `laid_out_by`).
[[nodiscard]] lists::List<model::Item> trim_own_end(lists::List<model::Item> cuts, std::size_t position, double end,
                                                    const LayOut& lay = {});

/// Sets the start of the cut at `position` (not a gap), keeping its end: the footage offset moves with it and
/// the keyframes stay on their frames. Free: no earlier than 0, the footage's first frame or the previous cut's
/// end, and the other cuts keep their times. Ripple: no earlier than the footage's first frame or 3600 s before,
/// and the track is laid out again, never so early that the track passes `model::LATEST_END`. Never later than 1/30 s
/// before the end.
[[nodiscard]] lists::List<model::Item> trim_own_start(lists::List<model::Item> cuts, std::size_t position, Trim trim,
                                                      double start);

/// Sets the end of the cut at `position` (not a gap) without moving any other cut: at least 1/30 s after its
/// start, no later than its footage allows, the next cut's start or (for the last cut) `model::LATEST_END`.
[[nodiscard]] lists::List<model::Item> trim_own_end_free(lists::List<model::Item> cuts, std::size_t position,
                                                         double end);

/// The ends `trim_own_end_free` allows the cut at `position`.
struct EndRange {
    double earliest = 0;
    double latest = 0;

    bool operator==(const EndRange&) const = default;
};
/// None when `position` is out of range.
[[nodiscard]] std::optional<EndRange> own_end_range_free(const lists::List<model::Item>& cuts, std::size_t position);

/// Whether a placed cut leaves its old place or a copy of it is placed.
enum class Placing { Move, Copy };

/// Puts the cut at `position` (or a copy of it) at `start` (0 at the earliest). Let go over the first half of another
/// cut it goes before that cut, over its second half after it, and let go before it where it was let go; the cuts
/// from there on move right only as far as they must to make room (black after them takes up the push, so the track
/// grows only by what no black holds). Holes become gaps. A cut placed past `model::LATEST_END` ends there; a placing
/// that would push the track past it leaves the track unchanged.
[[nodiscard]] lists::List<model::Item> place_own_cut(lists::List<model::Item> cuts, std::size_t position,
                                                     Placing placing, double start);

/// `packed(place_own_cut(cuts, position, Placing::Move, start))`, the track the magnet makes of a placing that leaves
/// a hole, worked out from `known`, the facts of `cuts`: the cuts are put in their new order and laid out in one
/// pass that reads only those it lays out and shares every cut that keeps its place, its times and its transition.
/// None (take the plain way) unless the track is known to be in order with gaps only at its back, the cut is no gap
/// and longer than 2 µs, and the placing leaves a hole.
[[nodiscard]] std::optional<lists::List<model::Item>> placed_packed(const lists::List<model::Item>& cuts,
                                                                    const TrackFacts& known, std::size_t position,
                                                                    double start);

/// Moves the cuts at `positions` by `shift` seconds as a group (never before 0), landing before or after the
/// first cut they overlap by where the group's start is let go, and making room, as `place_own_cut` does. Holes become
/// gaps. Unchanged when the track would pass `model::LATEST_END`.
[[nodiscard]] lists::List<model::Item> place_own_cuts(lists::List<model::Item> cuts,
                                                      const std::vector<std::size_t>& positions, double shift);

/// Whether `layer_to_cut` lowers the layer: a picture or footage layer (not a graphic) of some length.
[[nodiscard]] bool lowers_to_cut(const overlays::Overlay& layer);

/// Lowers a picture or footage layer (not a graphic) into the track at `position` (limited to the track's size):
/// the cut keeps the layer's visual (given a "pexelsId" 0 and an empty "sourceUrl" when it lacks them), footage
/// offset, length and kept keys (but "group" and "madeBy"), and the cuts after it move right. None for a graphic
/// layer, one of no length, or one the track has no room for before `model::LATEST_END`.
[[nodiscard]] std::optional<lists::List<model::Item>> layer_to_cut(lists::List<model::Item> cuts,
                                                                   const overlays::Overlay& layer,
                                                                   std::size_t position);
/// `layer_to_cut` of a track whose facts are `known`, with the facts of the result worked out from them by reading
/// only the new cut and its neighbours (the cuts after it all move by its length, keeping their order and kinds).
[[nodiscard]] std::optional<Track> layer_to_cut(const lists::List<model::Item>& cuts, const TrackFacts& known,
                                                const overlays::Overlay& layer, std::size_t position);

}  // namespace kavro_core::own_track
