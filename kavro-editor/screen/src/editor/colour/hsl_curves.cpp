// The HSL and Curves pages of the colour tab. Every write reads the grade through the core's reader, changes one
// member and stores it back cleaned; a curve drag ends its undo step when the pointer is let go.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/colour/grade.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
namespace grade = kavro_core::grade;

struct Band {
    std::string_view label;
    double hue;
};
// The index is shared with the grade: entry k labels g.hsl[k] and is paired with
// kavro_core::grade::BANDS[k] in the undo key, so the order here must stay in step with both. Hues
// are in degrees and not evenly spaced.
constexpr std::array<Band, 8> HSL_BANDS = {{{"Red", 0},
                                            {"Orange", 30},
                                            {"Yellow", 60},
                                            {"Green", 120},
                                            {"Cyan", 180},
                                            {"Blue", 240},
                                            {"Purple", 270},
                                            {"Magenta", 300}}};
// Position p picks the member of a band's triple in g.hsl[band][p] as well as the label beside it,
// so these two arrays must keep the same order.
constexpr std::array<std::string_view, 3> HSL_VALUES = {"h", "s", "l"};
constexpr std::array<std::string_view, 3> HSL_LABELS = {"Hue", "Saturation", "Brightness"};

struct Channel {
    std::string_view label;
    ui::Color colour;
};
// The index is the channel number used for g.curves, the undo keys and the drag state, so
// reordering the entries would attach labels and colours to other curves.
const std::array<Channel, 4> CURVE_CHANNELS = {{{"Luma", ui::Color::hex(0xE6E6E6)},
                                                {"Red (R)", ui::Color::hex(0xFF4D4F)},
                                                {"Green (G)", ui::Color::hex(0x36C25A)},
                                                {"Blue (B)", ui::Color::hex(0x3D7BFF)}}};

constexpr std::size_t MAX_POINTS = 16;
// Smallest x distance between a new or dragged point and its neighbours, as a fraction of the box
// width.
constexpr double MIN_GAP = 0.01;

// Rounds to four decimals with halves going up: 0.33337 becomes floor(3334.2) / 10000 = 0.3334.
double round4(double v) { return std::floor(v * 10000 + 0.5) / 10000; }

// A hue at HSV saturation `s` and value `v`.
ui::Color hue_colour(double hue, double s, double v) {
    // Offsets 5, 3 and 1 give red, green and blue from one formula. For hue 0, s 0.85 and v 0.92,
    // red has k = 5, which clamps to 0 and leaves 0.92, so 234; green and blue clamp to 1 and drop
    // to 0.138, so 35.
    auto channel = [&](double n) {
        const double k = std::fmod(n + hue / 60, 6);
        const double f = v - v * s * std::clamp(std::min(k, 4 - k), 0.0, 1.0);
        return static_cast<std::uint8_t>(std::trunc(255 * f));
    };
    return ui::Color{channel(5), channel(3), channel(1), 255};
}

void commit_grade(Session& session, const Target& target, std::string_view key,
                  const std::function<void(grade::Grade&)>& change) {
    // A target with no readable grade starts from a default one, so the first edit needs no
    // special case. The callback holds `change` by reference and must therefore run before this
    // function returns.
    session.change_extra(target, adjust_label(session, target), key, [&change](json::Object& v) {
        grade::Grade g = grade::grade_of(v).value_or(grade::Grade{});
        change(g);
        store_grade(v, g);
    });
}

// The key names only the channel, so successive moves within one drag share it. The points are
// moved into the grade, so the change can be applied only once.
void commit_curve(Session& session, const Target& target, std::size_t channel, std::vector<grade::Point> points) {
    commit_grade(session, target, fmt::format("curve-{}", channel),
                 [&](grade::Grade& g) { g.curves[channel] = std::move(points); });
}

// The index of the first point whose drawn centre lies within 8 points of the pointer.
std::optional<std::size_t> point_under(const std::vector<grade::Point>& points, const ui::Rect& box, float px,
                                       float py) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float cx = box.min_x + box.width() * static_cast<float>(points[i].first);
        // Curve y grows upwards while screen y grows downwards, hence the subtraction from max_y.
        // In a box 200 wide and 100 high at the origin, point (0.25, 0.75) is centred at (50, 25).
        const float cy = box.max_y - box.height() * static_cast<float>(points[i].second);
        if (std::hypot(px - cx, py - cy) <= 8) return i;
    }
    return std::nullopt;
}

// The curve box's grid, the channel's curve through `points` and the points as dots read by assistive tools.
void paint_curve(const ui::Ui& ui, const tokens::Ed& ed, const Channel& ch, const std::vector<grade::Point>& points,
                 const ui::Rect& box) {
    ui::fill_rect(ui, box, ed.field, 4);
    for (const float f : {0.25f, 0.5f, 0.75f}) {
        ui::line(ui, box.min_x + box.width() * f, box.min_y, box.min_x + box.width() * f, box.max_y, ed.line, 1);
        ui::line(ui, box.min_x, box.min_y + box.height() * f, box.max_x, box.min_y + box.height() * f, ed.line, 1);
    }
    const auto f = kavro_render::colour::grade::curve_function(points);
    float px0 = box.min_x, py0 = box.max_y - box.height() * static_cast<float>(f(0));
    // The curve is sampled at 65 places and joined by 64 straight segments; the sample at x = 0 is
    // taken before the loop.
    for (int i = 1; i <= 64; ++i) {
        const double x = i / 64.0;
        const float px = box.min_x + box.width() * static_cast<float>(x);
        const float py = box.max_y - box.height() * static_cast<float>(f(x));
        ui::line(ui, px0, py0, px, py, ch.colour, 1.6f);
        px0 = px;
        py0 = py;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float cx = box.min_x + box.width() * static_cast<float>(points[i].first);
        const float cy = box.max_y - box.height() * static_cast<float>(points[i].second);
        const ui::Rect dot{cx - 5, cy - 5, cx + 5, cy + 5};
        ui::fill_rect(ui, dot, ch.colour, 5);
        ui::stroke_rect(ui, dot, ui::Color{0, 0, 0, 160}, 5, 1);
        // Coordinates are read out on a 0 to 255 scale, so 0.5 is announced as 128, and points are
        // counted from 1.
        widgets::readable(ui, dot,
                          fmt::format("{} point {}: {}, {}", ch.label, i + 1, std::floor(255 * points[i].first + 0.5),
                                      std::floor(255 * points[i].second + 0.5)));
    }
}

// The curve's point under the pointer at (`px`, `py`) in `box`, clamped to the box.
grade::Point curve_at(const ui::Rect& box, float px, float py) {
    // The inverse of the mapping used to draw the points, with y flipped back. A pointer dragged
    // past an edge gives exactly 0 or 1 on that axis.
    return grade::Point{std::clamp((px - box.min_x) / box.width(), 0.0f, 1.0f),
                        std::clamp(1 - (py - box.min_y) / box.height(), 0.0f, 1.0f)};
}

// A press on the curve box: on a point it starts that point's drag; elsewhere it adds a point there (when there is
// room for one) and drags it.
void press_curve(Session& session, ColourUi& cu, const Target& target, std::size_t j,
                 const std::vector<grade::Point>& points, const ui::Rect& box, float px, float py) {
    // Grabbing an existing point commits nothing; the first write comes when it moves. The drag
    // keeps its own copy of the points and works from that until it ends.
    if (const auto i = point_under(points, box, px, py)) {
        cu.curve_drag = CurveDrag{j, *i, points};
        return;
    }
    if (points.size() >= MAX_POINTS) return;
    const auto [x, y] = curve_at(box, px, py);
    const grade::Point p{round4(x), round4(y)};
    // Only x counts: with a point at x 0.5, a press at 0.505 is refused however far above or below
    // it lies. This keeps x values distinct, which the lookup after the sort relies on.
    const bool near = std::any_of(points.begin(), points.end(),
                                  [&](const grade::Point& q) { return std::abs(q.first - p.first) < MIN_GAP; });
    if (near) return;
    std::vector<grade::Point> next = points;
    next.push_back(p);
    std::stable_sort(next.begin(), next.end(),
                     [](const grade::Point& a, const grade::Point& b) { return a.first < b.first; });
    // Sorting may have put the new point anywhere, so its index is looked up by value. No other
    // point can match, since equal x values were refused above.
    const auto at = static_cast<std::size_t>(std::find(next.begin(), next.end(), p) - next.begin());
    // The drag must copy `next` before the following line moves it away.
    cu.curve_drag = CurveDrag{j, at, next};
    commit_curve(session, target, j, std::move(next));
}

// Moves the dragged point to the pointer, between its neighbours.
void drag_curve(Session& session, CurveDrag& d, const Target& target, std::size_t j, const ui::Rect& box, float px,
                float py) {
    const auto [x, y] = curve_at(box, px, py);
    const std::size_t i = d.point;
    // Neighbours at 0.25 and 0.5 allow x from 0.26 to 0.49, so the order never changes and d.point
    // stays valid for the whole drag. The first and last points are bounded by 0 and 1 on their
    // outer side.
    const double lo = i == 0 ? 0 : d.points[i - 1].first + MIN_GAP;
    // The bounds can cross: neighbours at 0.5 and 0.515 give lo 0.51 and hi 0.505. std::clamp
    // requires lo <= hi, so that case is tested before it is called.
    const double hi = i + 1 == d.points.size() ? 1 : d.points[i + 1].first - MIN_GAP;
    std::vector<grade::Point> next = d.points;
    // Neighbours with no room between them leave the point's x where it is.
    next[i].first = lo <= hi ? round4(std::clamp(round4(x), lo, hi)) : d.points[i].first;
    next[i].second = round4(y);
    // A pointer held still yields the same rounded points and writes nothing.
    if (next != d.points) {
        d.points = next;
        commit_curve(session, target, j, std::move(next));
    }
}

void curve_box(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
               const grade::Grade& g, std::size_t j, const ui::Rect& box) {
    ColourUi& cu = parts.tab;
    const Channel& ch = CURVE_CHANNELS[j];
    const bool dragging = cu.curve_drag && cu.curve_drag->channel == j;
    // During a drag the box shows the drag's own points, not those from the grade. This is a copy,
    // so it stays usable after the drag is reset below.
    const std::vector<grade::Point> points = dragging ? cu.curve_drag->points : curve_points(g, j);

    const auto hit = widgets::hit(
        ui, box, ui.id_of("ed-curve", j),
        fmt::format("{} \u2014 Click the line to add a point; drag a point; double-click it to take it off", ch.label),
        widgets::Sense::Click);
    paint_curve(ui, ed, ch, points, box);

    const auto pointer = ui::pointer();
    // Handled before the press, and returns, so the click that removes a point cannot also start a
    // drag.
    if (hit.double_clicked && pointer) {
        // A double click takes an inner point off; the ends stay.
        const auto i = point_under(points, box, pointer->first, pointer->second);
        if (i && *i > 0 && *i + 1 < points.size()) {
            std::vector<grade::Point> next = points;
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(*i));
            // A drag left running would still hold the removed point and write it back on its next
            // move.
            cu.curve_drag.reset();
            commit_curve(session, target, j, std::move(next));
            return;
        }
    }
    // One drag is shared by all the curve boxes, so a press is taken only while none is running.
    if (hit.pressed && ui::pointer_pressed() && !cu.curve_drag && pointer) {
        press_curve(session, cu, target, j, points, box, pointer->first, pointer->second);
        return;
    }
    if (dragging && (hit.dragged || hit.pressed) && pointer) {
        drag_curve(session, *cu.curve_drag, target, j, box, pointer->first, pointer->second);
    }
    // Clearing the merge key makes the next drag on this channel a separate undo step, although it
    // commits under the same key.
    if (dragging && !hit.pressed && !hit.dragged) {
        cu.curve_drag.reset();
        session.editing.merge_key.reset();
    }
}

}  // namespace

float hsl_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                  const grade::Grade& g, float x, float y, float w) {
    ColourUi& cu = parts.tab;
    const std::array<HeadingButton, 2> buttons = {
        {{"pipette", "Pick a colour from the picture", false}, {"rotate-ccw", "Reset HSL", g.has_hsl()}}};
    if (const auto b = heading(ui, ed, "HSL", buttons, x, y, w, 13); b && *b == 1) {
        commit_grade(session, target, "hsl-reset", [](grade::Grade& next) { next.hsl = {}; });
    }
    // Keeps a stored band number within the table before it is used as an index.
    const std::size_t band = std::min<std::size_t>(cu.hsl_band, HSL_BANDS.size() - 1);
    // Eight cells share the width but stop growing at 34: a width of 240 gives 30, and 320 gives
    // 34 with space left on the right.
    const float cell = std::min(w / 8, 34.0f);
    for (std::size_t k = 0; k < HSL_BANDS.size(); ++k) {
        const float cx = x + cell * (static_cast<float>(k) + 0.5f);
        const float cy = y + 42;
        if (k == band) ui::stroke_rect(ui, {cx - 12, cy - 12, cx + 12, cy + 12}, ed.text_strong, 12, 2);
        ui::fill_rect(ui, {cx - 9, cy - 9, cx + 9, cy + 9}, hue_colour(HSL_BANDS[k].hue, 0.85, 0.92), 9);
        const auto& v = g.hsl[k];
        // A small mark under the swatch shows that the band has an adjustment, even when another
        // band is selected.
        if (v[0] != 0 || v[1] != 0 || v[2] != 0) {
            ui::fill_rect(ui, {cx - 1.8f, cy + 13.2f, cx + 1.8f, cy + 16.8f}, ui::Color::hex(0xC9441C), 1.8f);
        }
        if (widgets::hit(ui, {cx - 12, cy - 12, cx + 12, cy + 12}, ui.id_of("ed-hsl-band", k), HSL_BANDS[k].label,
                         widgets::Sense::Click)
                .clicked) {
            cu.hsl_band = k;
        }
    }
    const inspector::Colours c = details::kit_colours(ed);
    for (std::size_t p = 0; p < HSL_VALUES.size(); ++p) {
        inspector::SliderSpec spec = details::slider_spec(parts.mask.shift_step, HSL_LABELS[p], "", 0, -100, 100, 1);
        // The slider's gradient is a span over this array, so it has to be a named local that
        // outlives the slider call.
        const auto track = inspector::hsl_track(HSL_VALUES[p], HSL_BANDS[band].hue);
        spec.gradient = std::span<const ui::Color>(track);
        if (const auto v =
                inspector::slider_with(ui, c, spec, x, y + 66 + 34 * static_cast<float>(p), w, g.hsl[band][p])) {
            const double value = *v;
            // Band and value are both in the key, so edits to different sliders do not share one.
            commit_grade(session, target, fmt::format("hsl-{}-{}", kavro_core::grade::BANDS[band], HSL_VALUES[p]),
                         [&](grade::Grade& next) { next.hsl[band][p] = value; });
        }
    }
    // The height used: three slider rows of 34 starting at 66.
    return 168;
}

float curves_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const grade::Grade& g, float x, float y, float w) {
    // Height follows width within limits: 250 wide gives 155, while 400 wide stops at 190.
    const float h = std::clamp(0.62f * w, 120.0f, 190.0f);
    for (std::size_t j = 0; j < CURVE_CHANNELS.size(); ++j) {
        // Each channel takes 24 for its heading, h for the box and 14 of space below.
        const float top = y + static_cast<float>(j) * (h + 38);
        ui::fill_rect(ui, {x, top + 4, x + 8, top + 12}, CURVE_CHANNELS[j].colour, 4);
        const std::string reset_tip = fmt::format("Reset {}", CURVE_CHANNELS[j].label);
        const std::string pick_tip = fmt::format("Pick a colour from the picture: {}", CURVE_CHANNELS[j].label);
        const std::array<HeadingButton, 2> buttons = {
            {{"pipette", pick_tip, true}, {"rotate-ccw", reset_tip, !g.curves[j].empty()}}};
        // Button 1 empties the channel's curve; button 0 only records a pick request for this
        // channel and target in the tab's state, without touching the grade.
        if (const auto b = heading(ui, ed, CURVE_CHANNELS[j].label, buttons, x + 12, top, w - 12, 12); b && *b == 1) {
            commit_grade(session, target, fmt::format("curve-reset-{}", j),
                         [j](grade::Grade& next) { next.curves[j].clear(); });
        } else if (b) {
            parts.tab.pick = ColourPick{ColourPick::Kind::Curve, j, target};
        }
        curve_box(ui, ed, session, parts, target, g, j, {x, top + 24, x + w, top + 24 + h});
    }
    // The 4 is the number of entries in CURVE_CHANNELS and has to change with it.
    return 4 * (h + 38);
}

}  // namespace kavro_editor::editor::colour
