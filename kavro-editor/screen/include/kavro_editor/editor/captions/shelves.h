#pragma once
// The template shelves of the Captions tab: the user's presets, the program's own templates, the library's groups
// and the text looks. A caption template stands on the shelf its group names ("kavro" when it has none); the open
// shelf is repaired each frame to one that is listed.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_text/captions/templates.h"

namespace kavro_editor::editor::captions::shelves {

struct Shelf {
    std::string_view id;
    std::string_view label;  ///< in the side navigation
    std::string_view title;  ///< over the shelf's grid
};

/// Every shelf, in order; "yours" is listed only while the user has a caption preset.
inline constexpr std::string_view YOURS = "yours", KAVRO = "kavro", LOOKS = "glyphworks";

/// The shelves listed: all of them, "yours" only with `has_presets`.
[[nodiscard]] std::vector<Shelf> template_shelves(bool has_presets);

/// The shelf a template stands on: its group, or "kavro" without one.
[[nodiscard]] std::string_view group_of(const kavro_text::captions::types::CaptionTemplate& t);

/// The open shelf repaired: `open` while it is listed, else the shelf of the track's template (`template_group`)
/// when that is listed, else "kavro"; "kavro" as well while the library is not read (`template_group` none).
[[nodiscard]] std::string repaired(std::string_view open, std::span<const Shelf> listed,
                                   std::optional<std::string_view> template_group);

/// The templates of `all` that stand on `shelf`, in order.
[[nodiscard]] std::vector<kavro_text::captions::templates::TemplatePtr> on_shelf(
    std::span<const kavro_text::captions::templates::TemplatePtr> all, std::string_view shelf);

/// The grid of a shelf `width` wide: its columns (at least 2, tiles about 84 points) and the tiles' width.
[[nodiscard]] std::pair<std::size_t, float> grid(float width);

}  // namespace kavro_editor::editor::captions::shelves
