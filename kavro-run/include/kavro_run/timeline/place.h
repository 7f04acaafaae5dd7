// Choosing pictures for the slots of the auto-video timeline: the random pick among equally good pictures.
#pragma once

#include <kavro_run/parts.h>
#include <kavro_run/timeline.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/pools.h>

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

/// The picture for one slot: a strong line picture (or a topic shot where the line has strong ones), any line
/// picture, a weaker one, or one of the part's pictures again; none when nothing fits.
[[nodiscard]] std::optional<Choice> picture_for_cut(const ForCut& cut, const std::map<std::string, std::string>& groups,
                                                    std::uint32_t& state);

/// A picture of a topic pool for a slot: not the previous picture nor one to avoid, unshown before shown longest
/// ago, stills for short slots, clips long enough. No draw.
[[nodiscard]] std::optional<Visual> topic_shot(double length, double web_clip_max, std::span<const Visual> pool,
                                               const Cut* prev, std::span<const Visual* const> avoid,
                                               std::span<const Visual* const> shown,
                                               const std::map<std::string, std::string>& groups);

/// The pictures of the line parts next to part `p` (a phrase apart at most) that talk about the same thing, parts
/// sharing words first and nearest first.
[[nodiscard]] std::vector<Visual> neighbour_pictures(std::span<const parts::LinePart> parts, std::size_t p,
                                                     const pools::LinePools& pools, std::size_t pool_offset);

/// Whether phrases `a` and `b` lie in one sentence.
[[nodiscard]] bool same_sentence(std::span<const std::string> phrases, std::size_t a, std::size_t b);

/// The focus box the picture check found, as fractions of the picture: x, y, w, h.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
[[nodiscard]] std::optional<Box> focus_of(const Visual& pic);

/// One of the pictures about as good as the first (same tier, or a score at most one below, or likewise
/// unchecked), drawn once from `state`. `pictures` must not be empty.
[[nodiscard]] const Visual& pick_near_best(std::span<const Visual> pictures, std::uint32_t& state);

}  // namespace kavro_run::timeline::place
