// The beta updates window: what turning beta updates on means, a backup of the projects first (its progress and
// result), and the answer buttons.
#include "kavro_editor/updates/beta.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/updates/notes.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/window.h"

namespace kavro_editor::updates::beta {

namespace {

namespace kui = kavro_editor::ui;

// The one fixed colour among the window's own rows; the others come from the palette.
constexpr kui::Color SAVED_GREEN{0x34, 0xA8, 0x53, 255};

// What the window was asked in this frame.
struct Asks {
    // Drawing only sets these flags. carry_out acts on them after the last widget, so the state
    // the rows read doesn't change halfway through a frame.
    bool back_up_now = false;
    bool change = false;
    bool stop = false;
    bool show_result = false;
    bool reveal_projects = false;
    bool turn_on = false;
    bool cancel = false;
};

// Takes the backup's result once its job has finished.
void take_finished(BetaUi& state) {
    if (!state.job) return;
    std::optional<Backup> finished;
    {
        // The lock covers just the copy and ends with this block. The mutex is reached through the
        // job, so it has to be released before job.reset() below.
        const std::lock_guard lock(state.job->result->first);
        finished = state.job->result->second;
    }
    // Still empty while the backup runs; the job then stays in place and the next frame asks
    // again.
    if (finished) {
        state.result = std::move(finished);
        state.job.reset();
    }
}

// The heading and what a beta means for the projects; where the rows below begin.
float explain(const kui::Ui& area, const theme::Palette& p, const kui::Rect& card, float x, float cw) {
    // The icon spans 22 to 48 below the card's top, and the heading's y of 35 is the middle of
    // that span.
    icons::paint(area, kui::Rect{x, card.min_y + 22, x + 26, card.min_y + 48}, "sparkles", p.accent, 26);
    ui::words(area, "Try new features early", fonts::jk(700, 16), p.text, x + 36, card.min_y + 35);
    float y = card.min_y + 62;
    y += ui::para(area,
                  "Beta versions come before the stable ones and may have bugs. A project you save in a beta may need "
                  "that beta (or a newer version) to open \u2014 if you go back to stable, it opens again once stable "
                  "catches up.",
                  fonts::sf(400, 13), p.muted, x, y, cw);
    y += 10;
    y += ui::para(area, "Back up your projects first, so nothing is at risk.", fonts::sf(590, 13), p.text, x, y, cw);
    return y + 16;
}

// The backup under way: how far it is, with "Stop".
float running_rows(const kui::Ui& area, const theme::Palette& p, const BetaUi& state, float x, float y, float cw,
                   Asks& asks) {
    // Needs state.job to be set; window calls this only when it is. The counter is atomic because
    // the backup raises it while this reads it.
    const std::size_t done = state.job->done->load();
    const std::size_t total = state.job->total;
    y += ui::para(area, fmt::format("Backing up your projects \u2014 {} of {}", done, total), fonts::sf(510, 13),
                  p.text, x, y, cw);
    y += 8;
    // An empty backup shows a full bar and avoids dividing by zero. Otherwise the bar never falls
    // below 3 percent, so it is visible from the start: 0 of 40 gives 0.03, 10 of 40 gives 0.25.
    const float part =
        total == 0 ? 1.0f
                   : std::clamp(std::max(static_cast<float>(done) / static_cast<float>(total), 0.03f), 0.0f, 1.0f);
    kui::fill_rect(area, kui::Rect{x, y, x + cw, y + 4}, p.control, 2);
    kui::fill_rect(area, kui::Rect{x, y, x + cw * part, y + 4}, p.accent, 2);
    y += 12;
    asks.stop = ui::small_button(area, p, "Stop", ui::ButtonStyle::Secondary, true, x, y);
    return y + 30 + 12;
}

// Before a backup: "Back up my projects" with their size, and the folder it goes into with "Change…".
float backup_rows(const kui::Ui& area, const theme::Palette& p, const BetaUi& state, float x, float y, float cw,
                  Asks& asks) {
    // The size is optional, and the button works without it. Its width is measured from the
    // finished label, so it grows when the size appears.
    const std::string label = state.total_bytes
                                  ? fmt::format("Back up my projects \u00B7 {}", size_text(*state.total_bytes))
                                  : std::string("Back up my projects");
    const float bw = widgets::text_width(area, label, fonts::jk(700, 12)) + 24;
    asks.back_up_now = widgets::button(area, p, kui::Rect{x, y, x + bw, y + 32}, label, std::nullopt,
                                       widgets::ButtonKind::Primary, false, true)
                           .clicked;
    y += 32 + 10;
    // Until a folder has been chosen, the row names the place desktop() finds.
    const std::string into = fmt::format("Into {} \u00B7 ", shown_path(state.folder ? *state.folder : desktop()));
    // Wraps 70 short of the full width to leave room for the "Change…" link, which is placed right
    // after the measured text. The row counts as at least 16 high below, so a low text can't pull
    // the next row into the link.
    const auto shown = widgets::text(area, widgets::LEFT_TOP, into, fonts::sf(400, 12), p.muted, x, y, cw - 70);
    asks.change = widgets::link(area, p, widgets::LEFT_TOP, "Change\u2026", x + shown.width, y, 12).clicked;
    return y + std::max(shown.height, 16.0f) + 12;
}

// After a backup: what it saved, with the button that shows the folder.
float result_rows(const kui::Ui& area, const theme::Palette& p, const Backup& done, float x, float y, float cw,
                  Asks& asks) {
    // The colour depends on failures alone: a backup stopped early with no failed project is still
    // shown in green.
    y += ui::para(area, result_line(done), fonts::sf(510, 12.5f), done.failed.empty() ? SAVED_GREEN : p.danger, x, y,
                  cw);
    y += 8;
    asks.show_result = ui::small_button(area, p, kavro_os::words::REVEAL, ui::ButtonStyle::Secondary, true, x, y);
    return y + 30 + 12;
}

// "Turn on beta updates" and "Cancel" along the card's right edge, unavailable while the backup runs.
void answer_buttons(const kui::Ui& area, const theme::Palette& p, const kui::Rect& card, float y, bool running,
                    Asks& asks) {
    // Both widths are measured first because the buttons are laid out from the right edge: "Turn
    // on beta updates" ends 24 inside the card, and "Cancel" ends 8 to the left of it.
    const float turn_w = widgets::text_width(area, "Turn on beta updates", fonts::jk(700, 12)) + 24;
    const float cancel_w = widgets::text_width(area, "Cancel", fonts::jk(700, 12)) + 24;
    const float right = card.max_x - 24;
    asks.turn_on = widgets::button(area, p, kui::Rect{right - turn_w, y, right, y + 32}, "Turn on beta updates",
                                   std::nullopt, widgets::ButtonKind::Primary, false, !running)
                       .clicked;
    asks.cancel = widgets::button(area, p, kui::Rect{right - turn_w - 8 - cancel_w, y, right - turn_w - 8, y + 32},
                                  "Cancel", std::nullopt, widgets::ButtonKind::Plain, false, !running)
                      .clicked;
}

// Runs once per frame, after drawing. Turning beta updates on wins over closing, and both clear
// `open`, so the window is gone from the next frame on.
void carry_out(app::PageServices& app, BetaUi& state, const Asks& asks, bool escaped) {
    if (asks.back_up_now) app.start_backup();
    if (asks.change) {
        // A dialog left without a choice keeps the former folder and its error; a new folder drops
        // the error.
        if (auto chosen = app.dialogs().pick_folder()) {
            state.folder = std::move(*chosen);
            state.error.reset();
        }
    }
    // Only raises the flag. The job stays until take_finished finds its result, so the progress
    // rows remain visible while the current project is finished.
    if (asks.stop && state.job) state.job->stop->store(true);
    if (asks.reveal_projects) app.dialogs().reveal(app.folders().projects);
    if (asks.show_result && state.result) app.dialogs().reveal(state.result->folder);
    if (asks.turn_on) {
        state.open = false;
        // Escape closes the window only while no job exists, in line with the answer buttons,
        // which are disabled during a backup.
        app.join_beta();
    } else if (asks.cancel || (escaped && !state.job)) {
        state.open = false;
    }
}

}  // namespace

void window(app::PageServices& app, const kui::Ui& ui, const kui::Rect& screen, bool escaped) {
    BetaUi& state = app.update_window().beta;
    if (!state.open) return;
    // Has to come before `running` is read, so the frame that finds the result already draws the
    // result rows and enabled buttons.
    take_finished(state);
    const theme::Palette p = app.palette();
    const bool running = state.job.has_value();
    // At most 500 wide, with 20 left free on each side of a narrow screen: a width of 480 gives a
    // card of 440 and text 392 wide.
    const float w = std::min(500.0f, screen.width() - 40);
    // The card is as high as its contents were in the last frame (a first guess before the first one).
    const float h = state.height > 0 ? state.height : 320.0f;
    const kui::Rect card{screen.center_x() - w / 2, screen.center_y() - h / 2, screen.center_x() + w / 2,
                         screen.center_y() + h / 2};

    const kui::Ui area = kui::begin_floating(ui.gui(), "beta-window", screen);
    (void)widgets::hit_below(area, screen, area.id_of("beta-window"), "");
    backdrop::scrim(area, screen, p.scrim);
    kui::shadow(area, card, p.shadow, 16, 0, 12, 32);
    kui::fill_rect(area, card, p.card, 16);
    kui::stroke_rect(area, card, p.line, 16, 1);
    const float x = card.min_x + 24;
    const float cw = card.width() - 48;
    float y = explain(area, p, card, x, cw);

    Asks asks;
    if (running) {
        y = running_rows(area, p, state, x, y, cw, asks);
        // The counter and the result change without any input event, so a frame is requested ten
        // times a second to show them. Without it the bar could stand still and the finished
        // backup go unnoticed.
        ui.gui().window().repaint_after(std::chrono::milliseconds(100));
    } else if (!state.result) {
        y = backup_rows(area, p, state, x, y, cw, asks);
    } else {
        y = result_rows(area, p, *state.result, x, y, cw, asks);
    }
    if (state.error && !running) {
        y += ui::para(area, *state.error, fonts::sf(400, 12.5f), p.danger, x, y, cw) + 8;
    }
    if (!running) {
        asks.reveal_projects =
            widgets::link(area, p, widgets::LEFT_TOP, "Show where my projects are", x, y, 12.5f).clicked;
        y += 24;
    }
    y += 12;
    answer_buttons(area, p, card, y, running, asks);
    kui::end_floating();

    // y is the top of the answer buttons; 54 covers their height of 32 and 22 of space below.
    const float height = y + 54 - card.min_y;
    // The new height takes effect in the next frame, which is requested at once. The tolerance of
    // half a unit keeps tiny differences in measuring from causing endless repaints.
    if (std::abs(height - state.height) > 0.5f) {
        state.height = height;
        ui.gui().window().repaint_after(std::chrono::milliseconds(0));
    }
    carry_out(app, state, asks, escaped);
}
}  // namespace kavro_editor::updates::beta
