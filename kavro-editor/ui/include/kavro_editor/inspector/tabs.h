#pragma once
// The two choosers of the inspector: the tab strip at the top of a details panel and a row of pills that may be
// wider than the panel. Neither stores the picked entry: the caller passes it every frame and applies the one the
// widget reports as clicked. Both carry a highlight that glides to a newly picked entry.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::inspector {

/// Height of the tab strip.
inline constexpr float TAB_STRIP = 36;
/// How long a highlight glides.
inline constexpr float GLIDE_SECONDS = 0.22f;

/// The tab strip across the top of `rect` with `labels`, `picked` highlighted; the index clicked this frame (the
/// picked one included).
[[nodiscard]] std::optional<std::size_t> tabs(const ui::Ui& ui, const Colours& c, const ui::Rect& rect,
                                              std::span<const std::string_view> labels, std::size_t picked);

/// The rectangle to draw a highlight in this frame while it glides to `target` (relative to `origin`, so that a
/// moved or scrolled row does not restart it): 0.22 s, easing out cubically.
[[nodiscard]] ui::Rect glide(const ui::Ui& ui, std::uint32_t id, float origin_x, float origin_y,
                             const ui::Rect& target);

/// One pill of a pill row.
struct Pill {
    std::string_view key;
    std::string_view label;
};

/// A row of pills in `rect` that scrolls sideways when wider than it (wheel or end arrows), reveals a newly picked
/// pill and keeps its scroll under ("pill-row", id key). The key of the pill clicked this frame.
[[nodiscard]] std::optional<std::string> pill_row(const ui::Ui& ui, const Colours& c, const ui::Rect& rect,
                                                  std::span<const Pill> pills, std::string_view picked, ui::Color fade,
                                                  std::string_view id_key);

/// The widths the pills of a row get: label widths plus 20, spread over the row when they fit.
[[nodiscard]] std::vector<float> pill_widths(std::span<const float> label_widths, float avail);

}  // namespace kavro_editor::inspector
