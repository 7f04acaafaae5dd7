/*
 * Turns a chart and a canvas size into plain geometry for one moment of its animation.
 * chart_layout sets aside the padding and title, derives the animation factor, and passes the
 * remaining area as a Frame to one of three layouts, which fill in the bars or arcs and the plot
 * rectangle. `grow` has to be set before that call, because the layouts scale bar lengths and the
 * arc sweep by it. Negative values get no length or share, yet the stored value keeps its sign.
 */
#include "kavro_text/charts/model.h"

#include "detail/unicode.h"
#include "kavro_core/text.h"
#include "kavro_text/charts/themes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kavro_text::charts::model {

namespace {

// The area left after padding and title. `n` is the row count but at least 1, since slot widths
// are divided by it.
struct Frame {
    double pad = 0, unit = 0, top = 0, w = 0, h = 0, n = 1;
};

// Charts read from JSON hold only finite values; one made in code may not, and counts such a value as 0.
double finite(double v) { return std::isfinite(v) ? v : 0; }

double first_value(const ChartRow& r) { return r.values.empty() ? 0 : finite(r.values.front()); }

void bar_layout(ChartLayout& l, const ChartGraphic& c, const Frame& f) {
    // With labels on, a strip of 1.4 units stays free above the tallest bar, and the bar area
    // shrinks by the same amount.
    const double band = c.labels ? 1.4 * f.unit : 0;
    const double area_top = f.top + band;
    const double hb = std::max(f.h - 1.8 * f.unit - band, 1.0);
    // Each bar is centred in an equal slot: a width of 400 with 4 rows gives slots of 100, bars of
    // 70 and a gap of 15 on either side.
    const double slot = f.w / f.n, bw = 0.7 * slot;
    // The tiny floor keeps the division below from being by zero when no value is positive; such
    // bars get height 0.
    double top_value = 1e-9;
    for (const auto& r : c.rows) top_value = std::max(top_value, std::max(first_value(r), 0.0));
    std::vector<ChartBar> bars;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const double v = first_value(c.rows[i]);
        const double h = std::max(v, 0.0) / top_value * hb * l.grow;
        bars.push_back({std::string(themes::colour_of(c.theme, i)), c.rows[i].label,
                        f.pad + static_cast<double>(i) * slot + (slot - bw) / 2, area_top + hb - h, bw, h, v});
    }
    l.bars = std::move(bars);
    l.plot_x = f.pad;
    l.plot_y = area_top;
    l.plot_w = f.w;
    l.plot_h = hb;
}

void arc_layout(ChartLayout& l, const ChartGraphic& c, const Frame& f) {
    const std::size_t n = c.rows.size();
    double total = 0;
    for (const auto& r : c.rows) total += std::max(first_value(r), 0.0);
    Arcs a;
    // The circle takes at most 55% of the width, leaving the right side to the legend: 400 by 300
    // gives min(220, 300) / 2 = 110.
    a.radius = std::max(std::min(0.55 * f.w, f.h) / 2, 1.0);
    a.cx = f.pad + a.radius;
    a.cy = f.top + f.h / 2;
    a.hole = c.chart_type == "donut" ? 0.55 * a.radius : 0;
    const double pi = std::numbers::pi;
    // y grows downwards here, so -pi/2 is the top of the circle and growing angles run clockwise.
    double running = -pi / 2;
    const double limit = -pi / 2 + l.grow * 2 * pi;
    const double step = std::min(1.7 * f.unit, f.h / std::max<double>(static_cast<double>(n), 1));
    // Centres the legend on the circle: 3 rows with a step of 20 around 150 sit at 130, 150 and
    // 170.
    const double first_y = a.cy - (static_cast<double>(n) - 1) * step / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = first_value(c.rows[i]);
        // With no positive value the circle is split evenly instead of dividing by zero.
        const double share = total > 0 ? std::max(v, 0.0) / total : 1.0 / static_cast<double>(n);
        const double start = running, full = start + share * 2 * pi;
        running = full;
        const std::string colour(themes::colour_of(c.theme, i));
        // The sweep is cut at `limit`; the outer max gives a slice starting beyond it zero width
        // instead of an end before its start. At `grow` 0.5 the limit is pi/2, so a slice from 0
        // to pi ends at pi/2.
        a.slices.push_back({colour, c.rows[i].label, start, std::max(start, std::min(full, limit)), v, share});
        a.legend.push_back(
            {colour, c.rows[i].label, a.cx + a.radius + f.pad, first_y + static_cast<double>(i) * step, v, share});
    }
    l.arcs = std::move(a);
    l.plot_x = f.pad;
    l.plot_y = f.top;
    l.plot_w = f.w;
    l.plot_h = f.h;
}

// Row positions ordered by value, largest first, ties in row order.
std::vector<double> ranks_of(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
    std::vector<double> rank(values.size());
    // Turns the sorted order around into a rank per row: values 5, 9, 7 give order 1, 2, 0 and
    // ranks 2, 0, 1.
    for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<double>(r);
    return rank;
}

// Blends two neighbouring columns. Values and ranks move by the same eased fraction, so bars slide
// past each other rather than jump when the order changes.
void race_layout(ChartLayout& l, const ChartGraphic& c, const Frame& f, double time, double duration) {
    const std::size_t steps = c.columns.empty() ? 0 : c.columns.size() - 1;
    double pos = 0;
    if (steps > 0) {
        const double d = std::isnan(duration) ? 0.01 : std::max(duration, 0.01);
        const double q = time / d;
        // NaN passes through std::clamp, and converting it to an integer below would be undefined,
        // so it becomes 0 first. Time 3 of 10 with 6 columns gives 0.3 * 5 = 1.5, halfway between
        // columns 1 and 2.
        pos = (std::isnan(q) ? 0 : std::clamp(q, 0.0, 1.0)) * static_cast<double>(steps);
    }
    const auto k = static_cast<std::size_t>(std::clamp(std::floor(pos), 0.0, static_cast<double>(steps)));
    // On the last column both indices are the same, so nothing is read past the end.
    const std::size_t k1 = std::min(k + 1, steps);
    const double fr = pos - static_cast<double>(k);
    // Slow at both ends: 0.25 becomes 0.0625, 0.5 stays 0.5 and 0.75 becomes 0.9375.
    const double s = fr < 0.5 ? 4 * fr * fr * fr : 1 - std::pow(2 - 2 * fr, 3) / 2;
    const std::size_t n = c.rows.size();
    std::vector<double> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& vs = c.rows[i].values;
        a[i] = k < vs.size() ? finite(vs[k]) : 0;
        b[i] = k1 < vs.size() ? finite(vs[k1]) : 0;
    }
    const auto ra = ranks_of(a), rb = ranks_of(b);
    l.period_size = 2.6 * f.unit;
    const double hb = std::max(f.h - 0.4 * l.period_size, 1.0);
    const double row_h = hb / std::max<double>(static_cast<double>(n), 1);
    const double thick = 0.72 * row_h;
    const double label_w = std::min(0.28 * f.w, 9 * f.unit);
    const double room = std::max(f.w - label_w - 4.5 * f.unit, 1.0);
    std::vector<double> v(n), r(n);
    double top_value = 1e-9;
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = a[i] + (b[i] - a[i]) * s;
        r[i] = ra[i] + (rb[i] - ra[i]) * s;
        // The scale follows the blended values, so the leading positive bar fills `room` at every
        // moment once fully grown.
        top_value = std::max(top_value, std::max(v[i], 0.0));
    }
    std::vector<ChartBar> bars;
    for (std::size_t i = 0; i < n; ++i) {
        bars.push_back({std::string(themes::colour_of(c.theme, i)), c.rows[i].label, f.pad + label_w,
                        f.top + r[i] * row_h + (row_h - thick) / 2, std::max(v[i], 0.0) / top_value * room * l.grow,
                        thick, v[i]});
    }
    l.bars = std::move(bars);
    // The period name changes halfway between columns: position 1.4 shows column 1, 1.5 shows
    // column 2.
    const auto shown = static_cast<std::size_t>(std::floor(pos + 0.5));
    l.period = shown < c.columns.size() ? c.columns[shown] : std::string();
    l.period_x = f.pad + f.w;
    l.period_y = f.top + f.h;
    l.plot_x = f.pad;
    l.plot_y = f.top;
    l.plot_w = f.w;
    l.plot_h = hb;
}

}  // namespace

ChartLayout chart_layout(const ChartGraphic& chart, double width, double height, double time, double duration) {
    ChartLayout l;
    const double m = std::min(width, height);
    Frame f;
    f.pad = 0.06 * m;
    // Sizes follow the shorter side, but the unit never drops below 10: 400 by 300 gives 13.5,
    // while 200 by 200 would give 9 and gets 10.
    f.unit = std::max(0.045 * m, 10.0);
    l.unit = f.unit;
    f.top = f.pad;
    if (chart.title) {
        const auto trimmed = kavro_core::text::trim(*chart.title);
        if (!trimmed.empty()) {
            l.title = std::string(trimmed);
            l.title_size = 1.5 * f.unit;
            l.title_x = width / 2;
            l.title_y = f.pad + 0.8 * l.title_size;
            f.top = f.pad + 1.6 * l.title_size;
        }
    }
    if (chart.anim != "none") {
        const double q = time / std::max(chart.anim_length, 0.01);
        const double p = std::isnan(q) ? 0 : std::clamp(q, 0.0, 1.0);
        // Fast at first, slow at the end: half the time already gives 0.875.
        const double e = 1 - std::pow(1 - p, 3);
        if (chart.anim == "fade")
            l.alpha = e;
        else
            l.grow = e;
    }
    f.w = width - 2 * f.pad;
    f.h = height - f.top - f.pad;
    f.n = std::max<double>(static_cast<double>(chart.rows.size()), 1);
    if (chart.chart_type == "bar")
        bar_layout(l, chart, f);
    else if (chart.chart_type == "race")
        race_layout(l, chart, f, time, duration);
    else
        arc_layout(l, chart, f);
    return l;
}

}  // namespace kavro_text::charts::model
