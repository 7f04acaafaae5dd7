// The colour filter of a clip ("filter"): a built-in look, an engine filter preset or a LUT file imported into
// the project, with its strength; and the filter resolved into the LUT the look pass draws.
#pragma once

#include "kavro_core/filter.h"
#include "kavro_core/json.h"
#include "kavro_render/colour/lut.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_render::colour::filter {

namespace json = kavro_core::json;

// The stored filter and its reading are the core's.
using kavro_core::filter::clean_name;
using kavro_core::filter::ClipFilter;
using kavro_core::filter::filter_id_ok;
using kavro_core::filter::filter_of;

/// Answers the LUT of a filter id; null when the host has none.
using LutLookup = std::function<std::shared_ptr<const lut::Lut>(std::string_view)>;

/// The clip's filter resolved for drawing: none for no filter, a strength of 0, an engine filter ("qm:", drawn by
/// the effect engine) or an id the lookup has no LUT for.
[[nodiscard]] std::optional<lut::ActiveLut> active_filter(const json::Object& item, const LutLookup& lookup);
/// As above, for a filter already read with `filter_of`.
[[nodiscard]] std::optional<lut::ActiveLut> active_filter(std::optional<ClipFilter> filter, const LutLookup& lookup);

/// Where the project keeps an imported LUT: {project}/media/luts/{key}.cube for a valid "own:" id; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> lut_path(const std::filesystem::path& project, std::string_view id);
/// The LUT of a .cube file, its 3-D table brought to at most 65 points; read once and kept for the process by
/// path (a failed read is not kept, so a later call tries again). Null when the file cannot be read or parsed, or is
/// larger than `cube::MAX_CUBE_BYTES`; never throws.
[[nodiscard]] std::shared_ptr<const lut::Lut> lut_at(const std::filesystem::path& path);
/// Drops the kept LUT of a path, so that the next `lut_at` reads the file again.
void forget_lut(const std::filesystem::path& path);
/// The LUT of a filter id in a project: a built-in look's table, or the project's imported file; null when
/// neither exists.
[[nodiscard]] std::shared_ptr<const lut::Lut> project_lut(const std::filesystem::path& project, std::string_view id);

}  // namespace kavro_render::colour::filter
