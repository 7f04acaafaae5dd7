// The timeline of a run from its material: pools, slots on the spoken words, one picture per slot, held stills
// joined and slivers widened.
#include <kavro_run/timeline/cuts.h>
#include <kavro_run/timeline/input.h>
#include <kavro_run/timeline/place.h>
#include <kavro_run/timeline/pools.h>

#include <algorithm>

namespace kavro_run::timeline::build {

// Slots are filled in time order, because each choice looks at the cuts already made. A slot that
// finds no picture still becomes a cut, so the time stays covered.
Built build_timeline(const TimelineInput& input) {
    const std::size_t phrase_count = input.phrases.size();
    auto pools_in = part_pools(input.candidates, input.parts, phrase_count, input.mix, input.with_verdicts, input.topic,
                               input.seed);
    const auto slots = cuts::plan_part_cuts(input.parts, input.words, input.min_cut, input.max_cut, input.duration);
    const auto topic_pool = topic_pool_for(input.topic_pictures, pools_in, input.with_verdicts, input.mix,
                                           input.min_score, input.seed, input.topic);
    const auto pictures = pools::part_pictures(pools_in, input.with_verdicts, topic_pool, input.min_score);
    const auto& lp = pictures.pools;
    // One random state runs through all the slots, so the draws made for one slot change those of
    // the later ones. The unsigned sum may wrap, which is well defined.
    std::uint32_t state = input.seed + 0x9E3779B9u;
    std::vector<Cut> out;
    out.reserve(slots.size());
    for (const auto& slot : slots) {
        Cut cut;
        cut.index = out.size();
        cut.start = slot.start;
        cut.end = slot.end;
        cut.phrase_index = slot.phrase_index;
        cut.item_index = slot.part;
        if (slot.part && *slot.part < input.parts.size()) {
            const auto& part = input.parts[*slot.part];
            cut.keyword = part.brief.queries[0];
            cut.item = ItemText{part.kind, part.text};
            cut.overlay = part.overlay;
            // The pools of the phrases come first and those of the parts follow: with 5 phrases,
            // part 2 has pool 7. Each list is checked against j because it may be shorter.
            const std::size_t j = phrase_count + *slot.part;
            place::ForCut f;
            if (j < lp.own.size()) f.candidates = lp.own[j];
            if (j < lp.others.size()) f.candidates.insert(f.candidates.end(), lp.others[j].begin(), lp.others[j].end());
            if (j < pictures.weaker.size()) f.weaker = pictures.weaker[j];
            f.topic = topic_pool;
            for (const auto& c : out) {
                // These pointers lead into out, which does not grow until the choice for this slot
                // is made; the copies in same_part do not depend on it.
                if (c.visual) f.placed.push_back(&*c.visual);
                if (c.visual && c.item_index == slot.part) f.same_part.push_back(*c.visual);
            }
            // The pictures of the last four cuts at most: with 6 cuts made, k runs from 2 to 5.
            // The check on the size keeps the subtraction from wrapping below zero.
            for (std::size_t k = out.size() >= 4 ? out.size() - 4 : 0; k < out.size(); ++k)
                if (out[k].visual) f.recent.push_back(&*out[k].visual);
            f.prev = out.empty() ? nullptr : &out.back();
            f.length = slot.end - slot.start;
            f.web_clip_max = input.web_clip_max.value_or(2.5);
            // A part without an entry in judged counts as unchecked.
            f.unchecked = j >= lp.judged.size() || !lp.judged[j];
            if (auto choice = place::picture_for_cut(f, pictures.groups, state)) {
                cut.visual = std::move(choice->visual);
                // A reason marks the picture as a weak match, and a choice without one leaves the
                // cut unmarked. The fallback picture below is always weak.
                if (choice->reason) {
                    cut.weak = true;
                    cut.weak_reason = choice->reason;
                }
            } else if (j < lp.fallback.size() && lp.fallback[j]) {
                cut.visual = *lp.fallback[j];
                cut.weak = true;
                cut.weak_reason = "no-match";
            }
        }
        out.push_back(std::move(cut));
    }
    Built built;
    // The slivers are widened after held stills are joined, so widening sees the joined lengths.
    // The bounds are read from the finished cuts, not from the slots, and have one entry more than
    // there are cuts.
    built.cuts = widen_slivers(held_shots(std::move(out)));
    built.bounds.push_back(0);
    for (const auto& c : built.cuts) built.bounds.push_back(c.end);
    built.pools = lp.ordered;
    return built;
}

// The transitions and the portrait look are added to the finished cuts, after the bounds have been
// taken from them.
Built run_timeline(const TimelineInput& input, const std::optional<Transition>& transition, bool portrait) {
    Built built = build_timeline(input);
    if (transition) add_transitions(built.cuts, *transition);
    if (portrait) add_portrait_look(built.cuts);
    return built;
}

}  // namespace kavro_run::timeline::build
