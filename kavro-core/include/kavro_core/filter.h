// The colour filter of a clip, kept under its "filter": a built-in look, an engine filter preset or a LUT file
// imported into the project, with its strength. Reading never fails: a filter with a bad id or no finite strength
// is no filter, and the strength is brought into its range.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::filter {

/// A clip's filter as stored: `id` is "kavro:" + a built-in look, "qm:" + an engine preset or "own:" + the
/// twelve-digit key of an imported LUT file.
struct ClipFilter {
    std::string id;
    std::optional<std::string> name;  ///< display name, kept only for "own:" ids
    double strength = 0;              ///< whole number 0..100
    bool skin = false;                ///< protect skin tones
    bool operator==(const ClipFilter&) const = default;
};

/// True for "kavro:" + 1..40 of [a-z0-9-], "qm:" + 1..80 of [a-z0-9-] and "own:" + exactly 12 of [0-9a-f].
[[nodiscard]] bool filter_id_ok(std::string_view id);
/// A display name safe to show: control characters removed, white space trimmed, at most 120 characters.
[[nodiscard]] std::string clean_name(std::string_view text);
/// The clip's filter; none when "filter" is not an object or its id or strength is missing or invalid.
[[nodiscard]] std::optional<ClipFilter> filter_of(const json::Object& item);
/// The stored form: "id", "strength" (whole, clamped to 0..100), "name" (an "own:" id only) and "skin" when true.
[[nodiscard]] json::Object filter_json(const ClipFilter& filter);
/// Stores the filter under "filter" (replacing it in place), or removes "filter" (swap removal) for none.
void set_filter(json::Object& item, const std::optional<ClipFilter>& filter);

}  // namespace kavro_core::filter
