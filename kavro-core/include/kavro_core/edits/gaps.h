// Gap cuts: the explicit empty stretches of the main track. Making them, turning deleted cuts into them, merging
// neighbours, closing them and moving a cut into one. All functions are pure over the list of cuts; every list
// they change comes back with each cut's `index` equal to its position.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kavro_core::edits::gaps {

/// The gap cut that takes a cut's place: same index, times, phrase index and keyword; kept keys {"gap": true},
/// plus "hookIntro": true when the cut belongs to the hook intro; no visual, video offset 0, neutral motion.
[[nodiscard]] model::Item as_gap(const model::Item& cut);

/// The cut belongs to the hook intro: its kept "hookIntro" is the JSON value true. Gaps inside and outside the
/// hook intro are never merged.
[[nodiscard]] bool trailer(const model::Item& cut);

/// What a caller knows of the track it hands over: nothing, or that it is tidy (`tidy_between` holds for all of it).
enum class Known { Nothing, Tidy };

/// Turns the cuts at `positions` into gaps without moving any other cut; positions out of range or holding a
/// gap are ignored. When none is left the track comes back unchanged; otherwise it is tidied (`tidy_gaps`). A
/// track known to be tidy is tidied where the new gaps lie only, which gives the same.
[[nodiscard]] lists::List<model::Item> delete_cuts(const lists::List<model::Item>& cuts,
                                                   const std::vector<std::size_t>& positions,
                                                   Known known = Known::Nothing);

/// Merges each gap into a gap just before it with the same hook-intro mark, and removes "transitionIn" from
/// every gap and from every cut that follows a gap; then every index is its position. A track without gaps comes
/// back as it was.
[[nodiscard]] lists::List<model::Item> tidy_gaps(lists::List<model::Item> cuts);

/// Whether tidying leaves the cuts [from, to) as they are: none merges into the gap before it, none keeps a
/// transition it would lose, and each one's index is its position.
[[nodiscard]] bool tidy_between(const lists::List<model::Item>& cuts, std::size_t from, std::size_t to);

/// `tidy_between` cut by cut, for a walk over a track that reads each cut for other reasons too (and so reads it
/// once). Started at `from`, it must first be given the run of gaps just before `from`, as `tidy_between` looks at
/// it; the cut before that run, when there is one, must be no gap.
class TidyWalk {
  public:
    /// The next cut of the walk; `gap` is `model::is_gap(cut)`.
    void step(const model::Item& cut, bool gap);
    /// Whether every cut given so far is left as it is by tidying.
    [[nodiscard]] bool tidy() const { return tidy_; }

  private:
    bool after_gap_ = false;
    bool after_trailer_ = false;
    bool tidy_ = true;
};

/// Closes the gap at `position`, keeping the track's length: the cut before it is stretched over it (its footage
/// offset then lowered where the longer cut would run past its media, `cuts::fit_video_offset`), or, when the gap
/// comes first or follows a gap, the cut after it is stretched back to the gap's start (its footage moved back with
/// it, its keyframes shifted so each stays where it was on the timeline, its "transitionIn" dropped). A position
/// that holds no gap, or a gap with no cut on either side to stretch, gives an unchanged copy.
[[nodiscard]] lists::List<model::Item> close_gap(const lists::List<model::Item>& cuts, std::size_t position);

/// Closes every gap that can be closed, from the last to the first.
[[nodiscard]] lists::List<model::Item> close_all_gaps(const lists::List<model::Item>& cuts);

/// The track without its trailing gap cuts; a track of gaps only becomes empty.
[[nodiscard]] lists::List<model::Item> without_end_gap(lists::List<model::Item> cuts);

/// Moves the cut at `from` into the gap at `gap`, centred on `t` seconds where the gap leaves room (snapping to
/// either end of the gap within 1/30 s, filling it whole when less than 1/30 s would be left). The cut's old
/// place becomes a gap and the rest of the target gap stays as gaps. None when `from` is not a cut, `gap` is not
/// a gap, or the cut is longer than the gap.
[[nodiscard]] std::optional<lists::List<model::Item>> move_cut_to_gap(const lists::List<model::Item>& cuts,
                                                                      std::size_t from, std::size_t gap, double t);

}  // namespace kavro_core::edits::gaps
