// The running view (progress, live picture, steps, cancel) and the finished view (what was saved, the files) of the
// export card.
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
    if (r.width / r.height >= 236.0 / 340.0) {
        return {236, static_cast<float>(236 * r.height / r.width)};
    }
    return {static_cast<float>(340 * r.width / r.height), 340};
}

float block_height(const Running& run) {
    const float files =
        run.files.size() < 2 ? 0 : static_cast<float>(std::min<std::size_t>(run.files.size(), 5)) * 26 + 18;
    return (run.targets > 1 ? 222.0f : 196.0f) + static_cast<float>(run.parts.size() + 1) * 32 + files;
}

std::string name_of(const fs::path& path) { return kavro_core::utf8::lossy(path.filename().string()); }

std::optional<std::uint64_t> size_of(const fs::path& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? std::nullopt : std::optional<std::uint64_t>(n);
}

void running_picture(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, const ExportWin& win, const CardIn& in,
                     float band_top, float band_h) {
    const auto [pw, ph] = picture_size(in.frame);
    const float px = c.min_x + 24 + (236 - pw) / 2;
    const float py = band_top + (band_h - ph) / 2;
    const ui::Rect pic{px, py, px + pw, py + ph};
    ui::fill_rect(ui, {pic.min_x - 1, pic.min_y - 1, pic.max_x + 1, pic.max_y + 1}, ed.line, 10);
    ui::fill_rect(ui, pic, {0, 0, 0, 255}, 9);
    if (win.live_tex) {
        ui::image(ui, win.live_tex->second, pic, 0, 0, 1, 1, ui::WHITE, 9);
    } else if (win.cover_tex) {
        ui::image(ui, win.cover_tex->second, pic, 0, 0, 1, 1, ui::WHITE, 9);
    }
    widgets::readable(ui, pic, "Live preview of the export");
    const ui::Rect badge = ui::Rect::xywh(pic.min_x + 8, pic.min_y + 8, 56, 20);
    ui::fill_rect(ui, badge, ui::Color{0, 0, 0, 255}.times(0.63f), 10);
    const bool cancelling = win.running->cells->cancel.load();
    const float pulse =
        cancelling ? 0.4f : std::abs(std::sin(3 * static_cast<float>(ImGui::GetTime()))) * 0.45f + 0.55f;
    ui::fill_rect(ui,
                  {badge.min_x + 11 - 3.5f, badge.center_y() - 3.5f, badge.min_x + 11 + 3.5f, badge.center_y() + 3.5f},
                  ed.accent.times(pulse), 3.5f);
    view::text(ui, widgets::LEFT_CENTER, "Live", 590, ui::WHITE, badge.min_x + 20, badge.center_y(), 11);
}

// What the running view reads of the export in this frame.
struct RunNow {
    Progress p;
    bool cancelling = false;
    std::uint32_t index = 0;
    float share = 0;
    double elapsed = 0;
};

RunNow run_now(const Running& run) {
    RunNow now;
    {
        const std::lock_guard lock(run.cells->progress_lock);
        now.p = run.cells->progress;
    }
    now.cancelling = run.cells->cancel.load();
    now.index = run.cells->index.load();
    now.share = run.share();
    now.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
    return now;
}

// The name and folder, the share done with the time left, the bar, the figures and the clip under way, from `y`
// down; where the steps start.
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

    view::text(ui, widgets::LEFT_CENTER, fmt::format("{}%", static_cast<int>(std::floor(share * 100))), 590,
               ed.text_strong, x, y + 22, 36);
    std::string status = "Getting ready\u2026";
    if (cancelling) {
        status = "Cancelling\u2026";
    } else if (p.phase == 2) {
        status = "Finishing the files\u2026";
    } else if (share > 0.01f) {
        status = fmt::format("About {} left", settings::format_duration(elapsed / share * (1 - share)));
    }
    view::text(ui, RIGHT_CENTER, status, 510, ed.text, x + w, y + 22, 13);
    y += 50;

    const ui::Rect bar{x, y, x + w, y + 6};
    ui::fill_rect(ui, bar, ed.field, 3);
    const float filled = std::max(share * w, 6.0f);
    ui::fill_rect(ui, {x, y, x + filled, y + 6}, ed.accent, 3);
    if (!cancelling && filled > 30) {
        const float t = static_cast<float>(ImGui::GetTime());
        const float centre = x + filled * (0.6f * t - std::floor(0.6f * t));
        ui::push_clip(ui, {x, y, x + filled, y + 6});
        ui::fill_rect(ui, {centre - 14, y, centre + 14, y + 6}, ui::WHITE.times(0.27f), 3);
        ui::pop_clip(ui);
    }
    widgets::readable(ui, bar, "Export progress");
    y += 26;

    const float fw = (w - 16) / 3;
    const double speed = elapsed > 0.5 && p.done >= 1 ? static_cast<double>(p.done) / elapsed : -1;
    figure(ui, ed, ui::Rect::xywh(x, y, fw, 52), "Frames",
           p.total >= 1 ? fmt::format("{} / {}", p.done, p.total) : "\u2014");
    figure(ui, ed, ui::Rect::xywh(x + fw + 8, y, fw, 52), "Speed",
           speed >= 0 ? fmt::format("{:.0f} fps", speed) : "\u2014");
    figure(ui, ed, ui::Rect::xywh(x + 2 * (fw + 8), y, fw, 52), "Time", settings::format_duration(elapsed));
    y += 68;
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
    std::size_t current = 0;
    for (std::size_t j = 0; j < run.parts.size(); ++j) {
        if (run.parts[j] == p.part) {
            current = j;
            break;
        }
    }
    for (std::size_t j = 0; j < run.parts.size(); ++j) {
        std::uint8_t state = STEP_WAITING;
        if (p.phase == 2) {
            state = j <= current ? STEP_DONE : STEP_WAITING;
        } else {
            state = j < current ? STEP_DONE : j == current ? STEP_RUNNING : STEP_WAITING;
        }
        auto [icon, label, note] = part_words(run.parts[j], win.settings, in.frame);
        std::optional<float> progress;
        if (state == STEP_RUNNING) {
            if (p.steps > 1) {
                const bool frames = run.parts[j] == Part::Video || run.parts[j] == Part::Gif;
                note =
                    frames ? fmt::format("{} of {} frames", p.step, p.steps) : fmt::format("{} of {}", p.step, p.steps);
            }
            if (p.steps >= 1) progress = static_cast<float>(p.step) / static_cast<float>(p.steps);
        }
        y += step(ui, ed, icon, label, note, x, y, w, progress, state);
    }
    y +=
        step(ui, ed, "folder", run.files.size() == 1 ? fmt::format("Saving {}", run.files.front()) : "Saving the files",
             "", x, y, w, std::nullopt, p.phase == 2 ? STEP_RUNNING : STEP_WAITING);
    if (run.files.size() >= 2) {
        y += 10;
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

// The saved video playing (or its cover) in the card's left column.
void finished_preview(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, ExportWin& win, const CardIn& in) {
    const ExportResult& r = **win.result;
    const float left = c.min_x + 20;
    const auto ratio = kavro_core::frames::ratio(in.frame);
    float w = 300;
    float h = 300;
    if (ratio.width > ratio.height) {
        h = static_cast<float>(300 * ratio.height / ratio.width);
    } else {
        w = static_cast<float>(300 * ratio.width / ratio.height);
    }
    const ui::Rect box{left + (300 - w) / 2, c.min_y + 66, left + (300 - w) / 2 + w, c.min_y + 66 + h};
    if (win.player) {
        const ui::Rect controls{box.min_x, box.max_y + 10, box.max_x, box.max_y + 40};
        win.player->show(ui, ed, r.video ? std::optional<ui::Rect>(box) : std::nullopt, controls);
    } else {
        ui::fill_rect(ui, box, {0, 0, 0, 255}, 8);
        if (win.cover_tex) {
            ui::image(ui, win.cover_tex->second, box, 0, 0, 1, 1, ui::WHITE, 8);
        }
    }
}

// "Saved" with the time it took, the video's figures as chips and the files saved, at column `x` of width `w`;
// where the file list starts.
float finished_summary(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, const ExportWin& win, const CardIn& in,
                       float x, float w) {
    const ExportResult& r = **win.result;
    float y = c.min_y + 66;
    ui::fill_rect(ui, {x, y, x + 28, y + 28}, ed.accent, 14);
    icons::paint(ui, {x + 6, y + 6, x + 22, y + 22}, "check", ui::WHITE, 16);
    view::text(ui, widgets::LEFT_CENTER, "Saved", 590, ed.text_strong, x + 38, y + 14 - 7, 16);
    view::text(ui, widgets::LEFT_CENTER, fmt::format("Made in {}", settings::format_duration(r.seconds)), 400,
               ed.text_muted, x + 38, y + 14 + 11, 12);
    float next = y + 48;
    if (r.video) {
        const auto [vw, vh] = video_size(win.settings.resolution, in.frame);
        const std::vector<std::string> chips = {
            fmt::format("{}\u00d7{}", vw, vh), fmt::format("{} fps", rate_text(win.settings.fps)),
            std::string(settings::codec_label(win.settings.codec)),
            [&] {
                std::string f = win.settings.format;
                std::transform(f.begin(), f.end(), f.begin(), [](unsigned char ch) { return std::toupper(ch); });
                return f;
            }(),
            bytes_text(size_of(*r.video).value_or(0))};
        float cx = x;
        for (const auto& chip : chips) {
            const float tw = widgets::text_width(ui, chip, fonts::sf(590, 11.5f)) + 18;
            ui::fill_rect(ui, {cx, next, cx + tw, next + 24}, ed.field, 12);
            ui::push_clip(ui, {cx, next, cx + tw, next + 24});
            view::text(ui, widgets::CENTER, chip, 590, ed.text, cx + tw / 2, next + 12, 11.5f);
            ui::pop_clip(ui);
            cx += tw + 6;
        }
        widgets::readable(ui, {x, next, cx, next + 24},
                          fmt::format("{} \u00b7 {} \u00b7 {} \u00b7 {} \u00b7 {}", chips[0], chips[1], chips[2],
                                      chips[3], chips[4]));
        next += 38;
    }
    if (!win.result_files.empty()) {
        std::string joined;
        for (const auto& f : win.result_files) {
            joined += joined.empty() ? f : fmt::format(", {}", f);
        }
        next +=
            para(ui, fmt::format("{} files saved: {}", win.result_files.size(), joined), ed.text, x, next, 12, w) + 10;
    }
    return next;
}

// The saved files (at most eight, a click shows one in its folder) from `next` down; where the list ends.
float finished_files(const ui::Ui& ui, const Ed& ed, const ExportWin& win, CardOut& out, float x, float w, float next) {
    const ExportResult& r = **win.result;
    view::text(ui, widgets::LEFT_CENTER, "Files", 590, ed.text_muted, x, next + 8, 12);
    view::text(ui, RIGHT_CENTER, short_path(win.folder, 48), 400, ed.text_muted, x + w, next + 8, 11.5f);
    next += 20;
    const auto files = result_list(r);
    const std::size_t n = std::min<std::size_t>(files.size(), 8);
    const ui::Rect box{x, next, x + w, next + static_cast<float>(n) * 34 + 8};
    ui::fill_rect(ui, box, ed.field, 8);
    for (std::size_t i = 0; i < n; ++i) {
        const float ry = next + 4 + static_cast<float>(i) * 34;
        const ui::Rect row{x + 4, ry, box.max_x - 4, ry + 34};
        const std::string name = name_of(files[i]);
        const auto hit =
            widgets::hit(ui, row, ui.id_of("ed-ex-file", static_cast<int>(i)), name, widgets::Sense::Click);
        if (hit.hovered) ui::fill_rect(ui, row, ed.control, 6);
        icons::paint(ui, {x + 20 - 7.5f, ry + 17 - 7.5f, x + 20 + 7.5f, ry + 17 + 7.5f}, file_icon(name), ed.text_muted,
                     15);
        ui::push_clip(ui, {x + 38, ry, box.max_x - 90, ry + 34});
        view::text(ui, widgets::LEFT_CENTER, name, 400, ed.text_strong, x + 38, ry + 17, 12.5f);
        ui::pop_clip(ui);
        if (hit.hovered) {
            view::text(ui, RIGHT_CENTER, "Show", 400, ed.accent, box.max_x - 14, ry + 17, 11.5f);
        } else if (const auto bytes = size_of(files[i])) {
            view::text(ui, RIGHT_CENTER, bytes_text(*bytes), 400, ed.text_muted, box.max_x - 14, ry + 17, 11.5f);
        }
        if (hit.clicked) out.reveal = files[i];
    }
    next = box.max_y + 8;
    if (files.size() > 8) {
        view::text(ui, widgets::LEFT_CENTER, fmt::format("and {} more", files.size() - 8), 400, ed.text_muted, x,
                   next + 6, 11.5f);
        next += 20;
    }
    return next;
}

// What the video lacks: media not on this computer, transitions drawn plain, effects left out.
void finished_notices(const ui::Ui& ui, const Ed& ed, const ExportResult& r, float x, float w, float next) {
    const auto joined = [](const std::vector<std::string>& items) {
        std::string s;
        for (const auto& i : items) s += s.empty() ? i : fmt::format(", {}", i);
        return s;
    };
    if (!r.missing.empty()) {
        next += notice(ui, ed, "triangle-alert",
                       fmt::format("Not on this computer \u2014 black in the video: {}", joined(r.missing)), ed.amber,
                       x, next, w) +
                8;
    }
    if (!r.transitions.empty()) {
        std::vector<std::string> cuts;
        for (const auto i : r.transitions) cuts.push_back(fmt::format("{} \u2192 {}", i, i + 1));
        next += notice(ui, ed, "triangle-alert",
                       fmt::format("This computer couldn\u2019t draw some transitions; a plain one is in their place "
                                   "(cut points {}).",
                                   joined(cuts)),
                       ed.amber, x, next, w) +
                8;
    }
    if (!r.effects.empty()) {
        notice(ui, ed, "triangle-alert",
               fmt::format("Left out of the video \u2014 not on this computer, or this computer couldn\u2019t draw "
                           "them: {}.",
                           joined(r.effects)),
               ed.amber, x, next, w);
    }
}

}  // namespace

float running_height(const Running& run, std::string_view frame) {
    return std::max(picture_size(frame).second, block_height(run)) + 142;
}

void running_view(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, ExportWin& win, const CardIn& in, CardOut& out) {
    Running& run = *win.running;
    const float band_top = c.min_y + 66;
    const float band_h = c.height() - 142;
    running_picture(ui, ed, c, win, in, band_top, band_h);
    const RunNow now = run_now(run);
    const bool cancelling = now.cancelling;
    const float y = running_heading(ui, ed, c, win, now, band_top + (band_h - block_height(run)) / 2);
    running_steps(ui, ed, c, win, in, now.p, y);

    const float foot = c.max_y - FOOTER;
    view::text(ui, widgets::LEFT_CENTER,
               "Keep editing \u2014 the export goes on with the video as it was when it started.", 400, ed.text_muted,
               c.min_x + 24, foot + FOOTER / 2, 12);
    const ui::Rect cancel_btn{c.max_x - 20 - 84, foot + 12, c.max_x - 20, foot + 44};
    if (button_icon(ui, ed, cancel_btn, cancelling ? "Cancelling\u2026" : "Cancel", std::nullopt, false, !cancelling)) {
        run.cells->cancel.store(true);
    }
    const ui::Rect keep{cancel_btn.min_x - 8 - 128, foot + 12, cancel_btn.min_x - 8, foot + 44};
    if (button_icon(ui, ed, keep, "Keep editing", "layers", true, !cancelling)) {
        out.action = "background";
    }
}

void finished_view(const ui::Ui& ui, const Ed& ed, const ui::Rect& c, ExportWin& win, const CardIn& in, CardOut& out) {
    const float left = c.min_x + 20;
    finished_preview(ui, ed, c, win, in);
    const float x = c.min_x + 348;
    const float w = c.max_x - 20 - x;
    const float next = finished_summary(ui, ed, c, win, in, x, w);
    finished_notices(ui, ed, **win.result, x, w, finished_files(ui, ed, win, out, x, w, next));

    const float foot = c.max_y - FOOTER;
    if (button_icon(ui, ed, {left, foot + 12, left + 140, foot + 44}, "Show in folder", "folder-open", false, true)) {
        out.action = "reveal";
    }
    const ui::Rect done{c.max_x - 20 - 80, foot + 12, c.max_x - 20, foot + 44};
    if (button_icon(ui, ed, done, "Done", std::nullopt, true, true)) {
        out.action = "close";
    }
    if (button_icon(ui, ed, {done.min_x - 8 - 132, foot + 12, done.min_x - 8, foot + 44}, "Export again", "refresh-cw",
                    false, true)) {
        out.action = "again";
    }
    if (!out.action && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) ||
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false))) {
        out.action = "close";
    }
}

}  // namespace kavro_editor::editor::export_window
