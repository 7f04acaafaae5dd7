// More search rounds for line parts after the first search.
#include <kavro_core/json.h>
#include <kavro_run/run.h>
#include <kavro_run/timeline/pools.h>

#include <fmt/format.h>

#include <set>

#include "detail/rounds.h"

namespace kavro_run::run {

namespace detail {

// Tops up an existing search outcome with more pictures for chosen line parts, either in automatic
// rounds or for queries a caller names. Both routes go through search_round, which asks the
// sources and merges queries and pictures into the shared outcome. The automatic route recounts
// distinct pictures before each round, so a part filled by one round is not asked about in the
// next. Two index spaces meet here: queries are kept by part index, while a part's pictures sit
// after those of the phrases, at phrase count plus part index.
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
    // A source that an earlier search marked as limited, or left a note for, stays off here even
    // when the setup enables it.
    ss.pexels_on = setup.pexels && !outcome.pexels_limited;
    ss.pixabay_on = setup.pixabay && !outcome.pixabay_note;
    auto more = search::search_more(ss, deps.sources(), cancel, wanted);
    // An error returns before anything is merged, so the outcome is unchanged and the failed
    // queries don't count as searched.
    if (!more) return more;
    for (const auto& [i, q] : wanted) {
        if (i >= outcome.queries.size()) continue;
        // Queries are stored in normalized form because round_queries compares against that form;
        // a raw string here could be searched again.
        const std::string norm = search::normal_query(q);
        if (std::ranges::find(outcome.queries[i], norm) == outcome.queries[i].end()) outcome.queries[i].push_back(norm);
    }
    for (auto& [index, pictures] : more->found) {
        if (index >= outcome.found.size()) continue;
        auto& list = outcome.found[index];
        for (auto& v : pictures) {
            // The list grows while it is checked, so an id repeated within the new batch is also
            // added only once. Added pictures are moved out of the result, so callers should use
            // only its limit flag and note afterwards.
            if (std::ranges::none_of(list, [&](const search::Visual& x) { return x.id == v.id; }))
                list.push_back(std::move(v));
        }
    }
    return more;
}

namespace {

// Per line part: how many distinct pictures it found (one per group of the same picture) and how many in all.
struct PictureTallies {
    std::vector<std::size_t> distinct, counts;
};

PictureTallies picture_tallies(const search::SearchOutcome& outcome, std::size_t part_count, std::size_t phrase_count) {
    std::vector<search::Visual> all;
    for (const auto& list : outcome.found) all.insert(all.end(), list.begin(), list.end());
    // Grouping runs over all lists together, with one shared set of keys for the tallies below.
    const auto groups = timeline::pools::picture_groups(all);
    PictureTallies out{std::vector<std::size_t>(part_count), std::vector<std::size_t>(part_count)};
    for (std::size_t i = 0; i < part_count; ++i) {
        const std::size_t index = phrase_count + i;
        if (index >= outcome.found.size()) continue;
        std::set<std::string> keys;
        for (const auto& v : outcome.found[index]) {
            const auto g = groups.find(v.id);
            // A picture in no group counts as its own, keyed by its id. With a and b in one group
            // and c in none, the part gets distinct 2 and count 3.
            keys.insert(g != groups.end() ? g->second : v.id);
        }
        out.distinct[i] = keys.size();
        out.counts[i] = outcome.found[index].size();
    }
    return out;
}

// The short parts' queries of round `r` not yet searched and not what found any of their pictures.
std::vector<std::pair<std::size_t, std::string>> round_queries(std::size_t r, const std::vector<parts::LinePart>& parts,
                                                               std::size_t phrase_count,
                                                               const std::vector<timeline::Slot>& slots,
                                                               const search::SearchOutcome& outcome) {
    const PictureTallies tallies = picture_tallies(outcome, parts.size(), phrase_count);
    std::vector<std::pair<std::size_t, std::string>> wanted;
    for (const std::size_t i : short_parts(slots, tallies.distinct, tallies.counts)) {
        // Index 0 is never used here, since the rounds start at 1; each brief needs at least three
        // queries because r reaches 2.
        const std::string& q = parts[i].brief.queries[r];
        const std::string norm = search::normal_query(q);
        if (norm.empty()) continue;
        if (i < outcome.queries.size() && std::ranges::find(outcome.queries[i], norm) != outcome.queries[i].end())
            continue;
        const auto& list = outcome.found[phrase_count + i];
        // Pictures carry the query that found them, so this also catches a query that is missing
        // from the outcome's query list.
        if (std::ranges::any_of(list, [&](const search::Visual& v) {
                const auto found_by = kavro_core::json::str_of(v.extra, "query");
                return found_by && search::normal_query(*found_by) == norm;
            }))
            continue;
        wanted.emplace_back(i, q);
    }
    return wanted;
}

void report_more_searches(Progress& progress, std::uint64_t made, const std::optional<std::string>& earlier) {
    const std::string more_text = made == 1 ? std::string("1 more search for parts short of pictures")
                                            : fmt::format("{} more searches for parts short of pictures", made);
    // With no completed extra search, the earlier detail is put back in place of the running
    // message; otherwise the new text is joined to it.
    const std::optional<std::string> detail = made == 0 ? earlier : std::optional(join_detail(earlier, more_text));
    progress.change([&](RunState& s) {
        s.set(StepName::Search, [&](Step& st) {
            st.state = StepState::Done;
            st.detail = detail;
        });
    });
}

}  // namespace

/// Up to two more rounds for line parts with fewer distinct pictures than cuts, with their second and third
/// queries; false when the run was stopped inside them.
bool extra_rounds(const RunSetup& setup, RunDeps& deps, const std::atomic<bool>& cancel,
                  const std::vector<parts::LinePart>& parts, std::size_t phrase_count,
                  const std::vector<timeline::Slot>& slots, search::SearchOutcome& outcome,
                  const std::optional<std::string>& earlier, Progress& progress) {
    std::uint64_t made = 0;
    bool limited = outcome.pexels_limited;
    std::optional<std::string> note = outcome.pixabay_note;
    bool reported = false;
    for (std::size_t r = 1; r <= 2; ++r) {
        const auto wanted = round_queries(r, parts, phrase_count, slots, outcome);
        // An empty round doesn't end the loop: the second query may already have been used while
        // the third is still new.
        if (wanted.empty()) continue;
        // Stops once Pexels is limited and Pixabay is either off or has a note, before the step is
        // set back to running.
        if (limited && (!setup.pixabay || note)) break;
        reported = true;
        progress.change([&](RunState& s) {
            s.set(StepName::Search, [&](Step& st) {
                st.state = StepState::Running;
                st.detail = fmt::format("Searching more pictures for {}", parts_text(wanted.size()));
            });
        });
        auto more = search_round(setup, deps, parts, phrase_count, outcome, cancel, wanted, search::Extras{});
        if (!more) {
            // A stop leaves the step as running and returns false. Any other error only ends the
            // extra rounds: the pictures found so far stay, and the step is still reported as
            // done.
            if (cancel.load()) return false;
            break;
        }
        // Counts queries, not rounds: three parts in the first round and two in the second give 5
        // more searches.
        made += wanted.size();
        limited = limited || more->pexels_limited;
        if (!note) note = more->pixabay_note;
    }
    if (reported) report_more_searches(progress, made, earlier);
    return true;
}

}  // namespace detail

// Runs one round for the given queries with the setup's own extras, and returns the error message
// on failure or nothing on success. The limit flag is only ever raised and the first Pixabay note
// is kept, so later calls with the same outcome leave those sources off.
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
