// The placement pass of the auto-video timeline: one walk over the planned slots that puts a picture on each, holds
// the previous shot over a slot where nothing better fits, and folds the held slots into the cuts they extend.
#pragma once

#include <kavro_run/parts.h>
#include <kavro_run/timeline.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/place.h>
#include <kavro_run/timeline/pools.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::timeline::place {

/// What the timeline build hands to the placement pass.
struct PlacementInput {
    std::vector<Slot> slots;  ///< in time order
    pools::LinePools pools;
    std::vector<parts::LinePart> parts;  ///< a slot's `part` indexes this list
    pools::Groups groups;
    std::vector<pools::Pool> weaker;  ///< the weaker pictures of each pool
    std::vector<Visual> topic_pool;
    std::vector<std::string> phrases;  ///< the script's phrases, by phrase index
    std::size_t pool_offset = 0;       ///< added to a slot's part to give its pool number
    double longest_cut = 0;            ///< seconds; a hold stretches a cut to at most twice this
    double web_clip_max = 2.5;         ///< seconds
    VideoSite site;
};

/// The clip offset and playback speed at which the previous shot runs on to a slot's end.
struct HoldPlan {
    double offset = 0;
    double speed = 1;

    bool operator==(const HoldPlan&) const = default;
};

/// The running state of one placement pass. `at` is the slot being placed; the rules read it, the input and what
/// has been placed so far.
struct Pass {
    Pass(const PlacementInput& input, std::uint32_t& state) : in(input), random(state) {}

    const PlacementInput& in;
    std::uint32_t& random;
    std::size_t at = 0;
    std::vector<Cut> placed;       ///< one cut per slot handled: the cut of slot i at position i
    std::set<std::size_t> held;    ///< slots whose cut is a placeholder, added to an earlier cut by a hold
    std::set<std::size_t> marked;  ///< held slots whose hold crossed into another part or phrase
    std::vector<std::size_t> fillers;
    std::set<std::string, std::less<>> used_keys;
    std::map<std::string, std::size_t, std::less<>> source_counts;

    [[nodiscard]] std::string_view key(const Visual& pic) const { return picture_key(pic, in.groups); }
    /// The slot's pool number.
    [[nodiscard]] std::size_t pool_of(const Slot& slot) const { return slot.part.value_or(0) + in.pool_offset; }
    /// The slot's line part, when it has one within the parts.
    [[nodiscard]] const parts::LinePart* part_of(const Slot& slot) const;
    /// The picture of the cut before the current slot, when it has one.
    [[nodiscard]] const Visual* previous_picture() const;
    /// The cut a hold over the current slot extends: the cut before it, past the placeholders of earlier holds.
    [[nodiscard]] std::size_t extended() const;

    /// Whether the picture may be placed on the current slot: never used, or fresh footage of a long clip that
    /// was not on the previous cut; never a fourth cut of one source video.
    [[nodiscard]] bool may_use_again(const Visual& pic) const;
    /// The stretches of footage that placed cuts show of the key, leaving out the cut at `except`.
    [[nodiscard]] std::vector<Use> uses_of(std::string_view key, std::optional<std::size_t> except) const;
    /// How the previous shot can run on to `end` with a clip speed of at least `lowest`; none when it cannot.
    [[nodiscard]] std::optional<HoldPlan> hold_plan(double end, double lowest) const;
    /// Holds the previous shot over `slot`: the extended cut takes the offset and speed, and the slot gets a
    /// placeholder that the post pass folds into it; `mark` makes the folded cut weak.
    void extend_previous(const Slot& slot, double offset, double speed, bool mark);
    /// Appends the cut of `slot` showing the choice's picture (or none) and records the picture as used.
    void build_cut(const Slot& slot, const std::optional<Choice>& choice);
    /// The placed cuts with fillers swallowed by the strong clips after them, held slots folded, renumbered.
    [[nodiscard]] std::vector<Cut> post_pass() const;
};

/// A picture on every slot (or none where nothing fits); one cut per slot that was not folded into another, numbered
/// from 0. `state` is the random state, read and advanced.
[[nodiscard]] std::vector<Cut> assign_ranged(const PlacementInput& input, std::uint32_t& state);

}  // namespace kavro_run::timeline::place
