#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_run/search.h>
#include <kavro_run/timeline/place.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace kavro_run::timeline::place {

const Visual& pick_near_best(std::span<const Visual> pictures, std::uint32_t& state) {
    const Visual& best = pictures.front();
    std::vector<const Visual*> near;
    if (!vision(best)) {
        for (const Visual& p : pictures)
            if (!vision(p)) near.push_back(&p);
    } else if (const auto t = tier(best)) {
        for (const Visual& p : pictures)
            if (tier(p) == t) near.push_back(&p);
    } else {
        const double s = kavro_core::json::num_of(*vision(best), "score").value_or(std::nan(""));
        for (const Visual& p : pictures) {
            const auto* v = vision(p);
            const auto ps = v ? kavro_core::json::num_of(*v, "score") : std::nullopt;
            if (ps && *ps >= s - 1) near.push_back(&p);
        }
    }
    const double r = kavro_core::mulberry::next(state);
    if (near.empty()) return best;
    const auto n = near.size();
    const auto at = std::min(n - 1, static_cast<std::size_t>(std::floor(r * static_cast<double>(n))));
    return *near[at];
}

namespace {

// Keeps the pictures `keep` is true for, unless none is.
void prefer(std::vector<const Visual*>& list, auto keep) {
    std::vector<const Visual*> kept;
    for (const Visual* p : list)
        if (keep(*p)) kept.push_back(p);
    if (!kept.empty()) list = std::move(kept);
}

double score_or(const Visual& p, double none) {
    const auto* v = vision(p);
    return v ? kavro_core::json::num_of(*v, "score").value_or(none) : none;
}

}  // namespace

std::optional<Choice> choose_from(std::span<const Visual> pictures, const ForCut& cut,
                                  const std::map<std::string, std::string>& groups, std::uint32_t& state) {
    auto key = [&](const Visual& p) { return picture_key(p, groups); };
    const std::optional<std::string_view> prev_key =
        cut.prev && cut.prev->visual ? std::optional(key(*cut.prev->visual)) : std::nullopt;
    std::vector<std::string_view> part_keys;
    for (const Visual& p : cut.same_part) part_keys.push_back(key(p));

    std::vector<const Visual*> list;
    for (const Visual& p : pictures) {
        const std::string_view k = key(p);
        if (prev_key == k || std::find(part_keys.begin(), part_keys.end(), k) != part_keys.end()) continue;
        if (search::is_web_clip(p) && cut.length > cut.web_clip_max + 0.000001) continue;
        list.push_back(&p);
    }
    if (list.empty()) return std::nullopt;
    if (cut.length < 1.2) prefer(list, [](const Visual& p) { return p.kind == "image"; });
    if (cut.next_only_key) prefer(list, [&](const Visual& p) { return key(p) != *cut.next_only_key; });
    prefer(list, [&](const Visual& p) {
        return p.kind != "video" || n(p, "durationSeconds").value_or(0) >= cut.length + 0.6;
    });

    // The last place of each key among the recent pictures.
    auto last_recent = [&](const Visual& p) -> std::optional<std::size_t> {
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < cut.recent.size(); ++i)
            if (cut.recent[i] && key(*cut.recent[i]) == key(p)) at = i;
        return at;
    };
    std::vector<const Visual*> fresh;
    for (const Visual* p : list)
        if (!last_recent(*p)) fresh.push_back(p);
    std::vector<Visual> working;
    if (!fresh.empty()) {
        for (const Visual* p : fresh) working.push_back(*p);
    } else {
        std::stable_sort(list.begin(), list.end(),
                         [&](const Visual* a, const Visual* b) { return *last_recent(*a) < *last_recent(*b); });
        working.push_back(*list.front());
    }
    const Visual* chosen = cut.unchecked ? &working.front() : &pick_near_best(working, state);

    const auto creator = [](const Visual& p) { return text(p, "creatorName"); };
    const auto prev_creator = cut.prev && cut.prev->visual ? creator(*cut.prev->visual) : std::nullopt;
    if (prev_creator && !prev_creator->empty() && creator(*chosen) == prev_creator) {
        const auto chosen_tier = tier(*chosen);
        const double bar = score_or(*chosen, 5) - 1;
        for (const Visual& other : working) {
            if (creator(other) == prev_creator) continue;
            const bool as_good =
                cut.unchecked || (chosen_tier ? tier(other) == chosen_tier : score_or(other, 5) >= bar);
            if (as_good) {
                chosen = &other;
                break;
            }
        }
    }
    return Choice{*chosen, std::nullopt, false, false, false};
}

}  // namespace kavro_run::timeline::place
