/*
 * Paints a chart at a given time from a layout that model::chart_layout has already worked out.
 * draw_chart sets the alpha and baseline, paints the panel and title, hands over to the bar, pie
 * or race painter, and adds the period text last. The painters count on the middle baseline it has
 * set, and choose colours, fonts and alignment themselves. Most distances are multiples of the
 * layout's unit, so they grow and shrink with it. The state changes sit between one save and one
 * restore.
 */
#include "kavro_text/charts/draw.h"

#include "detail/unicode.h"
#include "kavro_core/text.h"
#include "kavro_text/charts/model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::charts::draw {

namespace {

// A null panel means that none is drawn. The pointers lead to string literals, so copies of the
// struct stay valid.
struct Inks {
    const char* panel = nullptr;
    const char* main = "#ffffff";
    const char* secondary = "rgba(255, 255, 255, 0.72)";
};

// "none" and any unknown background get the defaults: no panel and white text.
Inks inks_of(std::string_view background) {
    if (background == "light") return {"rgba(255, 255, 255, 0.94)", "#111827", "rgba(17, 24, 39, 0.65)"};
    if (background == "dark") return {"rgba(17, 24, 39, 0.88)", "#ffffff", "rgba(255, 255, 255, 0.72)"};
    return {};
}

// Builds a CSS font string with the weight nearest to the one asked for that the book has for the
// family. The size is at least 1; a size that is not a number is swapped out first, because
// std::max would hand it back.
std::string font_of(const canvas::Canvas& c, const std::string& family, double weight, double size) {
    const float w = c.book().nearest_weight(family, false, static_cast<float>(weight));
    return fmt::format(
        "{} {:.2f}px \"Kavro Caption {}\", \"Kavro Caption Noto Nastaliq Urdu\", \"Kavro Devanagari\", system-ui, "
        "sans-serif",
        w, std::max(std::isnan(size) ? 1.0 : size, 1.0), family);
}

// Reads l.bars without a test, so the caller must have made sure they are there.
void bar_chart(canvas::Canvas& c, const ChartGraphic& chart, const model::ChartLayout& l, const Inks& ink,
               const std::string& family) {
    const double u = l.unit;
    for (const auto& b : *l.bars) {
        c.set_fill_color(b.colour);
        c.begin_path();
        // Half the height is one of the bounds, so a bar that has just begun to grow stays in
        // shape: 100 wide and 4 high with a unit of 20 gives a radius of 2. Only the first two
        // corners are rounded; the others stay square.
        const double r = std::min({0.12 * b.w, 0.5 * b.h, 0.4 * u});
        c.round_rect4(b.x, b.y, b.w, std::max(b.h, 0.0), {r, r, 0, 0});
        c.fill();
        c.state.text_align = canvas::TextAlign::Center;
        c.set_fill_color(ink.secondary);
        c.set_font(font_of(c, family, 500, u));
        c.fill_text(b.label, b.x + b.w / 2, l.plot_y + l.plot_h + 0.95 * u);
        // Values wait until the bars have begun to grow, while the labels under them are drawn
        // from the start.
        if (chart.labels && l.grow > 0) {
            c.set_fill_color(ink.main);
            c.set_font(font_of(c, family, 700, u));
            c.fill_text(format_value(b.value), b.x + b.w / 2, b.y - 0.75 * u);
        }
    }
}

// Needs l.arcs to be set. Slices come first, then the legend, which lists every row, even one
// whose slice is empty.
void pie_chart(canvas::Canvas& c, const ChartGraphic& chart, const model::ChartLayout& l, const Inks& ink,
               const std::string& family) {
    const auto& a = *l.arcs;
    const double u = l.unit;
    for (const auto& s : a.slices) {
        // Passes over an empty slice, and also one whose angles are not numbers.
        if (!(s.end > s.start)) continue;
        c.set_fill_color(s.colour);
        c.begin_path();
        if (a.hole > 0) {
            // The outer arc runs forward and the inner one back, so that closing the path outlines
            // a piece of the ring. Without a hole, the path starts from the centre and closes into
            // a wedge.
            c.ellipse(a.cx, a.cy, a.radius, a.radius, 0, s.start, s.end, false);
            c.ellipse(a.cx, a.cy, a.hole, a.hole, 0, s.end, s.start, true);
        } else {
            c.move_to(a.cx, a.cy);
            c.ellipse(a.cx, a.cy, a.radius, a.radius, 0, s.start, s.end, false);
        }
        c.close_path();
        c.fill();
    }
    c.state.text_align = canvas::TextAlign::Left;
    for (const auto& row : a.legend) {
        c.set_fill_color(row.colour);
        c.begin_path();
        const double k = 0.15 * u;
        c.round_rect4(row.x, row.y - 0.4 * u, 0.8 * u, 0.8 * u, {k, k, k, k});
        c.fill();
        c.set_fill_color(ink.main);
        c.set_font(font_of(c, family, 500, u));
        std::string label = row.label;
        // The share is rounded to a whole percent with halves going up, so 0.125 shows as 13%.
        // Each row is rounded by itself, so the sum may miss 100: three equal shares show 33%
        // each.
        if (chart.labels)
            label += fmt::format("  {} \u00b7 {}%", format_value(row.value), std::floor(row.share * 100 + 0.5));
        c.fill_text(label, row.x + 1.2 * u, row.y);
    }
}

// Bars lie on their side here: the label ends to the left of the bar and the value follows its
// right end, moving along as the width grows.
void race_chart(canvas::Canvas& c, const ChartGraphic& chart, const model::ChartLayout& l, const Inks& ink,
                const std::string& family) {
    const double u = l.unit;
    for (const auto& b : *l.bars) {
        c.set_fill_color(b.colour);
        c.begin_path();
        const double r = std::min(0.18 * b.h, 0.5 * b.w);
        c.round_rect4(b.x, b.y, std::max(b.w, 0.0), b.h, {r, r, r, r});
        c.fill();
        // The text shrinks with thin bars: at a height of 10 and a unit of 20 the size is 6.
        c.set_font(font_of(c, family, 600, std::min(u, 0.6 * b.h)));
        c.state.text_align = canvas::TextAlign::Right;
        c.set_fill_color(ink.main);
        c.fill_text(b.label, b.x - 0.5 * u, b.y + b.h / 2);
        if (chart.labels) {
            c.state.text_align = canvas::TextAlign::Left;
            // Rounded to a tenth, halves going up, before it is formatted, so 12.34 shows as 12.3.
            c.fill_text(format_value(std::floor(b.value * 10 + 0.5) / 10), b.x + b.w + 0.4 * u, b.y + b.h / 2);
        }
    }
}

}  // namespace

// Writes at most one decimal, with commas between thousands: 1234567 becomes "1,234,567" and
// 1234.56 becomes "1,234.6". A value that is not finite shows as "0".
std::string format_value(double x) {
    if (!std::isfinite(x)) return "0";
    const double a = std::fabs(x);
    // Whole numbers from 100 up are taken as they are; the rest are rounded to a tenth. Rounding
    // before the split lets a carry reach the whole part, so 9.96 gives 10 and no decimal.
    const double m = a >= 100 && a == std::trunc(a) ? a : std::round(a * 10) / 10;
    const double whole = std::trunc(m);
    const auto tenth = static_cast<int>(std::llround((m - whole) * 10));
    std::string digits = fmt::format("{:.0f}", whole);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three; the test on i
        // keeps one from standing in front of "123456".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    if (tenth != 0) grouped += fmt::format(".{}", tenth);
    // The sign depends on the rounded size as well, so -0.04 shows as "0" and not as "-0".
    if (x < 0 && m != 0) grouped.insert(grouped.begin(), '-');
    return grouped;
}

void draw_chart(canvas::Canvas& c, const ChartGraphic& chart, double width, double height, double time,
                double duration) {
    const auto l = model::chart_layout(chart, width, height, time, duration);
    std::string family = chart.font ? *chart.font : std::string();
    // is_family lets a name of nothing but spaces through, so a blank name is caught here together
    // with a missing one.
    if (kavro_core::text::trim(family).empty()) family = "Montserrat";
    const Inks ink = inks_of(chart.background);
    c.save();
    // The layout's alpha multiplies the one already on the canvas, so a chart drawn inside
    // something half faded fades along with it.
    c.state.alpha = static_cast<float>(std::clamp(static_cast<double>(c.state.alpha) * l.alpha, 0.0, 1.0));
    if (ink.panel != nullptr) {
        c.set_fill_color(ink.panel);
        c.begin_path();
        const double r = 0.04 * std::min(width, height);
        c.round_rect4(0, 0, width, height, {r, r, r, r});
        c.fill();
    }
    c.state.text_baseline = canvas::TextBaseline::Middle;
    if (l.title) {
        c.set_fill_color(ink.main);
        c.state.text_align = canvas::TextAlign::Center;
        c.set_font(font_of(c, family, 700, l.title_size));
        c.fill_text(*l.title, l.title_x, l.title_y);
    }
    // The bar and race painters both read l.bars, so the chart type has to be tested before
    // falling back on which parts the layout holds.
    if (chart.chart_type == "bar" && l.bars)
        bar_chart(c, chart, l, ink, family);
    else if (l.arcs)
        pie_chart(c, chart, l, ink, family);
    else if (l.bars)
        race_chart(c, chart, l, ink, family);
    // Comes after the painters because it changes the baseline they rely on.
    if (l.period && !l.period->empty()) {
        c.state.text_align = canvas::TextAlign::Right;
        c.state.text_baseline = canvas::TextBaseline::Alphabetic;
        c.set_fill_color(ink.secondary);
        c.set_font(font_of(c, family, 800, l.period_size));
        c.fill_text(*l.period, l.period_x, l.period_y);
    }
    c.restore();
}

}  // namespace kavro_text::charts::draw
