// Compound clips: runs of neighbouring main-track cuts grouped under one name.
//
// The grouping lives only in each member cut's kept "compound" mark, {"id": …, "name": …}: an id of 1 to 64
// characters and a name of 1 to 80. A cut whose mark is not of that form is no member. Cuts next to each
// other with the same id form one run; the same id after any other cut starts a new run.
//
// The edits are pure: they take the main-track cuts and return new lists.
#pragma once

#include "kavro_core/model.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::compound {

inline constexpr std::size_t MAX_ID_CHARS = 64;
inline constexpr std::size_t MAX_NAME_CHARS = 80;

/// A cut's valid compound mark, viewed in place in the cut's kept keys.
struct CompoundMark {
    std::string_view id;
    std::string_view name;

    bool operator==(const CompoundMark&) const = default;
};

/// One compound clip found on the main track.
struct CompoundRun {
    std::string id;
    std::string name;       ///< the name of the run's first cut
    std::size_t first = 0;  ///< index of the first cut, inclusive
    std::size_t last = 0;   ///< index of the last cut, inclusive

    bool operator==(const CompoundRun&) const = default;
};

/// The cut's mark when it is valid; none otherwise.
[[nodiscard]] std::optional<CompoundMark> compound_of(const model::Item& cut);

/// Every run of the main track, in track order.
[[nodiscard]] std::vector<CompoundRun> compound_runs(const lists::List<model::Item>& items);

/// The run that holds the cut at `index`; none when the cut is in no run.
[[nodiscard]] std::optional<CompoundRun> compound_at(const lists::List<model::Item>& items, std::size_t index);

/// The cuts with the picked ones grouped under `id` and `name` (`next_compound_name` when none is given;
/// a given name is written as it is). None when the picks cannot be grouped: fewer than two distinct cuts,
/// an index out of range, a gap, a cut that already has a "compound" key of any form, or cuts that are not
/// next to each other. The editor then says "Pick two or more clips next to each other on the main track
/// (no gap, not in a compound clip already)".
[[nodiscard]] std::optional<lists::List<model::Item>> make_compound(const lists::List<model::Item>& items,
                                                                    std::span<const std::size_t> picks,
                                                                    std::string_view id,
                                                                    std::optional<std::string_view> name);

/// "Compound clip n" for the smallest n >= 1 that no "compound" name of the cuts uses.
[[nodiscard]] std::string next_compound_name(const lists::List<model::Item>& items);

/// The cuts with every mark of `id` renamed to `name` trimmed of white space and cut to 80 characters; an
/// equal copy when that leaves nothing. Other keys of the renamed marks are dropped.
[[nodiscard]] lists::List<model::Item> rename_compound(const lists::List<model::Item>& items, std::string_view id,
                                                       std::string_view name);

/// The cuts with every mark of `id` removed.
[[nodiscard]] lists::List<model::Item> ungroup_compound(const lists::List<model::Item>& items, std::string_view id);

}  // namespace kavro_core::compound
