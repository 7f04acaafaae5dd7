// The timeline planning of the auto-video run, from its words and candidate pictures to the finished cuts.
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/cuts.h>
#include <kavro_run/timeline/pass.h>
#include <kavro_run/timeline/pools.h>

namespace kavro_run::timeline::build {

// The steps feed one another: the topic pool is drawn with the finished part pools at hand, and
// part_pictures needs both. The slots depend on the parts, the words, the cut limits and the
// duration, not on any picture.
Built build_timeline(const TimelineInput& input) {
    const std::vector<std::vector<Visual>> pools = part_pools(input.candidates, input.parts, input.phrases.size(),
                                                              input.mix, input.with_verdicts, input.topic, input.seed);
    std::vector<Slot> slots =
        cuts::plan_part_cuts(input.parts, input.words, input.min_cut, input.max_cut, input.duration);
    std::vector<Visual> topic_pool = topic_pool_for(input.topic_pictures, pools, input.with_verdicts, input.mix,
                                                    input.min_score, input.seed, input.topic);
    pools::PartPictures pictures = pools::part_pictures(pools, input.with_verdicts, topic_pool, input.min_score);

    place::PlacementInput placement;
    placement.slots = std::move(slots);
    placement.pools = std::move(pictures.pools);
    placement.parts = input.parts;
    placement.groups = std::move(pictures.groups);
    placement.weaker = std::move(pictures.weaker);
    placement.topic_pool = std::move(topic_pool);
    placement.phrases = input.phrases;
    placement.pool_offset = input.phrases.size();
    placement.longest_cut = input.max_cut;
    placement.web_clip_max = input.web_clip_max.value_or(2.5);
    // The sum wraps at 32 bits instead of failing, so a high seed is fine. The same seed gives the
    // same starting state on every run.
    std::uint32_t state = input.seed + 0x9E3779B9u;

    Built out;
    out.cuts = widen_slivers(held_shots(place::assign_ranged(placement, state)));
    out.bounds.reserve(out.cuts.size() + 1);
    // There is one bound more than there are cuts: cuts that end at 2 and 5.5 give 0, 2, 5.5. The
    // ends are read after widen_slivers, so the bounds follow the final cuts.
    out.bounds.push_back(0);
    for (const Cut& c : out.cuts) out.bounds.push_back(c.end);
    out.pools = std::move(placement.pools.ordered);
    return out;
}

// Transitions go in before the portrait look, and both change the cuts in place. The bounds and
// pools stay as build_timeline left them.
Built run_timeline(const TimelineInput& input, const std::optional<Transition>& transition, bool portrait) {
    Built built = build_timeline(input);
    if (transition) add_transitions(built.cuts, *transition);
    if (portrait) add_portrait_look(built.cuts);
    return built;
}

}  // namespace kavro_run::timeline::build
