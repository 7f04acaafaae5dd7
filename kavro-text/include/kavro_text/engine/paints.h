// Turning a look's paints into canvas fill styles, and the colour-text arithmetic of the painter.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/model/look.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::engine::paints {

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

/// The fill style of a paint over a box; `shift` scrolls a linear gradient (1 scrolls it once). None for no paint.
[[nodiscard]] std::optional<canvas::Style> make_paint(const model::Paint& paint, const Box& box, double shift);
/// Parsed stops sorted by offset; unreadable colours dropped.
[[nodiscard]] std::vector<canvas::Stop> stops(const std::vector<model::Stop>& stops);
/// The channels (0 to 255) of "#rgb" or "#rrggbb".
[[nodiscard]] std::optional<std::array<int, 3>> parse_hex3(std::string_view text);
/// "rgb(r, g, b)" between two hex colours at `t`; `a` unchanged when either is not a hex colour.
[[nodiscard]] std::string mix(std::string_view a, std::string_view b, double t);
/// "rgba(r, g, b, a)" of a hex colour with its alpha multiplied; other texts unchanged.
[[nodiscard]] std::string with_alpha(std::string_view color, double alpha);

}  // namespace kavro_text::engine::paints
