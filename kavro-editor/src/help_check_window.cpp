// The computer check's window: the checks run off the UI thread, each row with its mark, and the results copied
// or checked again.
#include "kavro_editor/help_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/menu_panel.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::help_check {

// Clearing both fields makes the next window() call start a fresh run, so every opening checks the
// computer again instead of showing old results.
void EnvCheck::open() {
    shown_ = true;
    rows_.reset();
    running_.reset();
}

// Each run gets a Slot of its own, held by both this object and the job. A run that is dropped, by
// closing the window or checking again, still finishes, but writes into a slot that window() no
// longer reads.
void EnvCheck::start(app::PageServices& app) {
    running_ = std::make_shared<Slot>();
    std::unique_ptr<Probes> probes =
        probe_maker ? probe_maker() : system_probes(app.folders().projects, account_server(app));
    // Shared ownership keeps the lambda below copyable, which a captured unique_ptr would not
    // allow.
    std::shared_ptr<Probes> shared(std::move(probes));
    app.jobs().start(app.gui().window().waker(), [slot = running_, shared](const std::stop_token&) {
        // The checks run before the lock is taken, so the UI thread can wait on the mutex only for
        // as long as the move below takes.
        auto rows = run_checks(*shared);
        const std::lock_guard lock(slot->mutex);
        slot->rows = std::move(rows);
    });
}

namespace {

// One check's band: its mark, label and detail.
void paint_check_row(const ui::Ui& area, const theme::Palette& p, const Row& r, const ui::Rect& card, float y) {
    const ui::Rect band{card.min_x + 16, y, card.max_x - 16, y + 42};
    ui::fill_rect(area, band, p.control, 10);
    // Any status other than Ok or Warn falls through to the danger colour, and to the "x" icon
    // below.
    const ui::Color tint = r.status == Status::Ok     ? ui::Color{0x2F, 0xB3, 0x6B, 255}
                           : r.status == Status::Warn ? ui::Color{0xE0, 0x9A, 0x2B, 255}
                                                      : p.danger;
    const std::string_view icon = r.status == Status::Ok ? "check" : r.status == Status::Warn ? "triangle-alert" : "x";
    icons::paint(area, {card.min_x + 28.5f, y + 13.5f, card.min_x + 43.5f, y + 28.5f}, icon, tint, 15);
    widgets::text(area, widgets::LEFT_CENTER, r.label, fonts::sf(590, 12.5f), p.text, card.min_x + 56, y + 13, 0);
    // The detail starts 56 in from the card and may run to 8 before the band's right edge. On a
    // 560 wide card the band ends at 544, which leaves 480.
    widgets::text(area, widgets::LEFT_CENTER, r.detail, fonts::sf(400, 12), p.muted, card.min_x + 56, y + 29,
                  band.max_x - card.min_x - 64);
    widgets::readable(area, band, fmt::format("{}: {}", r.label, r.detail));
}

struct CheckButtons {
    bool copy = false;
    bool again = false;
};

// "Copy results" and "Check again" at the card's foot, usable once the checks are done.
CheckButtons check_buttons(const ui::Ui& area, const theme::Palette& p, const ui::Rect& card, bool done) {
    const auto width_of = [&](std::string_view label) {
        return widgets::text_width(area, label, fonts::jk(700, 12)) + 24;
    };
    const float copy_w = width_of("Copy results");
    const ui::Rect copy_r{card.max_x - 24 - copy_w, card.max_y - 50, card.max_x - 24, card.max_y - 18};
    const float again_w = width_of("Check again");
    const ui::Rect again_r{copy_r.min_x - 8 - again_w, copy_r.min_y, copy_r.min_x - 8, copy_r.max_y};
    CheckButtons out;
    out.copy =
        widgets::button(area, p, copy_r, "Copy results", std::nullopt, widgets::ButtonKind::Plain, true, done).clicked;
    out.again = widgets::button(area, p, again_r, "Check again", std::nullopt, widgets::ButtonKind::Primary, true, done)
                    .clicked;
    return out;
}

}  // namespace

void EnvCheck::window(app::PageServices& app, const ui::Ui& ui, const ui::Rect& screen) {
    if (!shown_) {
        return;
    }
    if (!rows_ && !running_) {
        start(app);
    }
    // This polls once per call while a run is under way. Until the job has stored its rows, the
    // slot's optional is empty and the card keeps its waiting text.
    if (running_) {
        const std::lock_guard lock(running_->mutex);
        if (running_->rows) {
            rows_ = std::move(running_->rows);
        }
    }
    // The slot is released only after the block above has dropped its lock, since this reset may
    // destroy the mutex.
    if (rows_) {
        running_.reset();
    }
    const bool escaped = menu_panel::take_escape(app.gui());

    const theme::Palette p = app.palette();
    const float w = std::min(560.0f, screen.width() - 40);
    const ui::Rect card{screen.center_x() - w / 2, screen.center_y() - 235, screen.center_x() + w / 2,
                        screen.center_y() + 235};
    const ui::Ui area = ui::begin_floating(ui.gui(), "env-check", screen);
    const auto backdrop = widgets::modal_card(
        area, screen, card, {"env-check-backdrop", "Close", "env-check-card", "Check this computer", p.card, 16});
    widgets::text(area, widgets::LEFT_CENTER, "Check this computer", fonts::jk(700, 17), p.text, card.min_x + 24,
                  card.min_y + 24, 0);
    widgets::text(area, widgets::LEFT_CENTER, "What Kavro can use here. Nothing is sent.", fonts::sf(400, 12.5f),
                  p.muted, card.min_x + 24, card.min_y + 56, 0);
    const bool closed =
        widgets::icon_button(area, p, {card.max_x - 48, card.min_y + 14, card.max_x - 14, card.min_y + 48}, "x",
                             "Close", false)
            .clicked;
    if (!rows_) {
        widgets::text(area, widgets::LEFT_CENTER, "Checking\u2026", fonts::sf(510, 13), p.muted, card.min_x + 24,
                      card.min_y + 94, 0);
    } else {
        // Rows are 42 high and step by 48. The buttons start 420 below the card's top; a seventh
        // row ends at 412, while an eighth would run into them.
        float y = card.min_y + 82;
        for (const Row& r : *rows_) {
            paint_check_row(area, p, r, card, y);
            y += 48;
        }
    }
    const auto [copy, again] = check_buttons(area, p, card, rows_.has_value());
    ui::end_floating();

    if (copy && rows_) {
        app.gui().window().set_clipboard_text(report(*rows_));
        app.toast("Results copied", false);
    }
    // Copying comes first because this empties the rows. With both fields clear, the next call
    // starts a new run.
    if (again) {
        rows_.reset();
        running_.reset();
    }
    if (closed || escaped || backdrop.clicked) {
        shown_ = false;
        running_.reset();
    }
}

}  // namespace kavro_editor::help_check
