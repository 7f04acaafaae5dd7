// Painting a chart's layout on a canvas: panel, title, bars or slices with their legend, the race's period name.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/charts.h"

#include <string>

namespace kavro_text::charts::draw {

/// Paints the chart in the box (0, 0)–(width, height) of the canvas's current transform. The canvas state is
/// restored afterwards.
void draw_chart(canvas::Canvas& c, const ChartGraphic& chart, double width, double height, double time,
                double duration);
/// "1,234.6", "150", "-2.5": thousands grouped, one decimal unless whole.
[[nodiscard]] std::string format_value(double x);

}  // namespace kavro_text::charts::draw
