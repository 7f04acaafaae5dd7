// The export card's running view: the progress heading, the live picture, the steps and Cancel. The finished
// view is in finished_view.cpp.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "detail/interact.h"
#include "editor/export_window/card.h"
#include "kavro_core/frames.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"

namespace kavro_editor::editor::export_window {

namespace fs = std::filesystem;
namespace settings = kavro_export::settings;
using namespace std::chrono_literals;

namespace {

// The live picture's size: the frame's shape fitted into 236 × 340 points.
std::pair<float, float> picture_size(std::string_view frame) {
    const auto r = kavro_core::frames::ratio(frame);
    // The limit is the box's own shape, about 0.694. A 16:9 frame is wider and gives 236 by
    // 132.75; a 9:16 frame, at 0.5625, is bound by the height and gives 191.25 by 340.
    if (r.width / r.height >= 236.0 / 340.0) {
        return {236, static_cast<float>(236 * r.height / r.width)};
    }
    return {static_cast<float>(340 * r.width / r.height), 340};
}

// Works out the height of the heading and the steps before they are drawn, so it has to agree with
// running_heading and running_steps. Several targets add the 26 of the clip line, each part and
// the saving step count 32, and a file list adds its rows plus 18. One target with two parts and
// three files takes 196 + 3 * 32 + (3 * 26 + 18) = 388.
float block_height(const Running& run) {
    const float files =
        run.files.size() < 2 ? 0 : static_cast<float>(std::min<std::size_t>(run.files.size(), 5)) * 26 + 18;
    return (run.targets > 1 ? 222.0f : 196.0f) + static_cast<float>(run.parts.size() + 1) * 32 + files;
}

void running_picture(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, const ExportWin& win, const CardIn& in,
                     float band_top, float band_h) {
    const auto [pw, ph] = picture_size(in.frame);
    // The picture is centred in a column 236 wide that starts 24 in from the card's edge, whatever
    // its shape, so the text beside it can start at a fixed 288.
    const float px = c.min_x + 24 + (236 - pw) / 2;
    const float py = band_top + (band_h - ph) / 2;
    const ui::Rect pic{px, py, px + pw, py + ph};
    // A box one point larger on every side, drawn first, leaves a thin border around the picture.
    ui::fill_rect(ui, {pic.min_x - 1, pic.min_y - 1, pic.max_x + 1, pic.max_y + 1}, ed.line, 10);
    ui::fill_rect(ui, pic, {0, 0, 0, 255}, 9);
    // Until a live picture has arrived the cover stands in for it, and with neither the box stays
    // black.
    if (win.live_tex) {
        ui::image(ui, win.live_tex->second, pic, 0, 0, 1, 1, ui::WHITE, 9);
    } else if (win.cover_tex) {
        ui::image(ui, win.cover_tex->second, pic, 0, 0, 1, 1, ui::WHITE, 9);
    }
    widgets::readable(ui, pic, "Live preview of the export");
    const ui::Rect badge = ui::Rect::xywh(pic.min_x + 8, pic.min_y + 8, 56, 20);
    ui::fill_rect(ui, badge, ui::Color{0, 0, 0, 255}.times(0.63f), 10);
    const bool cancelling = win.running->cells->cancel.load();
    // The dot swings between 0.55 and full strength about once a second while the export runs, and
    // rests at 0.4 once it has been asked to cancel.
    const float pulse =
        cancelling ? 0.4f : std::abs(std::sin(3 * static_cast<float>(ImGui::GetTime()))) * 0.45f + 0.55f;
    ui::fill_rect(ui,
                  {badge.min_x + 11 - 3.5f, badge.center_y() - 3.5f, badge.min_x + 11 + 3.5f, badge.center_y() + 3.5f},
                  ed.accent.times(pulse), 3.5f);
    view::text(ui, widgets::LEFT_CENTER, "Live", 590, ui::WHITE, badge.min_x + 20, badge.center_y(), 11);
}

// The share done as a bar, with a light running along it while the run goes on.
void progress_bar(const ui::Ui& ui, const Ed& ed, float x, float y, float w, float share, bool cancelling) {
    const ui::Rect bar{x, y, x + w, y + 6};
    ui::fill_rect(ui, bar, ed.field, 3);
    // Even at 0% a filled piece of 6 stays visible, as wide as the bar is high, so that its
    // rounded ends have room.
    const float filled = std::max(share * w, 6.0f);
    ui::fill_rect(ui, {x, y, x + filled, y + 6}, ed.accent, 3);
    // The light is 28 wide, so it is left out until the filled part is wider than that, and it
    // stops once the run is being cancelled.
    if (!cancelling && filled > 30) {
        const float t = static_cast<float>(ImGui::GetTime());
        // The fraction of 0.6 * t runs from 0 to 1 about every 1.67 s. At t = 2 it is 1.2 - 1 =
        // 0.2, a fifth of the way along. The clip hides the part of the light that sticks out at
        // either end.
        const float centre = x + filled * (0.6f * t - std::floor(0.6f * t));
        ui::push_clip(ui, {x, y, x + filled, y + 6});
        ui::fill_rect(ui, {centre - 14, y, centre + 14, y + 6}, ui::WHITE.times(0.27f), 3);
        ui::pop_clip(ui);
    }
    widgets::readable(ui, bar, "Export progress");
}

// The frames done, the speed and the time taken, side by side.
void run_figures(const ui::Ui& ui, const Ed& ed, float x, float y, float w, const Progress& p, double elapsed) {
    const float fw = (w - 16) / 3;
    // -1 stands for no speed yet and is shown as a dash. The first half second is skipped, since
    // so short a time gives a wild figure; later, 120 frames in 4 s are 30 fps.
    const double speed = elapsed > 0.5 && p.done >= 1 ? static_cast<double>(p.done) / elapsed : -1;
    figure(ui, ed, ui::Rect::xywh(x, y, fw, 52), "Frames",
           p.total >= 1 ? fmt::format("{} / {}", p.done, p.total) : "\u2014");
    figure(ui, ed, ui::Rect::xywh(x + fw + 8, y, fw, 52), "Speed",
           speed >= 0 ? fmt::format("{:.0f} fps", speed) : "\u2014");
    figure(ui, ed, ui::Rect::xywh(x + 2 * (fw + 8), y, fw, 52), "Time", settings::format_duration(elapsed));
}

// Draws from y downwards and returns where the steps begin. A line added here must be added to
// block_height as well, or the block is no longer centred and may run into the footer.
float running_heading(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, const ExportWin& win, const RunNow& now,
                      float y) {
    const Running& run = *win.running;
    const Progress& p = now.p;
    const bool cancelling = now.cancelling;
    const std::uint32_t index = now.index;
    const float share = now.share;
    const double elapsed = now.elapsed;
    const float x = c.min_x + 288;
    const float w = c.max_x - 24 - x;
    view::text(ui, widgets::LEFT_CENTER,
               run.targets > 1 ? fmt::format("\u201c{}\u201d \u2014 {} files", run.name, run.targets)
                               : fmt::format("\u201c{}\u201d", run.name),
               590, ed.text_strong, x, y + 10, 16);
    y += 26;
    icons::paint(ui, {x, y + 10 - 6.5f, x + 13, y + 10 + 6.5f}, "folder", ed.text_muted, 13);
    view::text(ui, widgets::LEFT_CENTER, short_path(win.folder, 60), 400, ed.text_muted, x + 19, y + 10, 12);
    y += 30;

    // Rounded down, so 99.6% reads 99% and 100% appears only when the share is full.
    view::text(ui, widgets::LEFT_CENTER, fmt::format("{}%", static_cast<int>(std::floor(share * 100))), 590,
               ed.text_strong, x, y + 22, 36);
    view::text(ui, RIGHT_CENTER, run_status(now), 510, ed.text, x + w, y + 22, 13);
    y += 50;

    progress_bar(ui, ed, x, y, w, share, cancelling);
    y += 26;

    run_figures(ui, ed, x, y, w, p, elapsed);
    y += 68;
    // The index counts from 0, as the worker stores it, and is shown from 1: index 1 of 4 reads
    // "Clip 2 of 4".
    if (run.targets > 1) {
        view::text(ui, widgets::LEFT_CENTER,
                   fmt::format("Clip {} of {} \u2014 \u201c{} {}\u201d", index + 1, run.targets, run.name, index + 1),
                   590, ed.text, x, y + 6, 12.5f);
        y += 26;
    }

    return y;
}

// The steps of the export, the last one saving the files (listed under it when there are several).
void running_steps(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, const ExportWin& win, const CardIn& in,
                   const Progress& p, float y) {
    const Running& run = *win.running;
    const float x = c.min_x + 288;
    const float w = c.max_x - 24 - x;
    // If the reported part is not in the list, the first step is taken as the current one.
    std::size_t current = 0;
    for (std::size_t j = 0; j < run.parts.size(); ++j) {
        if (run.parts[j] == p.part) {
            current = j;
            break;
        }
    }
    for (std::size_t j = 0; j < run.parts.size(); ++j) {
        std::uint8_t state = STEP_WAITING;
        // Phase 2 is the saving of the files, so the current part is already done and the last row
        // runs instead. With the second of three parts current, the rows read done, running,
        // waiting before it, and done, done, waiting during it.
        if (p.phase == 2) {
            state = j <= current ? STEP_DONE : STEP_WAITING;
        } else {
            state = j < current ? STEP_DONE : j == current ? STEP_RUNNING : STEP_WAITING;
        }
        auto [icon, label, note] = part_words(run.parts[j], win.settings, in.frame);
        std::optional<float> progress;
        if (state == STEP_RUNNING) {
            // A count replaces the step's usual note only when there is more than one step to
            // count. The bar needs just one, and with none it is left out, which also avoids
            // dividing by zero.
            if (p.steps > 1) {
                const bool frames = run.parts[j] == Part::Video || run.parts[j] == Part::Gif;
                note =
                    frames ? fmt::format("{} of {} frames", p.step, p.steps) : fmt::format("{} of {}", p.step, p.steps);
            }
            if (p.steps >= 1) progress = static_cast<float>(p.step) / static_cast<float>(p.steps);
        }
        y += step(ui, ed, icon, label, note, x, y, w, progress, state);
    }
    // A single file is named in the row itself; several are listed in the box below it.
    y +=
        step(ui, ed, "folder", run.files.size() == 1 ? fmt::format("Saving {}", run.files.front()) : "Saving the files",
             "", x, y, w, std::nullopt, p.phase == 2 ? STEP_RUNNING : STEP_WAITING);
    if (run.files.size() >= 2) {
        y += 10;
        // The gap of 10 and the padding of 8 are the 18 that block_height adds, and both stop at
        // five rows. Change them together.
        const std::size_t n = std::min<std::size_t>(run.files.size(), 5);
        ui::fill_rect(ui, {x, y, x + w, y + static_cast<float>(n) * 26 + 8}, ed.field, 8);
        for (std::size_t i = 0; i < n; ++i) {
            const float ry = y + 4 + static_cast<float>(i) * 26;
            icons::paint(ui, {x + 16 - 6.5f, ry + 13 - 6.5f, x + 16 + 6.5f, ry + 13 + 6.5f}, file_icon(run.files[i]),
                         ed.text_muted, 13);
            view::text(ui, widgets::LEFT_CENTER, run.files[i], 400, ed.text, x + 30, ry + 13, 12);
        }
    }
}

}  // namespace

// The taller of the picture and the text decides. The 142 on top is what running_view takes off
// again to get the band between the header and the footer: a block of 388 beside a lower picture
// makes a card 530 high.
float running_height(const Running& run, std::string_view frame) {
    return std::max(picture_size(frame).second, block_height(run)) + 142;
}

void running_view(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, ExportWin& win, const CardIn& in, CardOut& out) {
    Running& run = *win.running;
    const float band_top = c.min_y + 66;
    const float band_h = c.height() - 142;
    running_picture(ui, ed, c, win, in, band_top, band_h);
    // The progress is read once and handed to both the heading and the steps, so they can't show
    // two different moments of a run that goes on in another thread.
    const RunNow now = RunNow::of(run);
    const bool cancelling = now.cancelling;
    // The text block is centred in the band like the picture, so the two line up even when their
    // heights differ.
    const float y = running_heading(ui, ed, c, win, now, band_top + (band_h - block_height(run)) / 2);
    running_steps(ui, ed, c, win, in, now.p, y);

    const float foot = c.max_y - FOOTER;
    view::text(ui, widgets::LEFT_CENTER,
               "Keep editing \u2014 the export goes on with the video as it was when it started.", 400, ed.text_muted,
               c.min_x + 24, foot + FOOTER / 2, 12);
    const ui::Rect cancel_btn{c.max_x - 20 - 84, foot + 12, c.max_x - 20, foot + 44};
    if (button_icon(ui, ed, cancel_btn, cancelling ? "Cancelling\u2026" : "Cancel", std::nullopt, false, !cancelling)) {
        // This only raises the flag that the worker's job is given; the view stays up, with both
        // buttons disabled, until the run ends. The new label shows from the next frame, as the
        // state was read before the click.
        run.cells->cancel.store(true);
    }
    const ui::Rect keep{cancel_btn.min_x - 8 - 128, foot + 12, cancel_btn.min_x - 8, foot + 44};
    // Sending the window to the background leaves the run untouched, and open() brings the same
    // window back later.
    if (button_icon(ui, ed, keep, "Keep editing", "layers", true, !cancelling)) {
        out.action = "background";
    }
}

}  // namespace kavro_editor::editor::export_window
