// The colour filter of a clip ("filter"): a built-in look, an engine filter preset or a LUT file imported into
// the project, with its strength; and the filter resolved into the LUT the look pass draws.
#pragma once

#include "kavro_core/json.h"
#include "kavro_render/colour/lut.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_render::colour::filter {

namespace json = kavro_core::json;

/// A clip's filter as stored: `id` is "kavro:" + a built-in look, "qm:" + an engine preset or "own:" + the
/// twelve-digit key of an imported LUT file.
struct ClipFilter {
    std::string id;
    std::optional<std::string> name;  ///< display name, kept only for "own:" ids
    double strength = 0;              ///< whole number 0..100
    bool skin = false;                ///< protect skin tones
    bool operator==(const ClipFilter&) const = default;
};

/// Answers the LUT of a filter id; null when the host has none.
using LutLookup = std::function<std::shared_ptr<const lut::Lut>(std::string_view)>;

/// True for "kavro:" + 1..40 of [a-z0-9-], "qm:" + 1..80 of [a-z0-9-] and "own:" + exactly 12 of [0-9a-f].
[[nodiscard]] bool filter_id_ok(std::string_view id);
/// A display name safe to show: control characters removed, white space trimmed, at most 120 characters.
[[nodiscard]] std::string clean_name(std::string_view text);
/// The clip's filter; none when "filter" is not an object or its id or strength is missing or invalid.
[[nodiscard]] std::optional<ClipFilter> filter_of(const json::Object& item);
/// The clip's filter resolved for drawing: none for no filter, a strength of 0, an engine filter ("qm:", drawn by
/// the effect engine) or an id the lookup has no LUT for.
[[nodiscard]] std::optional<lut::ActiveLut> active_filter(const json::Object& item, const LutLookup& lookup);

}  // namespace kavro_render::colour::filter
