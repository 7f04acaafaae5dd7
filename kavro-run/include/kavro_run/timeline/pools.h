// Picture pools of the auto-video timeline: each pool's candidates in verdict order, the usable ones split by which
// pool owns each group of near-duplicates, weaker pictures in reserve and one stand-by picture per empty pool; and
// the judgements of one picture (usable, placeable, strong, its tier).
#pragma once

#include <kavro_run/timeline.h>
#include <kavro_run/words.h>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::timeline::pools {

using Pool = std::vector<Visual>;
/// Picture id to the id of its group's first picture.
using Groups = std::map<std::string, std::string>;

struct LinePools {
    std::vector<Pool> ordered;  ///< verdict order when the pool is judged, else input order
    std::vector<Pool> own;      ///< usable pictures whose group the pool owns
    std::vector<Pool> others;   ///< usable pictures whose group another pool owns
    std::vector<std::optional<Visual>> fallback;
    std::vector<bool> judged;
    std::set<std::size_t> fallback_pools;
};

struct PartPictures {
    LinePools pools;
    std::vector<Pool> weaker;
    Groups groups;
};

[[nodiscard]] bool is_usable(const Visual& pic, double min_score);
/// "strong", "usable" or "reject".
[[nodiscard]] std::string verdict_tier(const Visual& pic, double min_score);
[[nodiscard]] bool placeable(const Visual& pic);
[[nodiscard]] bool is_strong_pick(const Visual& pic);
/// The verdict's on-device similarity ("local" "sim"), else 0.
[[nodiscard]] double sim(const Visual& pic);

/// Near-duplicates (picture hashes at most 6 bits apart) in one group.
[[nodiscard]] Groups picture_groups(std::span<const Visual> pictures);
/// The meaningful words of the picture's description and the words of its page's path.
[[nodiscard]] words::Words candidate_words(const Visual& pic);
/// The path of a web address with "-", "/" and "_" as spaces; "" when it is no address.
[[nodiscard]] std::string url_words(std::string_view url);
/// Pictures that meet the line's words first, then the topic's, then the earlier finds of each search.
[[nodiscard]] Pool relevance_order(std::span<const Visual> pictures, std::span<const std::string> line_words,
                                   std::span<const std::string> topic_words);
/// Kept verdicts first, then higher scores, then higher similarity.
[[nodiscard]] Pool order_by_vision(std::span<const Visual> pictures);
/// Kept pictures below the usable bar, in verdict order; none without verdicts.
[[nodiscard]] Pool weaker_pool(std::span<const Visual> pool, bool with_verdicts, double min_score);
[[nodiscard]] LinePools line_pools(std::span<const Pool> pools, bool with_verdicts, const Groups& groups,
                                   double min_score);
[[nodiscard]] PartPictures part_pictures(std::span<const Pool> pools, bool with_verdicts, std::span<const Visual> topic,
                                         double min_score);

}  // namespace kavro_run::timeline::pools
