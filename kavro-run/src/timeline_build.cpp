/*
 * Prepares picture lists for placement and adjusts finished lists of cuts. The first half drops
 * repeated ids, mixes images with videos and then sorts by relevance or by verdict; its random
 * draws come from the seed passed in, so equal input gives an equal order. The second half joins
 * cuts that show the same still, evens out very short ones, and adds transitions and a default
 * look. Joining renumbers the cuts, while the other edits leave their number and order alone.
 */
#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/timeline/pools.h>
#include <kavro_run/words.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kavro_run::timeline {

// Pictures in one group share a key and so count as the same picture. The view borrows from groups
// or from pic, so both must outlive it.
std::string_view picture_key(const Visual& pic, const std::map<std::string, std::string>& groups) {
    const auto it = groups.find(pic.id);
    return it != groups.end() ? std::string_view(it->second) : std::string_view(pic.id);
}

}  // namespace kavro_run::timeline

namespace kavro_run::timeline::build {

namespace {

constexpr double EPS = 1e-9;
// The shortest length, in seconds, that widen_slivers aims for and that it leaves to a neighbour
// giving up time.
constexpr double SLIVER = 0.35;

// Halves round upwards: 0.25 becomes 0.3, and -0.25 becomes -0.2.
double tenths(double x) { return std::floor(x * 10 + 0.5) / 10; }

}  // namespace

std::vector<Visual> order_candidates(std::span<const Visual> pictures, std::string_view mix, std::uint32_t& seed) {
    std::unordered_set<std::string_view> seen;
    std::vector<Visual> images, videos;
    for (const Visual& v : pictures) {
        // The first picture with an id wins. The id is noted before the kind is looked at, so an
        // entry of some other kind is dropped and also shuts out later ones with its id.
        if (!seen.insert(v.id).second) continue;
        if (v.kind == "image")
            images.push_back(v);
        else if (v.kind == "video")
            videos.push_back(v);
    }
    std::vector<Visual> out;
    out.reserve(images.size() + videos.size());
    auto append = [&](std::vector<Visual>& a) { out.insert(out.end(), a.begin(), a.end()); };
    if (mix == "images") {
        append(images);
        append(videos);
        return out;
    }
    if (mix == "videos") {
        append(videos);
        append(images);
        return out;
    }
    // A random number is drawn only for a mixed order; the two fixed orders return earlier and
    // leave the seed as it was.
    const bool videos_lead = kavro_core::mulberry::next(seed) < 0.5;
    const std::vector<Visual>& lead = videos_lead ? videos : images;
    const std::vector<Visual>& other = videos_lead ? images : videos;
    // Takes turns until both lists run out. With three videos leading and one image the order is
    // video, image, video, video.
    for (std::size_t i = 0; i < std::max(lead.size(), other.size()); ++i) {
        if (i < lead.size()) out.push_back(lead[i]);
        if (i < other.size()) out.push_back(other[i]);
    }
    return out;
}

// The result has one pool per phrase followed by one per part, and the phrase pools stay empty.
// With 5 phrases and 2 parts there are 7 pools, and the parts' pictures sit at 5 and 6.
std::vector<std::vector<Visual>> part_pools(std::span<const std::vector<Visual>> candidates,
                                            std::span<const parts::LinePart> parts, std::size_t phrase_count,
                                            std::string_view mix, bool with_verdicts,
                                            const std::optional<topic::VideoTopic>& topic, std::uint32_t seed) {
    const words::Words topic_words = topic::topic_words(topic);
    std::uint32_t state = seed ^ 0x5BD1E995u;
    std::vector<std::vector<Visual>> out(phrase_count + parts.size());
    for (std::size_t j = 0; j < out.size(); ++j) {
        static const std::vector<Visual> none;
        const std::vector<Visual>& given =
            j >= phrase_count && j - phrase_count < candidates.size() ? candidates[j - phrase_count] : none;
        // Also called for the empty phrase pools, where a mixed order still draws a number.
        // Skipping those calls would shift the draws, and so the order, of every part pool after
        // them.
        std::vector<Visual> list = order_candidates(given, mix, state);
        if (j >= phrase_count) {
            // One picture with a verdict is enough to keep the mixed order; otherwise the list is
            // sorted by the words of the part and the topic.
            const bool verdicts =
                with_verdicts && std::any_of(list.begin(), list.end(), [](const Visual& v) { return vision(v); });
            if (!verdicts)
                list = pools::relevance_order(
                    list, words::meaningful_words(parts[j - phrase_count].text, words::StyleWords::Drop), topic_words);
        }
        if (std::any_of(list.begin(), list.end(), [](const Visual& v) { return flag(v, "made"); }))
            std::stable_partition(list.begin(), list.end(), [](const Visual& v) { return flag(v, "made"); });
        out[j] = std::move(list);
    }
    return out;
}

std::vector<Visual> topic_pool_for(std::span<const Visual> topic_pictures,
                                   std::span<const std::vector<Visual>> pools_in, bool with_verdicts,
                                   std::string_view mix, double min_score, std::uint32_t seed,
                                   const std::optional<topic::VideoTopic>& topic) {
    // A picture turned down in one pool is left out altogether, even if another pool keeps it.
    std::unordered_set<std::string_view> excluded;
    if (with_verdicts) {
        for (const auto& pool : pools_in)
            for (const Visual& v : pool)
                if (const auto* o = vision(v); o && !kavro_core::json::flag_of(*o, "keep")) excluded.insert(v.id);
    }
    std::vector<Visual> list;
    for (const Visual& v : topic_pictures)
        if (!excluded.contains(v.id)) list.push_back(v);
    if (list.empty()) return list;
    std::uint32_t state = seed ^ 0x2545F491u;
    list = order_candidates(list, mix, state);
    list = pools::relevance_order(list, topic::topic_words(topic), {});
    // Verdicts count once any topic picture has a tier or a reason other than "not checked"; a
    // verdict without a reason counts too.
    const bool counts = with_verdicts && std::any_of(topic_pictures.begin(), topic_pictures.end(), [](const Visual& v) {
                            const auto* o = vision(v);
                            return o && (tier(v) || kavro_core::json::str_of(*o, "reason") != "not checked");
                        });
    if (!counts) return list;
    // From here on just the strong pictures remain, so the result can be empty although there were
    // topic pictures.
    std::vector<Visual> strong;
    for (const Visual& v : list)
        if (vision(v) && pools::is_usable(v, min_score) && pools::verdict_tier(v, min_score) == "strong")
            strong.push_back(v);
    return pools::order_by_vision(strong);
}

// Joins neighbouring cuts that show the same image in the same phrase and item. Cuts at 0 to 2 and
// 2 to 3.5 become one from 0 to 3.5; the first cut's other fields stay and the second's are
// dropped. Videos are not joined, nor is a later cut with an overlay.
std::vector<Cut> held_shots(std::vector<Cut> cuts) {
    std::vector<Cut> out;
    out.reserve(cuts.size());
    for (Cut& c : cuts) {
        if (!out.empty()) {
            const Cut& last = out.back();
            const bool joins = last.visual && c.visual && c.visual->kind == "image" &&
                               c.visual->id == last.visual->id && c.phrase_index == last.phrase_index &&
                               c.item_index == last.item_index && !c.overlay;
            if (joins) {
                out.back().end = c.end;
                continue;
            }
        }
        out.push_back(std::move(c));
    }
    // Joining leaves gaps in the numbering, so the index is set again to match the position.
    for (std::size_t i = 0; i < out.size(); ++i) out[i].index = i;
    return out;
}

// Lengthens cuts under 0.35 seconds with time from the next cut first and then from the previous
// one. The start of the first cut and the end of the last never move, so the total span stays the
// same.
std::vector<Cut> widen_slivers(std::vector<Cut> cuts) {
    const bool any = std::any_of(cuts.begin(), cuts.end(), [](const Cut& c) { return c.end - c.start < 0.349999999; });
    if (!any) return cuts;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const double need = SLIVER - (cuts[i].end - cuts[i].start);
        if (!(need > EPS)) continue;
        double d = 0;
        if (i + 1 < cuts.size()) {
            // The neighbour gives only what it has above 0.35. A cut of 0.2 needs 0.15; a next cut
            // of 0.4 can spare 0.05, and the other 0.1 is asked of the previous cut. If both run
            // short, the cut stays under the aim.
            d = std::min(need, std::max(0.0, cuts[i + 1].end - cuts[i + 1].start - SLIVER));
            if (d > 0) {
                cuts[i].end += d;
                cuts[i + 1].start += d;
            }
        }
        if (i > 0) {
            const double e = std::min(need - d, std::max(0.0, cuts[i - 1].end - cuts[i - 1].start - SLIVER));
            if (e > 0) {
                cuts[i].start -= e;
                cuts[i - 1].end -= e;
            }
        }
    }
    return cuts;
}

// Rounds to tenths and keeps the result between 0.2 and 5 seconds: 0.04 gives 0.2 and 7 gives 5.
// NaN and infinity give 0.5.
double transition_seconds(double duration) {
    double d = std::isfinite(duration) ? tenths(duration) : 0.5;
    d = std::clamp(d, 0.2, 5.0);
    return tenths(d);
}

void add_transitions(std::vector<Cut>& cuts, const Transition& transition) {
    const boost::json::object t{{"type", transition.type}, {"duration", transition_seconds(transition.duration)}};
    // The first cut gets no transition, and neither does a change of picture within one phrase.
    for (std::size_t i = 1; i < cuts.size(); ++i)
        if (cuts[i].phrase_index != cuts[i - 1].phrase_index) cuts[i].transition_in = t;
}

void add_portrait_look(std::vector<Cut>& cuts) {
    const boost::json::object look{{"temp", -6},       {"saturation", -14}, {"contrast", 14},
                                   {"highlight", -12}, {"shadow", 10},      {"blacks", -4},
                                   {"vignette", 14},   {"grain", 8},        {"sharpen", 8}};
    for (Cut& c : cuts)
        if (!c.adjust) c.adjust = look;
}

}  // namespace kavro_run::timeline::build
