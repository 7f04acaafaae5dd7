// One more search round for some line parts, shared by the driver's rounds and the picture check.
#pragma once

#include <kavro_run/run.h>

namespace kavro_run::run::detail {

/// `search_more` for the wanted (line part, query) pairs with the given extras; on success the queries join the
/// parts' searched queries and the new pictures are appended to their lists (ids already there left out).
[[nodiscard]] tl::expected<search::MoreFound, RunError> search_round(
    const RunSetup& setup, RunDeps& deps, const std::vector<parts::LinePart>& parts, std::size_t first_part,
    search::SearchOutcome& outcome, const std::atomic<bool>& cancel,
    const std::vector<std::pair<std::size_t, std::string>>& wanted, const search::Extras& extras);

}  // namespace kavro_run::run::detail
