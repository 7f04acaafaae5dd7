// Where every bar, slice, legend line and text of a chart goes for a box size and a moment of its life. Pure:
// the entrance and the race's movement are functions of the time.
#pragma once

#include "kavro_text/charts.h"

#include <optional>
#include <string>
#include <vector>

namespace kavro_text::charts::model {

struct ChartBar {
    std::string colour;
    std::string label;
    double x = 0, y = 0, w = 0, h = 0;
    double value = 0;  ///< the number to print
};

struct ChartSlice {
    std::string colour;
    std::string label;
    double start = 0, end = 0;  ///< radians of the visible part, clockwise on screen from the right
    double value = 0;
    double share = 0;
};

struct LegendRow {
    std::string colour;
    std::string label;
    double x = 0, y = 0;  ///< left end and centre line
    double value = 0;
    double share = 0;
};

struct Arcs {
    std::vector<ChartSlice> slices;
    std::vector<LegendRow> legend;
    double cx = 0, cy = 0, radius = 0, hole = 0;
};

struct ChartLayout {
    std::optional<std::string> title;
    double title_x = 0, title_y = 0, title_size = 0;
    std::optional<std::vector<ChartBar>> bars;
    std::optional<Arcs> arcs;
    std::optional<std::string> period;
    double period_x = 0, period_y = 0, period_size = 0;
    double plot_x = 0, plot_y = 0, plot_w = 0, plot_h = 0;
    double unit = 0;
    double grow = 1;   ///< entrance progress of bar lengths and the pie sweep
    double alpha = 1;  ///< entrance opacity
};

/// The layout of a chart in a `width` × `height` box at `time` seconds of an item `duration` seconds long.
[[nodiscard]] ChartLayout chart_layout(const ChartGraphic& chart, double width, double height, double time,
                                       double duration);

}  // namespace kavro_text::charts::model
