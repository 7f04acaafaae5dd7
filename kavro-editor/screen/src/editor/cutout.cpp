/*
 * Draws the background cut-out controls of a layer and runs the download of the finer network
 * behind them. The chosen mode lives in the layer's extra values: section reads it through mode_of
 * and changes it through write_mode. start_download hands the work to a background job that talks
 * back only over a channel, and collect must be called regularly to drain that channel, move the
 * status on and install the finished file. install_models gives the renderer the cut-out function
 * and the models already on disk.
 */
#include "kavro_editor/editor/cutout.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "kavro_core/picture.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/cutout.h"
#include "kavro_speech/segment.h"

namespace kavro_editor::editor::cutout {
namespace {

namespace fs = std::filesystem;
namespace segment = kavro_speech::segment;
namespace picture = kavro_core::picture;

constexpr float ROW = 34;
constexpr std::string_view LABEL = "Remove the background";
constexpr std::string_view MERGE = "cutout";
constexpr std::string_view ABOUT =
    "Keeps the person and clears the rest, by AI on this computer. Better keeps hair and edges finer but is slow: the "
    "player shows Fast while it plays, the export uses Better.";

bool file_here(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Three stored forms stand for the modes: no key for 0, true for 1 and the string "better" for 2.
// Switching off erases the key instead of storing false, so a layer with the cut-out off carries
// no trace of it.
void write_mode(Session& session, const details::Target& target, int mode) {
    (void)session.change_extra(target, LABEL, MERGE, [mode](kavro_core::json::Object& o) {
        if (mode == 0) {
            o.erase(picture::CUTOUT);
        } else if (mode == 1) {
            o[picture::CUTOUT] = true;
        } else {
            o[picture::CUTOUT] = "better";
        }
    });
}

}  // namespace

// The fast model's path is set whether or not the file exists, while the finer one is set only
// when model_path finds it; a later download sets it from collect.
void install_models(const fs::path& data_folder) {
    segment::set_segment_model(segment::segment_model_path(data_folder));
    // Only the checked network: a file placed by hand goes through the download's check when Better asks for it.
    if (const auto matte = kavro_net::models::model_path(data_folder, kavro_net::models::MODNET)) {
        segment::set_matte_model(*matte);
    }
    kavro_render::cutout::install(&segment::cut_out_level);
}

// The enum's numeric values must stay 0 for off, 1 for fast and 2 for better, because section and
// write_mode work with those bare numbers.
int mode_of(const kavro_core::json::Object& values) { return static_cast<int>(picture::picture_of(values).cutout); }

// False without a data folder. A model set in cui takes the place of MODNET here, in
// start_download and in the progress bar's size, so the three must keep choosing it the same way.
bool better_here(const std::optional<fs::path>& data_folder, const CutoutUi& cui) {
    return data_folder &&
           kavro_net::models::model_path(*data_folder, cui.model ? *cui.model : kavro_net::models::MODNET);
}

void start_download(CutoutUi& cui, const std::optional<fs::path>& data_folder) {
    // A second click while a download runs does nothing, so there is one channel and one stop flag
    // to follow at a time.
    if (!data_folder || std::holds_alternative<Downloading>(cui.status)) return;
    auto rx = std::make_shared<kavro_core::work::Channel<Msg>>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const kavro_net::models::SpeechModel model = cui.model ? *cui.model : kavro_net::models::MODNET;
    // The model and options are copied out of cui first, so the worker owns its own values and
    // never reads UI state from its thread.
    kavro_net::models::DownloadOptions options = cui.download ? *cui.download : kavro_net::models::app_options();
    std::erase_if(cui.workers, [](const kavro_core::work::Job& job) { return !job.running(); });
    try {
        cui.workers.emplace_back(
            [rx, stop, data = *data_folder, model, options = std::move(options)](const std::stop_token& closing) {
                // Closing the editor stops the download as Stop does.
                const std::stop_callback on_close(closing, [stop] { stop->store(true); });
                const auto got = kavro_net::models::download(
                    data, model, [&rx](std::uint64_t n) { rx->send(Progress{n}); }, stop, options);
                if (got) {
                    rx->send(Downloaded{*got});
                } else if (std::holds_alternative<kavro_net::models::Stopped>(got.error().why)) {
                    // An empty Failed means the download was stopped on purpose; collect turns it
                    // into Idle, so no error text or "Try again" appears.
                    rx->send(Failed{});
                } else {
                    rx->send(Failed{got.error().words()});
                }
            });
    } catch (const std::system_error&) {
        // A thread that can't start throws system_error. The channel and flag in cui are set only
        // further down, so this path leaves just the failure sentence.
        cui.status = Failed{"The better model couldn't be downloaded: no worker could be started."};
        return;
    }
    // The worker captured its own shared copies of both pointers, so moving the locals into cui
    // takes nothing away from it.
    cui.rx = std::move(rx);
    cui.stop = std::move(stop);
    cui.status = Downloading{0};
}

void collect(Session& session, CutoutUi& cui) {
    // A worker sends its last message before it returns, so its job may still count as running
    // when that message is collected. Sweeping ahead of the early return lets a later call drop it
    // even though the channel is gone.
    std::erase_if(cui.workers, [](const kavro_core::work::Job& job) { return !job.running(); });
    if (!cui.rx) return;
    std::optional<Msg> end;
    for (Msg& m : cui.rx->drain()) {
        if (const auto* p = std::get_if<Progress>(&m)) {
            cui.status = Downloading{p->bytes};
        } else {
            // The ending is held back until the batch is read, because handling it drops the
            // channel. Progress messages simply overwrite each other, so the newest byte count
            // wins.
            end = std::move(m);
        }
    }
    if (!end) return;
    cui.rx.reset();
    if (auto* failed = std::get_if<Failed>(&*end)) {
        cui.status = failed->sentence.empty() ? Status{Idle{}} : Status{std::move(*failed)};
        return;
    }
    cui.status = Idle{};
    // The file is set before the generation number rises, so code that reacts to the new number
    // finds the new model in place.
    segment::set_matte_model(std::get<Downloaded>(*end).file);
    kavro_render::cutout::GENERATION.fetch_add(1);
    session.say("The better cut-out is ready");
}

namespace {

// The row of the better network's download: the bytes so far of its size, a bar and Stop.
void download_row(const ui::Ui& ui, const tokens::Ed& ed, CutoutUi& cui, std::uint64_t bytes, float x, float top,
                  float width) {
    // Whole decimal megabytes, rounded down: 2,700,000 bytes read as 2. The 70 points kept free on
    // the right hold the Stop button and its gap.
    widgets::text(ui, widgets::LEFT_CENTER,
                  fmt::format("Downloading the better model\u2026 {} of {} MB", bytes / 1'000'000, BETTER_MB),
                  fonts::sf(510, 12), ed.text, x, top + 9, width - 70);
    const float right = x + width - 70;
    ui::fill_rect(ui, {x, top + 22, right, top + 26}, ed.track, 2);
    const double size = static_cast<double>(cui.model ? cui.model->size : kavro_net::models::MODNET.size);
    // A size of 0 is divided as 1 and the share is capped at 1, so the bar can't overrun its
    // track. With 5 of 20 million bytes it fills a quarter.
    const auto share = static_cast<float>(std::min(1.0, static_cast<double>(bytes) / std::max(size, 1.0)));
    if (share > 0) ui::fill_rect(ui, {x, top + 22, x + (right - x) * share, top + 26}, ed.accent, 2);
    if (view::btn(ui, ed, {x + width - 62, top + 2, x + width, top + 28}, "Stop", std::nullopt, "ed-cutout-stop")
            .clicked) {
        // Only raises the flag. The row stays until the worker notices, reports back and collect
        // changes the status.
        cui.stop->store(true);
    }
    ui.gui().window().repaint_after(std::chrono::milliseconds(150));
}

}  // namespace

// Draws at y and gives back the height used, which the caller adds to its own row. Clicks write to
// the session, but mode and values are those from before the click, so the rest of this draw still
// shows the old choice.
float section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, CutoutUi& cui,
              const std::optional<fs::path>& data_folder, const details::Target& target,
              const kavro_core::json::Object& values, std::string_view label, float x, float y, float width) {
    const inspector::Colours c = details::kit_colours(ed);
    const int mode = mode_of(values);
    if (inspector::switch_busy(ui, c, {x, y, x + width, y + ROW}, label, mode != 0, ABOUT, false)) {
        write_mode(session, target, mode != 0 ? 0 : 1);
    }
    if (mode == 0) return ROW;

    // Two equal buttons with a gap of 8: a width of 308 gives 150 each, the second starting at x +
    // 158.
    const float half = (width - 8) / 2;
    const auto choice = [&](float left, std::string_view name, bool selected) {
        const ui::Rect r{left, y + 36, left + half, y + 64};
        const std::string id = fmt::format("ed-cutout-{}", name);
        return selected ? view::btn_primary_named(ui, ed, r, name, name, std::nullopt, id).clicked
                        : view::btn(ui, ed, r, name, std::nullopt, id).clicked;
    };
    if (choice(x, "Fast", mode == 1) && mode != 1) write_mode(session, target, 1);
    if (choice(x + half + 8, "Better", mode == 2) && mode != 2) {
        write_mode(session, target, 2);
        // The mode is written first and kept even if the download fails or is stopped; choosing
        // Better again is ignored, so the buttons below offer the retry.
        if (!better_here(data_folder, cui)) start_download(cui, data_folder);
    }
    float row = y + 70;
    // No copy of the fast segmenter comes with this build, and none can be downloaded: say so while it is missing.
    if (data_folder && !file_here(segment::segment_model_path(*data_folder))) {
        const fs::path file = segment::segment_model_path(*data_folder);
        row += widgets::paragraph(
                   ui,
                   fmt::format("The Fast cut-out's network doesn't come with this build and can't be downloaded: put "
                               "{} in {} to use Fast; Better downloads its own.",
                               segment::SEGMENT_FILE, file.parent_path().string()),
                   fonts::sf(400, 12), ed.text_muted, x, row, width) +
               8;
    }
    // One of three rows at most: a running download, then a failure, then the offer to download.
    // The first two show in Fast mode as well, since the download belongs to cui and not to this
    // layer.
    if (const auto* fetching = std::get_if<Downloading>(&cui.status)) {
        download_row(ui, ed, cui, fetching->bytes, x, row, width);
        row += 36;
    } else if (const auto* failed = std::get_if<Failed>(&cui.status)) {
        row += widgets::paragraph(ui, failed->sentence, fonts::sf(400, 12), ed.text_muted, x, row, width) + 6;
        if (view::btn(ui, ed, {x, row, x + 100, row + 28}, "Try again", std::nullopt, "ed-cutout-again").clicked) {
            cui.status = Idle{};
            start_download(cui, data_folder);
        }
        row += 36;
    } else if (mode == 2 && !better_here(data_folder, cui)) {
        const std::string text = fmt::format("Download ({} MB)", BETTER_MB);
        // Reached, for example, after Stop, or when a project already set to Better is opened
        // without the model on disk.
        const auto r = view::btn_primary_named(ui, ed, {x, row, x + 150, row + 28}, text, text, std::nullopt,
                                               "ed-cutout-download");
        if (r.hovered) ui::tooltip(ui, "Better needs its AI model once; until then Fast stands in.");
        if (r.clicked) start_download(cui, data_folder);
        row += 36;
    }
    return row - y;
}

}  // namespace kavro_editor::editor::cutout
