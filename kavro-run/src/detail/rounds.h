// More search rounds for some line parts, shared by the driver's rounds and the picture check.
#pragma once

#include <kavro_run/run.h>

namespace kavro_run::run::detail {

/// `search_more` for the wanted (line part, query) pairs with the given extras; on success the queries join the
/// parts' searched queries and the new pictures are appended to their lists (ids already there left out).
[[nodiscard]] tl::expected<search::MoreFound, RunError> search_round(
    const RunSetup& setup, RunDeps& deps, const std::vector<parts::LinePart>& parts, std::size_t first_part,
    search::SearchOutcome& outcome, const std::atomic<bool>& cancel,
    const std::vector<std::pair<std::size_t, std::string>>& wanted, const search::Extras& extras);

/// Up to two more rounds for line parts with fewer distinct pictures than cuts, with their second and third
/// queries; false when the run was stopped inside them. `earlier` is the search step's detail before them.
[[nodiscard]] bool extra_rounds(const RunSetup& setup, RunDeps& deps, const std::atomic<bool>& cancel,
                                const std::vector<parts::LinePart>& parts, std::size_t phrase_count,
                                const std::vector<timeline::Slot>& slots, search::SearchOutcome& outcome,
                                const std::optional<std::string>& earlier, Progress& progress);

}  // namespace kavro_run::run::detail
