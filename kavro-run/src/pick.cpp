// The owner's picks.
#include <kavro_core/json.h>
#include <kavro_run/pick.h>
#include <kavro_run/search.h>

#include <boost/json.hpp>

#include <algorithm>
#include <compare>
#include <limits>

namespace kavro_run::pick {

namespace bj = boost::json;
using kavro_core::json::str_of;

namespace {

constexpr std::size_t MOST_CHOICES = 8;
constexpr std::string_view WIKIPEDIA = "wikipedia.org/wiki/";
constexpr std::string_view COMMONS = "commons.wikimedia.org/wiki/";
constexpr std::string_view WIKI_TITLE = " \u2014 Wikipedia";

// The pointer looks into the candidate's own `extra`, so it must not be used after "vision" there
// is replaced. Null covers both a missing value and one that is not an object.
const bj::object* vision_of(const Visual& v) {
    const auto* vision = v.extra.if_contains("vision");
    return vision != nullptr && vision->is_object() ? &vision->get_object() : nullptr;
}

bool strong(const Visual& v) {
    const auto* vision = vision_of(v);
    if (vision == nullptr) return false;
    const auto tier = str_of(*vision, "tier");
    return tier && *tier == "strong";
}

bool from_encyclopedia(const Visual& v) {
    const std::string_view url = str_of(v.extra, "sourceUrl").value_or("");
    const std::string_view title = str_of(v.extra, "title").value_or("");
    return url.find(WIKIPEDIA) != std::string_view::npos || url.find(COMMONS) != std::string_view::npos ||
           (title.size() > 13 && title.ends_with(WIKI_TITLE));
}

}  // namespace

// True also for an empty list, since nothing in it is strong. A "name" needs an encyclopedia
// picture as well as a strong one, though they may be two different candidates.
bool needs_owner(std::string_view kind, const std::vector<Visual>& candidates) {
    if (std::ranges::none_of(candidates, strong)) return true;
    if (kind != "name") return false;
    return std::ranges::none_of(candidates, from_encyclopedia);
}

std::optional<double> sim_of(const Visual& candidate) {
    const auto* vision = vision_of(candidate);
    if (vision == nullptr) return std::nullopt;
    const auto* local = vision->if_contains("local");
    if (local == nullptr || !local->is_object()) return std::nullopt;
    return kavro_core::json::num_of(local->get_object(), "sim");
}

// Offers at most MOST_CHOICES pictures: those found by the given words first, then by falling
// similarity. Frame-only candidates are left out before the limit is applied, so they take no
// place.
std::vector<Visual> choices_for(const std::vector<Visual>& candidates, const std::optional<std::string>& words) {
    struct Offer {
        const Visual* visual;
        double sim;
        bool by_words;
    };
    const std::string wanted = words ? search::normal_query(*words) : std::string();
    std::vector<Offer> offers;
    for (const auto& c : candidates) {
        if (kavro_core::json::flag_of(c.extra, "frameOnly")) continue;
        const bool by_words = words && search::normal_query(str_of(c.extra, "query").value_or("")) == wanted;
        // A picture without a similarity sorts behind every finite one in its group but is still
        // offered.
        offers.push_back({&c, sim_of(c).value_or(-std::numeric_limits<double>::infinity()), by_words});
    }
    // The stable sort keeps candidates with equal rank in the order they came.
    std::ranges::stable_sort(offers, [](const Offer& a, const Offer& b) {
        // The words outrank similarity: a match at 0.2 comes before a non-match at 0.9.
        if (a.by_words != b.by_words) return a.by_words;
        // strong_order ranks every double, NaN included, so the comparison stays consistent, as
        // sorting requires.
        return std::strong_order(a.sim, b.sim) == std::strong_ordering::greater;
    });
    std::vector<Visual> out;
    for (const auto& o : offers) {
        if (out.size() == MOST_CHOICES) break;
        out.push_back(*o.visual);
    }
    return out;
}

// Rewrites the verdict so that the picture passes `strong`, and with it the first test in
// needs_owner.
void mark_picked(Visual& candidate, std::string_view model, std::uint32_t prompt_version) {
    bj::object verdict;
    if (const auto* vision = vision_of(candidate)) {
        // A copy, because "vision" in `extra` is replaced below; fields not overwritten, such as
        // "local" with its similarity, survive the pick.
        verdict = *vision;
    } else {
        // No verdict, or a "vision" that is not one: the owner's choice replaces it.
        verdict["model"] = model;
        verdict["promptVersion"] = prompt_version;
    }
    kavro_core::json::set(verdict, "tier", "strong");
    kavro_core::json::set(verdict, "keep", true);
    kavro_core::json::set(verdict, "score", 10.0);
    kavro_core::json::set(verdict, "reason", "picked by you");
    kavro_core::json::set(verdict, "picked", true);
    kavro_core::json::set(candidate.extra, "vision", std::move(verdict));
    kavro_core::json::set(candidate.extra, "chosen", true);
}

}  // namespace kavro_run::pick
