// Choosing pictures for the slots of the auto-video timeline: the random pick among equally good pictures.
#pragma once

#include <kavro_run/timeline.h>
#include <kavro_run/timeline/build.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavro_run::timeline::place {

/// What one slot may use, gathered before its picture is chosen.
struct ForCut {
    std::vector<Visual> candidates;  ///< the pool's own pictures, then its others, that may be used again
    std::vector<Visual> weaker;
    std::vector<Visual> same_part;  ///< pictures of the cuts already placed for the same line part, in order
    std::vector<Visual> topic;
    std::optional<std::string> next_only_key;  ///< the next part's only key, when it has one
    std::vector<const Visual*> recent;         ///< the last four cuts' pictures, oldest first
    std::vector<const Visual*> placed;         ///< every placed cut's picture, in order
    const Cut* prev = nullptr;                 ///< the cut just before the slot
    double length = 0;                         ///< seconds
    double web_clip_max = 2.5;                 ///< the longest slot a web clip may fill, seconds
    bool unchecked = false;                    ///< the slot's pool carries no verdicts
    bool line_has_strong = false;
};

/// The choice from one list: not the previous picture nor one of the part's, stills for short slots, clips long
/// enough, fresh before recent, and another creator than the previous cut's where one is as good.
[[nodiscard]] std::optional<Choice> choose_from(std::span<const Visual> pictures, const ForCut& cut,
                                                const std::map<std::string, std::string>& groups, std::uint32_t& state);

/// One of the pictures about as good as the first (same tier, or a score at most one below, or likewise
/// unchecked), drawn once from `state`. `pictures` must not be empty.
[[nodiscard]] const Visual& pick_near_best(std::span<const Visual> pictures, std::uint32_t& state);

}  // namespace kavro_run::timeline::place
