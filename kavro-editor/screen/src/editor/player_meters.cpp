// The sound meters over the player's right edge: a two-channel peak meter of the soundtrack with clip lights, and
// beside it the loudness of the mix at the playhead (momentary, short-term, integrated and true peak).

#include <imgui.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_tools {
namespace core = kavro_core::player_tools;
namespace {

// The bottom of the meter scale, in dB. It is also the level given to a channel that has no data,
// and the repaint loop in `meters` ends once playback has stopped and no level is above it.
constexpr double FLOOR_DB = -60;
constexpr float PANEL_W = 132;
constexpr float PANEL_H = 74;

std::string lufs_text(double v) { return !std::isfinite(v) || v <= -70 ? "—" : fmt::format("{:.1f}", v); }

ui::Color tone_colour(const tokens::Ed& ed, Tone tone) {
    switch (tone) {
        case Tone::Green:
            return ed.green;
        case Tone::Amber:
            return ed.yellow;
        case Tone::Red:
            return ed.red;
        case Tone::Muted:
            return ed.text_muted;
        case Tone::White:
            // White leaves the switch for the return below it, which also gives a value to a tone
            // outside the listed cases.
            break;
    }
    return ui::WHITE;
}

// The colour of a level by its zone: green up to -12 dB, amber up to -3, orange above.
ui::Color zone_colour(const tokens::Ed& ed, double db) {
    if (db <= -12) return ed.green;
    if (db <= -3) return ed.yellow;
    return ed.orange;
}

double now_ms() {
    // A steady clock does not jump when the system time is changed, so the time between two meter
    // steps cannot run backwards. The value has no meaning as a date.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The time the meters read: the sound actually played while the output plays, else the playhead.
double meter_time(const sound::Sound& sound, bool playing, double playhead) {
    if (playing && sound.streaming() && sound.ready() && sound.sounding.load()) {
        // The position counts samples; dividing by the sample rate puts it in seconds, the scale
        // of the playhead it stands in for.
        return sound.position.load() / sound.sample_rate();
    }
    return playhead;
}

void meter_column(const ui::Ui& ui, const tokens::Ed& ed, float x, float top, float bottom, double level, double peak,
                  bool clip) {
    const ui::Color background = ed.tone_23;
    ui::fill_rect(ui, {x, top, x + 5, top + 4}, clip ? ed.red : background);
    const float bar_top = top + 6;
    const float h = bottom - bar_top;
    ui::fill_rect(ui, {x, bar_top, x + 5, bottom}, background);
    // Maps dB linearly to a height, with y growing downwards: 0 dB is at the bar's top, -60 at its
    // bottom, and -12 gives 1 - 48/60 = 0.2, a fifth of the way down.
    const auto y_of = [&](double db) { return bar_top + h * static_cast<float>(1 - (db - FLOOR_DB) / -FLOOR_DB); };
    struct Zone {
        double from, to;
    };
    // Each zone is filled up to the level or its own upper end. At -6 dB the green part is full,
    // the amber one runs from -12 to -6 and the orange one is skipped. The colour is asked for the
    // zone's upper end, so `zone_colour` has to count -12 and -3 as part of the zone below.
    for (const Zone z : {Zone{FLOOR_DB, -12}, Zone{-12, -3}, Zone{-3, 0}}) {
        if (level > z.from) {
            ui::fill_rect(ui, {x, y_of(std::min(level, z.to)), x + 5, y_of(z.from)}, zone_colour(ed, z.to));
        }
    }
    if (peak > FLOOR_DB) {
        const float y = std::trunc(y_of(peak));
        ui::fill_rect(ui, {x, y, x + 5, y + 1}, zone_colour(ed, peak));
    }
}

}  // namespace

LoudnessRows loudness_rows(const sound::Loudness& l) {
    LoudnessRows rows;
    rows.values[0] = {lufs_text(l.momentary) + " LUFS", Tone::White};
    rows.values[1] = {lufs_text(l.short_term) + " LUFS", Tone::White};
    // Integrated loudness and true peak come from a summary that may not be there yet; until then
    // both show a muted ellipsis while the first two rows already carry values.
    if (!l.summary) {
        rows.values[2] = {"… LUFS", Tone::Muted};
        rows.values[3] = {"… dBTP", Tone::Muted};
        return rows;
    }
    const double integrated = l.summary->integrated;
    const double peak = l.summary->true_peak_db;
    // Green covers -15 to -13 LUFS inclusive; an infinite value fails the test and shows an amber
    // dash.
    rows.values[2] = {lufs_text(integrated) + " LUFS", std::abs(integrated + 14) <= 1 ? Tone::Green : Tone::Amber};
    rows.values[3] = {(std::isfinite(peak) ? fmt::format("{:.1f}", peak) : std::string("—")) + " dBTP",
                      peak > -1 ? Tone::Red : Tone::White};
    return rows;
}

namespace {

struct MeterPlaces {
    ui::Rect meter;
    ui::Rect panel;
};

// Drawing and hit testing both take their rectangles from here, so they agree. The meter is 12
// wide, which fits two columns of 5 set 7 apart, and the panel ends 8 to its left. With rulers on,
// the meter starts 16 lower.
MeterPlaces places(const ui::Rect& area, const ToolsUi& tools) {
    const float right = area.max_x, bottom = area.max_y - 10;
    const float top = area.min_y + (tools.rulers_on ? 26.0f : 10.0f);
    return {{right - 18, top, right - 6, bottom}, {right - 18 - 8 - PANEL_W, bottom - PANEL_H, right - 18 - 8, bottom}};
}

}  // namespace

bool on_meters(const ui::Rect& area, const ToolsUi& tools, std::pair<float, float> at) {
    // Hidden meters claim no point. When shown, the gap between meter and panel does not count
    // either.
    if (!tools.meters_on) {
        return false;
    }
    const MeterPlaces p = places(area, tools);
    return p.meter.contains(at.first, at.second) || p.panel.contains(at.first, at.second);
}

void meters(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, ToolsUi& tools, sound::Sound& sound,
            bool playing, double playhead) {
    if (!tools.meters_on) {
        return;
    }
    const double t = meter_time(sound, playing, playhead);
    const auto peaks = sound.peaks(t, 0.05);
    // The new state is built from the previous one and the current time, so the meter advances
    // once per painted frame.
    tools.meter = core::step_meter(tools.meter, peaks, now_ms());
    const core::MeterState& m = tools.meter;

    const MeterPlaces at = places(area, tools);
    for (std::size_t c = 0; c < 2; ++c) {
        // The check looks at `levels` alone, so `peaks` and `clips` must be at least as long. A
        // channel without data is drawn as an empty bar with its light off.
        const bool has = c < m.levels.size();
        meter_column(ui, ed, at.meter.min_x + 7 * static_cast<float>(c), at.meter.min_y, at.meter.max_y,
                     has ? m.levels[c] : FLOOR_DB, has ? m.peaks[c] : FLOOR_DB, has && m.clips[c]);
    }
    bool clipped = false;
    for (const bool c : m.clips) clipped = clipped || c;
    const auto hit =
        widgets::hit(ui, at.meter, ui.id_of("ed-meter"),
                     clipped ? "The sound reached the top — click to clear" : "Sound meters", widgets::Sense::Click);
    // The lights were drawn above, so a cleared clip shows from the next painted frame. `m` refers
    // to `tools.meter` and sees the new state from here on.
    if (hit.clicked) {
        tools.meter = core::cleared_clip(tools.meter);
    }

    const LoudnessRows rows = loudness_rows(sound.loudness(t));
    const ui::Rect& panel = at.panel;
    ui::fill_rect(ui, panel, ui::Color{0, 0, 0, 170}, 6);
    // The order must match the one in which `loudness_rows` fills its values, as both are read
    // with the same index.
    static constexpr std::array<std::string_view, 4> LABELS = {"Momentary", "Short-term", "Integrated", "True peak"};
    for (std::size_t k = 0; k < 4; ++k) {
        const float y = panel.min_y + 11 + 16 * static_cast<float>(k);
        widgets::text(ui, widgets::LEFT_CENTER, LABELS[k], fonts::sf(400, 10.5f), ui::Color{190, 190, 190, 255},
                      panel.min_x + 8, y, 0);
        widgets::text(ui, widgets::RIGHT_CENTER, rows.values[k].text, fonts::sf(590, 10.5f),
                      tone_colour(ed, rows.values[k].tone), panel.max_x - 8, y, 0);
    }
    // Cuts the unit off at the first space, "-14.2 LUFS" giving "-14.2", because the sentence
    // below adds units itself. Each row's text therefore needs a space before its unit.
    const auto number = [&](std::size_t k) {
        const std::string& v = rows.values[k].text;
        return v.substr(0, v.find(' '));
    };
    const auto loud = widgets::hit(
        ui, panel, ui.id_of("ed-loudness"),
        fmt::format("Loudness: momentary {} LUFS, short-term {} LUFS, integrated {} LUFS, true peak {} dBTP. YouTube "
                    "aims at −14 LUFS, TV at −23.",
                    number(0), number(1), number(2), number(3)),
        widgets::Sense::Hover);
    if (loud.hovered) {
        ui::tooltip(ui,
                    "YouTube and most apps aim at −14 LUFS integrated, TV at −23 (EBU R128). Keep true peak under "
                    "−1 dBTP.");
    }

    // The meter steps only when painted, so without further repaints the bars would freeze where
    // they were when playback stopped. Once stopped with each level at the floor, no more frames
    // are asked for here.
    bool moving = playing;
    for (const double level : m.levels) moving = moving || level > FLOOR_DB;
    if (moving) {
        // The bars fall smoothly after play stops.
        ui.gui().window().repaint_after(std::chrono::milliseconds(0));
    }
}

}  // namespace kavro_editor::editor::player_tools
