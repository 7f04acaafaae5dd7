// More search rounds for line parts after the first search.
#include <kavro_run/run.h>

#include "detail/rounds.h"

namespace kavro_run::run {

namespace detail {

tl::expected<search::MoreFound, RunError> search_round(const RunSetup& setup, RunDeps& deps,
                                                       const std::vector<parts::LinePart>& parts,
                                                       std::size_t first_part, search::SearchOutcome& outcome,
                                                       const std::atomic<bool>& cancel,
                                                       const std::vector<std::pair<std::size_t, std::string>>& wanted,
                                                       const search::Extras& extras) {
    search::SearchSetup ss;
    for (const auto& p : parts) ss.parts.push_back(search::search_part_of(p));
    ss.mix = setup.mix;
    ss.orientation = setup.orientation;
    ss.quality = setup.quality;
    ss.first_part = first_part;
    ss.extras = extras;
    ss.pexels_on = setup.pexels && !outcome.pexels_limited;
    ss.pixabay_on = setup.pixabay && !outcome.pixabay_note;
    auto more = search::search_more(ss, deps.sources(), cancel, wanted);
    if (!more) return more;
    for (const auto& [i, q] : wanted) {
        if (i >= outcome.queries.size()) continue;
        const std::string norm = search::normal_query(q);
        if (std::ranges::find(outcome.queries[i], norm) == outcome.queries[i].end()) outcome.queries[i].push_back(norm);
    }
    for (auto& [index, pictures] : more->found) {
        if (index >= outcome.found.size()) continue;
        auto& list = outcome.found[index];
        for (auto& v : pictures) {
            if (std::ranges::none_of(list, [&](const search::Visual& x) { return x.id == v.id; }))
                list.push_back(std::move(v));
        }
    }
    return more;
}

}  // namespace detail

std::optional<std::string> search_again(const RunSetup& setup, RunDeps& deps, const std::vector<parts::LinePart>& parts,
                                        std::size_t first_part, search::SearchOutcome& outcome,
                                        const std::atomic<bool>& cancel,
                                        const std::vector<std::pair<std::size_t, std::string>>& wanted) {
    auto more = detail::search_round(setup, deps, parts, first_part, outcome, cancel, wanted, setup.extras);
    if (!more) return more.error().message;
    if (more->pexels_limited) outcome.pexels_limited = true;
    if (!outcome.pixabay_note) outcome.pixabay_note = more->pixabay_note;
    return std::nullopt;
}

}  // namespace kavro_run::run
