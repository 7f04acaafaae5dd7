// The recording bar: its own small window while a recording runs, with the recording dot, the status and timer,
// the microphone, Pause and Stop; dragged by any free part of it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::record_screen {
namespace {

using namespace std::chrono_literals;

// Turns the editor's window into a small bar while a screen recording runs, and draws that bar.
// The follow_bar function shrinks the window once the recording phase begins, keeps the earlier
// placement in bar_rect and puts it back when the phase ends. The bar function draws only in that
// phase, taking the time and the paused state from the recording on each call. Pause and Resume
// act on the recording directly, while Stop goes through EditorState.
constexpr ui::Color RED = ui::Color::hex(0xFF453A);
constexpr ui::Color AMBER = ui::Color::hex(0xFFB020);

ui::Color alpha(ui::Color c, std::uint8_t a) {
    c.a = a;
    return c;
}

std::string timer_text(double elapsed) {
    // Negative times become 0 before the cast, as converting a negative double to an unsigned type
    // is undefined. Fractions are dropped: 75.9 reads 01:15.
    const auto s = static_cast<std::uint64_t>(std::max(elapsed, 0.0));
    return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

// The microphone's level as five moving bars, still while paused; "No mic" without one.
void mic_bars(const ui::Ui& ui, const ScreenUi& s, float L, float cy, double t, bool paused) {
    // Sounds not flagged as a microphone are passed over; if several are flagged, the last one is
    // shown.
    const kavro_capture::sound::Recorder* mic = nullptr;
    for (const auto& [microphone, recorder] : s.sounds) {
        if (microphone) mic = &recorder;
    }
    if (mic != nullptr) {
        icons::paint(ui, {L + 120, cy - 7, L + 134, cy + 7}, "mic", ui::Color{255, 255, 255, 170}, 13);
        const double level = mic->level();
        for (int k = 0; k < 5; ++k) {
            // Swings between 0.55 and 1, with each bar 1.3 radians ahead of the one before, so the
            // bars don't move in step.
            const double wave = 0.55 + 0.45 * (0.5 + 0.5 * std::sin(9 * t + 1.3 * k));
            // Heights run from 4 to 18. A level of 0.5 with a wave of 0.8 gives 4 + 14 * 0.4 =
            // 9.6, and silence leaves all five flat at 4.
            const float h = paused ? 4.0f : float(4 + 14 * std::min(1.0, level * wave));
            const float x = L + 142 + 5.0f * float(k);
            ui::fill_rect(ui, {x - 1.5f, cy - h / 2, x + 1.5f, cy + h / 2}, ui::Color::hex(0x34C759), 2);
        }
    } else {
        view::text(ui, widgets::LEFT_CENTER, "No mic", 400, ui::Color{255, 255, 255, 110}, L + 120, cy, 11);
    }
}

void bar_pause_button(const ui::Ui& ui, ScreenUi& s, float R, float cy, bool paused) {
    const ui::Rect pause{R - 83, cy - 17, R - 49, cy + 17};
    const auto ph =
        widgets::hit(ui, pause, ui.id_of("ed-screen-pause"), paused ? "Resume" : "Pause", widgets::Sense::Click);
    ui::fill_rect(ui, pause, ui::Color{255, 255, 255, static_cast<std::uint8_t>(ph.hovered ? 35 : 28)}, 9);
    icons::paint(ui, {pause.center_x() - 8, cy - 8, pause.center_x() + 8, cy + 8}, paused ? "play" : "pause", ui::WHITE,
                 15);
    // The bar can be drawn without a recording object, in which case a click does nothing.
    if (ph.clicked && s.recording) {
        if (paused) {
            s.recording->resume();
        } else {
            s.recording->pause();
        }
    }
}

}  // namespace

void follow_bar(kavro_os::window::Context& window, EditorState& state) {
    ScreenUi& s = state.screen_ui;
    if (s.phase == Phase::Recording && !s.bar_rect && !s.quick_countdown && !s.bar_tried) {
        // Set before the placement is asked for, so a failure isn't tried again on each call; the
        // mark is cleared once the phase is no longer Recording.
        s.bar_tried = true;
        // Has to be read before the window shrinks, since this is what gets restored afterwards.
        const auto now = window.placement();
        if (!now) return;
        const float ppp = window.pixels_per_point();
        const int w = static_cast<int>(std::lround(300 * ppp));
        const int h = static_cast<int>(std::lround(52 * ppp));
        // The window's own width stands in when the screen's isn't known.
        const int basis = now->screen_width > 0 ? now->screen_width : now->width;
        // Centred across the top: on a screen 1920 wide at a scale of 1.5 the bar is 450 wide and
        // starts at 735. A basis narrower than the bar gives 0, not a negative position.
        window.bar_window(true, {std::max((basis - w) / 2, 0), 40, w, h, now->screen_width});
        s.bar_rect = now;
    } else if (s.phase != Phase::Recording && s.bar_rect) {
        window.bar_window(false, *s.bar_rect);
        s.bar_rect.reset();
    }
    if (s.phase != Phase::Recording) s.bar_tried = false;
}

bool bar(const ui::Ui& ui, const ui::Rect& r, EditorState& state) {
    ScreenUi& s = state.screen_ui;
    if (s.phase != Phase::Recording) return false;
    const double elapsed = s.recording ? s.recording->elapsed() : 0.0;
    const bool paused = s.recording && s.recording->is_paused();
    const float L = r.min_x;
    const float R = r.max_x;
    // The middle of the 52-high bar that follow_bar asks for; both have to change together.
    const float cy = r.min_y + 26;
    ui::fill_rect(ui, r, ui::Color::hex(0x171719));
    // The bar moves when dragged by any free part of it.
    if (widgets::hit_below(ui, {L, r.min_y, R, r.min_y + 52}, ui.id_of("ed-screen-bar"), "Kavro recording")
            .drag_started) {
        ui.gui().window().start_move();
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!paused) {
        // Goes between 0 and 1 by the steady clock. The halo grows from 6 to 10 as its opacity
        // falls from 63 to 0, so it fades out as it spreads.
        const float p = float(0.5 + 0.5 * std::sin(3 * t));
        const float halo = 6 + 4 * p;
        ui::fill_rect(ui, {L + 40 - halo, cy - halo, L + 40 + halo, cy + halo},
                      alpha(RED, static_cast<std::uint8_t>((1 - p) / 4 * 255)), halo);
    }
    ui::fill_rect(ui, {L + 34, cy - 6, L + 46, cy + 6}, paused ? AMBER : RED, 6);
    const std::string timer = timer_text(elapsed);
    view::text(ui, widgets::LEFT_CENTER, timer, 590, ui::WHITE, L + 54, cy - 7, 15);
    const std::string_view status = paused ? "Paused" : "Recording";
    view::text(ui, widgets::LEFT_CENTER, status, 510, paused ? AMBER : ui::Color{255, 255, 255, 140}, L + 54, cy + 10,
               10.5f);
    widgets::readable(ui, {L + 54, cy - 16, L + 110, cy + 16}, fmt::format("{} {}", status, timer));
    mic_bars(ui, s, L, cy, t, paused);
    bar_pause_button(ui, s, R, cy, paused);
    const ui::Rect stop{R - 43, cy - 17, R - 9, cy + 17};
    const auto sh = widgets::hit(ui, stop, ui.id_of("ed-screen-stop"), "Stop", widgets::Sense::Click);
    ui::fill_rect(ui, stop, sh.hovered ? ui::Color::hex(0xFF5649) : RED, 9);
    ui::fill_rect(ui, {stop.center_x() - 6, cy - 6, stop.center_x() + 6, cy + 6}, ui::WHITE, 3);
    if (sh.clicked) state.stop_screen_recording();
    // Asks for the next frame itself, so the timer, halo and level bars keep moving without any
    // input.
    ui.gui().window().repaint_after(60ms);
    return true;
}

}  // namespace kavro_editor::editor::record_screen
