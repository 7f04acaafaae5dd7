/*
 * Works out where the timeline's rows stand, which row a height falls on, and how the ruler is
 * divided and labelled. lane_layout sizes the boxes, lists them from top to bottom, finds the
 * space above them and then stacks them; hit_lane reads the finished boxes in the same order. The
 * ruler steps come from the zoom, and the labels take the major step to choose between clock time
 * and frames.
 */
#include "kavro_core/timeline/geometry.h"

#include "kavro_core/frame_grid.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::timeline::geometry {

namespace {

struct Heights {
    double short_px;
    double default_px;
    double tall_px;

    [[nodiscard]] double of(TrackSize s) const {
        switch (s) {
            case TrackSize::Short:
                return short_px;
            case TrackSize::Tall:
                return tall_px;
            case TrackSize::Default:
                break;
        }
        return default_px;
    }
};

constexpr Heights EFFECT_ROW{18, 24, 40};
constexpr Heights LAYER_ROW{18, 24, 40};
constexpr Heights LAYER_MEDIA_ROW{36, 52, 76};
constexpr Heights CAPTION_ROW{18, 24, 40};
constexpr Heights MUSIC_ROW{34, 50, 76};
constexpr double LINES_ROW = 24;
constexpr double MAIN_ROW = 76;
constexpr double VOICE_ROW = 50;
constexpr std::uint64_t MAX_MUSIC_LANES = 4;

double wave_offset(WaveSize w) {
    switch (w) {
        case WaveSize::Small:
            return -20;
        case WaveSize::Large:
            return 30;
        case WaveSize::Default:
            break;
    }
    return 0;
}

// Bytes other than 0 and 2 read as the default size, so an unexpected value still gives a usable
// row.
TrackSize size_byte(std::uint8_t b) {
    return b == 0 ? TrackSize::Short : b == 2 ? TrackSize::Tall : TrackSize::Default;
}

template <class T>
TrackSize size_at(const std::vector<std::optional<T>>& list, std::uint64_t lane) {
    // A lane past the end of the list, or one with no size set, gets the default.
    return lane < list.size() && list[lane] ? *list[lane] : TrackSize::Default;
}

// One row in screen order: where its box goes and how high it is (0 when hidden).
struct Row {
    // Points into the LaneLayout being filled, so its vectors must not be resized while rows
    // exist.
    LaneBox* box;
    double height;
    bool shown;
};

// Reaches one pixel past both edges: a row at 100 with height 24 takes y from 99 up to, but not
// including, 125. Hidden rows have height 0 and are not hit.
bool in_row(const LaneBox& b, double y) { return b.height > 0 && b.top - 1 <= y && y < b.top + b.height + 1; }

// A whole number of a double, kept inside the 64-bit range; NaN counts as 0.
std::int64_t whole(double x) {
    // Just below 2^63, so the cast stays defined for huge and infinite values.
    constexpr double LIMIT = 9.2e18;
    if (std::isnan(x)) return 0;
    return static_cast<std::int64_t>(std::clamp(x, -LIMIT, LIMIT));
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // C++ division rounds towards zero, so a negative quotient with a remainder needs one less: -1
    // / 60 becomes -1, and floor_mod then gives 59.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// "mm:ss" for s <= 3599, else "h:mm:ss".
std::string clock_text(std::int64_t s) {
    if (s <= 3599) return fmt::format("{:02}:{:02}", floor_div(s, 60), floor_mod(s, 60));
    // Here s is at least 3600, so plain division is enough: 3661 gives "1:01:01".
    return fmt::format("{}:{:02}:{:02}", s / 3600, (s % 3600) / 60, s % 60);
}

struct StepRow {
    double major;
    double minor;
};

// Sorted by major step, because the first row that fits is taken. Each major step is a whole
// multiple of its minor step, which lets a drawing loop label every n-th tick.
constexpr std::array<StepRow, 16> STEP_ROWS = {{
    {0.1, 0.05},
    {0.2, 0.1},
    {0.5, 0.1},
    {1, 0.2},
    {2, 0.2},
    {3, 1},
    {5, 1},
    {10, 1},
    {15, 5},
    {30, 10},
    {60, 15},
    {120, 30},
    {300, 60},
    {600, 120},
    {900, 300},
    {1800, 600},
}};
constexpr StepRow LAST_ROW{3600, 900};

struct FrameRow {
    double major_frames;
    double minor_frames;
};

// The same two rules hold here, counted in frames.
constexpr std::array<FrameRow, 4> FRAME_ROWS = {{{1, 1}, {2, 1}, {10, 2}, {15, 3}}};

constexpr double MIN_TICK_SPACING = 120;

}  // namespace

double layer_row_height(const std::vector<bool>& media, const std::vector<std::uint8_t>& sizes, std::uint64_t lane) {
    // A lane the list does not reach counts as holding no media.
    const bool holds_media = lane < media.size() && media[lane];
    const TrackSize size = lane < sizes.size() ? size_byte(sizes[lane]) : TrackSize::Default;
    return (holds_media ? LAYER_MEDIA_ROW : LAYER_ROW).of(size);
}

namespace {

/// The rows top to bottom: effects, layers, captions, lines, main, voice, music; `first_layer` is the top layer's.
std::vector<Row> lane_rows(const LaneInput& in, LaneLayout& out, std::size_t& first_layer) {
    // A setting that is neither ROW_SHOW nor ROW_HIDE hides the captions in an own project and
    // shows them elsewhere.
    const bool captions = in.own_project ? in.hide_captions == ROW_SHOW : in.hide_captions != ROW_HIDE;
    const bool lines = !in.own_project && in.hide_lines != ROW_HIDE;
    const bool voice = !in.own_project;

    std::vector<Row> rows;
    rows.reserve(out.effect_lanes + out.overlay_lanes + out.music_lanes + 4);
    // The highest lane comes first and so stands on top. Testing before the decrement lets the
    // unsigned counter end at 0 without wrapping into the loop body.
    for (std::uint64_t lane = out.effect_lanes; lane-- > 0;) {
        rows.push_back({&out.effects[lane], EFFECT_ROW.of(size_at(in.effect_sizes, lane)), true});
    }
    // With no layers this is the index of the captions row, so the layers' top falls there.
    first_layer = rows.size();
    for (std::uint64_t lane = out.overlay_lanes; lane-- > 0;) {
        rows.push_back({&out.overlays[lane], layer_row_height(in.media, in.sizes, lane), true});
    }
    rows.push_back(
        {&out.captions, captions ? CAPTION_ROW.of(in.caption_size.value_or(TrackSize::Default)) : 0, captions});
    rows.push_back({&out.lines, lines ? LINES_ROW : 0, lines});
    // The wave size changes this row alone: 56, 76 or 106 pixels.
    rows.push_back({&out.main, MAIN_ROW + out.wave_offset, true});
    rows.push_back({&out.voice, voice ? VOICE_ROW : 0, voice});
    for (std::uint64_t lane = 0; lane < out.music_lanes; ++lane) {
        rows.push_back({&out.music[lane], MUSIC_ROW.of(size_at(in.music_sizes, lane)), true});
    }
    return rows;
}

/// The space above the ruler that centres the shown rows in the available height, at least 24.
double centring_pad(const std::vector<Row>& rows, double available) {
    double sum = 0;
    double shown = 0;
    for (const Row& r : rows) {
        if (!r.shown) continue;
        sum += r.height;
        shown += 1;
    }
    // The main row is always shown, so shown - 1 is the number of gaps. With no available height
    // the half is negative and 24 is used.
    return std::max(std::trunc((available - RULER_HEIGHT - (sum + ROW_GAP * (shown - 1))) / 2), 24.0);
}

/// Places each row below the one before; hidden rows get their height at the place but take no room.
void stack_rows(const std::vector<Row>& rows, std::size_t first_layer, LaneLayout& out) {
    double y = out.top;
    out.bottom = out.top;
    out.layers_top = out.top;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k == first_layer) out.layers_top = y;
        const Row& r = rows[k];
        *r.box = LaneBox{y, r.height};
        if (!r.shown) continue;
        // Taken before the gap is added, so the bottom is the edge of the last shown row.
        out.bottom = y + r.height;
        y += r.height + ROW_GAP;
    }
    out.divider_y = out.layers_top - 1;
}

}  // namespace

LaneLayout lane_layout(const LaneInput& in) {
    LaneLayout out;
    out.media = in.media;
    out.sizes = in.sizes;
    // The lane counts are capped before the vectors are sized, so a huge count cannot ask for huge
    // memory.
    out.overlay_lanes = std::min(in.overlay_lanes, MAX_ROW_LANES);
    out.music_lanes = std::min(in.music_lanes, MAX_MUSIC_LANES);
    out.effect_lanes = std::min(in.effect_lanes, MAX_ROW_LANES);
    out.hide_captions = in.hide_captions;
    out.hide_lines = in.own_project ? ROW_UNSET : in.hide_lines;
    out.own_project = in.own_project;
    out.wave_offset = wave_offset(in.wave);
    // Must come before lane_rows, which keeps pointers to these elements.
    out.effects.resize(out.effect_lanes);
    out.overlays.resize(out.overlay_lanes);
    out.music.resize(out.music_lanes);

    std::size_t first_layer = 0;
    const std::vector<Row> rows = lane_rows(in, out, first_layer);
    const double available = in.height.value_or(0);
    // Needs the row heights but not their places, so it can be found before stacking.
    const double pad = centring_pad(rows, available);
    out.top = pad + RULER_HEIGHT;
    stack_rows(rows, first_layer, out);
    // Adding pad again leaves as much room below the last row as above the ruler.
    out.height = std::max(available, pad + out.bottom);
    return out;
}

LaneHit hit_lane(const LaneLayout& l, double y) {
    using Kind = LaneHit::Kind;
    // The same one-pixel reach as in in_row, so the ruler does not take the first row's upper
    // edge.
    if (y < l.top - 1) return {Kind::Ruler, 0};
    // Rows are tested from top to bottom; where the reach of two rows overlaps, the upper one
    // wins.
    for (std::size_t lane = l.effects.size(); lane-- > 0;) {
        if (in_row(l.effects[lane], y)) return {Kind::Effect, lane};
    }
    for (std::size_t lane = l.overlays.size(); lane-- > 0;) {
        if (in_row(l.overlays[lane], y)) return {Kind::Layer, lane};
    }
    if (in_row(l.captions, y)) return {Kind::Captions, 0};
    if (in_row(l.lines, y)) return {Kind::Lines, 0};
    if (in_row(l.main, y)) return {Kind::Main, 0};
    if (in_row(l.voice, y)) return {Kind::Voice, 0};
    for (std::size_t lane = 0; lane < l.music.size(); ++lane) {
        if (in_row(l.music[lane], y)) return {Kind::Music, lane};
    }
    return {Kind::Nothing, 0};
}

std::vector<bool> media_lanes(const lists::List<overlays::Overlay>& overlays) {
    std::vector<bool> out;
    for (const overlays::Overlay& o : overlays) {
        if (model::graphic_kind(o.visual)) continue;
        // Checked before the resize, so a very large lane number cannot blow up the vector.
        if (o.lane >= MAX_ROW_LANES) continue;
        if (out.size() <= o.lane) out.resize(o.lane + 1, false);
        out[o.lane] = true;
    }
    return out;
}

TickSteps ruler_ticks_at(double scale, double fps) {
    const StepRow* row = &LAST_ROW;
    for (const StepRow& r : STEP_ROWS) {
        // At 50 pixels a second a 2 second step is 100 pixels, too narrow, so 3 seconds (150
        // pixels) is taken with ticks each second.
        if (scale * r.major >= MIN_TICK_SPACING) {
            row = &r;
            break;
        }
    }
    // Steps below a second move to whole frames where a frame row is wide enough. At 600 pixels a
    // second and 30 frames, 10 frames take 200 pixels, giving steps of 10/30 and 2/30. If none
    // fits, the decimal row stays.
    if (row->major < 1) {
        const double r = frame_grid::whole_rate(fps);
        for (const FrameRow& f : FRAME_ROWS) {
            if (scale * f.major_frames / r >= MIN_TICK_SPACING) return {f.major_frames / r, f.minor_frames / r};
        }
    }
    return {row->major, row->minor};
}

std::string tick_label(double t, double step) {
    // Rounded to tenths before seconds are split off, so 59.96 becomes 600 tenths and reads
    // "01:00.0", not a minute short.
    const std::int64_t c = whole(std::round(t * 10));
    const std::int64_t s = floor_div(c, 10);
    std::string text = clock_text(s);
    if (step < 1) fmt::format_to(std::back_inserter(text), ".{}", floor_mod(c, 10));
    return text;
}

std::string tick_label_at(double t, double step, double fps) {
    if (step >= 1) return tick_label(t, step);
    // The ticks stand on the grid of whole frames a second, so the label counts frames on that grid too.
    const double r = frame_grid::whole_rate(fps);
    const frame_grid::Clock c = frame_grid::clock_of(frame_grid::frame_index(t, r), r);
    // Between whole seconds the label is just the frame within the second, such as "15f"; a tick
    // on a second shows the clock.
    if (c.frame != 0) return fmt::format("{}f", c.frame);
    return clock_text(c.seconds);
}

}  // namespace kavro_core::timeline::geometry
