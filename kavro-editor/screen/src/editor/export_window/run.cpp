// The export run: the window's settings made into an export job that one worker runs, its progress and live
// picture read each frame through shared cells, and its outcome taken back as the one message the worker sends at
// its end. The UI thread never waits for the worker: it only looks for that message.
#include <fmt/format.h>
#include "editor/export_window/run_parts.h"

#include <algorithm>
#include <cstdlib>

#include "kavro_core/utf8.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/os.h"
#include "kavro_os/notify.h"
#include "kavro_text/captions/cues.h"

namespace kavro_editor::editor::export_window {

namespace fs = std::filesystem;
namespace job = kavro_export::job;
namespace settings = kavro_export::settings;
using namespace std::chrono_literals;

using run_parts::file_name_of;
using run_parts::run_worker;
using run_parts::wake_soon;
using run_parts::work;

namespace {

std::size_t still_count(const ExportSettings& s, const Session& state) {
    if (!s.still) {
        return 0;
    }
    return s.still_at == "markers" ? state.doc.markers.size() : 1;
}

void free_texture(const Services& host, std::optional<std::pair<std::uint64_t, ui::Texture>>& tex) {
    if (tex) {
        host.gui.window().free_texture(tex->second.id);
        tex.reset();
    }
}

}  // namespace

float Running::share() const {
    Progress p;
    {
        const std::lock_guard lock(cells->progress_lock);
        p = cells->progress;
    }
    const double part = p.total >= 1 ? static_cast<double>(p.done) / static_cast<double>(p.total) : 0;
    const double share = (part + cells->index.load()) / std::max<std::uint32_t>(1, targets);
    return static_cast<float>(std::clamp(share, 0.0, 1.0));
}

RunNow RunNow::of(const Running& run) {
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

std::string run_status(const RunNow& now) {
    if (now.cancelling) return "Cancelling\u2026";
    if (now.p.phase == 2) return "Finishing the files\u2026";
    if (now.share > 0.01f) {
        return fmt::format("About {} left", settings::format_duration(now.elapsed / now.share * (1 - now.share)));
    }
    return "Getting ready\u2026";
}

namespace {

// The captions' file format is checked before a run that writes captions beside a video or a sound.
bool caption_format_refused(ExportWin& win, bool captions) {
    if (captions && win.settings.captions && (win.settings.video || win.settings.audio)) {
        if (auto problem = kavro_export::settings::caption_format_problem(win.settings.captions_format)) {
            win.result = tl::make_unexpected(ExportError::failed(std::move(*problem)));
            return true;
        }
    }
    return false;
}

// The job the worker runs: a copy of the document with what the window chose.
job::ExportJob export_job_of(const Session& session, const ExportWin& win) {
    job::ExportJob export_job;
    export_job.doc = doc_copy(session);
    export_job.range = range_of(win, session);
    export_job.settings = win.settings;
    export_job.folder = win.folder;
    export_job.name = win.name;
    for (const auto& m : session.doc.markers) {
        export_job.markers.push_back(m.time);
    }
    export_job.playhead = session.playhead;
    export_job.hidden = session.editing.hidden;
    export_job.muted = session.editing.muted;
    return export_job;
}

// The worker's live picture goes into the run's cell, while the run is still there to see it.
std::shared_ptr<job::LivePicture> live_picture_into(std::weak_ptr<Cells> weak, const std::function<void()>& wake) {
    return std::make_shared<job::LivePicture>(
        [weak = std::move(weak), wake](const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
            const auto cells = weak.lock();
            if (!cells) return;
            LivePicture copy{w, h, rgba};
            {
                const std::lock_guard lock(cells->picture_lock);
                cells->picture = std::move(copy);
            }
            cells->pictures.fetch_add(1);
            wake_soon(*cells, wake);
        });
}

void drop_result_player(const Services& host, ExportWin& win) {
    if (win.player) {
        win.player->free(host.gui.window());
        win.player.reset();
    }
}

}  // namespace

void start(const Services& host) {
    const auto parts = open_parts(host);
    if (!parts || !parts->win) {
        return;
    }
    ExportWin& win = *parts->win;
    if (win.running) {
        host.toasts.toast("An export is already running: wait for it to finish or cancel it first.", false);
        return;
    }
    if (const auto problem = target_problem(win)) {
        win.result = tl::make_unexpected(ExportError::failed(*problem));
        return;
    }
    auto [main_pages, langs] = captions_out(parts->session);
    win.main_captions = main_pages;
    win.langs = std::move(langs);
    const bool captions = !win.langs.empty() || win.main_captions;
    if (caption_format_refused(win, captions)) {
        return;
    }

    std::vector<std::pair<double, double>> targets;
    if (win.each && win.spans.size() >= 2) {
        targets = win.spans;
    }
    Running run;
    run.parts = parts_of(win.settings, captions);
    run.name = win.name;
    run.files = planned_files(win, still_count(win.settings, parts->session), captions);
    run.targets = targets.empty() ? 1 : static_cast<std::uint32_t>(targets.size());
    run.rows_left_out = rows_left_out(parts->session);

    job::ExportJob export_job = export_job_of(parts->session, win);
    const auto wake = host.gui.window().waker();
    export_job.live = live_picture_into(run.cells, wake);
    export_job.leaves_out = [weak = std::weak_ptr<Cells>(run.cells)](const ExportResult& found) {
        const auto cells = weak.lock();
        if (!cells) return;
        const std::lock_guard lock(cells->progress_lock);
        // Each span of a series adds what it found that the spans before did not.
        for (auto [from, into] :
             {std::pair{&found.missing, &cells->gone.missing}, std::pair{&found.unheard, &cells->gone.unheard}}) {
            for (const auto& name : *from)
                if (std::find(into->begin(), into->end(), name) == into->end()) into->push_back(name);
        }
    };

    keep_for(host.prefs.prefs(), "exports", parts->session.id, kavro_core::json::Value(win.settings.to_json()));
    keep_for(host.prefs.prefs(), "exportFolders", parts->session.id,
             kavro_core::json::Value(kavro_core::utf8::lossy(win.folder.string())));
    run.started = std::chrono::steady_clock::now();
    run.worker = kavro_core::work::start(
        run.cells->outcome,
        [export_job = std::move(export_job), targets = std::move(targets), cells = run.cells, wake,
         write_prefs = host.prefs.writer()](const std::stop_token& stop) {
            return run_worker(export_job, targets, *cells, wake, write_prefs, stop);
        },
        wake);

    win.result.reset();
    win.result_files.clear();
    parts->ended.reset();  // the state tells this run from now on
    drop_result_player(host, win);
    free_texture(host, win.live_tex);
    win.running = std::move(run);
}

void upload_live(const Services& host, ExportWin& win) {
    if (!win.running) {
        return;
    }
    auto& cells = *win.running->cells;
    const std::uint64_t count = cells.pictures.load();
    if (count == 0 || (win.live_tex && win.live_tex->first == count)) {
        return;
    }
    // Taken out of the cell rather than copied: the worker hands over a new picture each time, and a copy of half a
    // megabyte (fresh pages from the system) was most of such a frame's work.
    std::optional<LivePicture> picture;
    {
        const std::lock_guard lock(cells.picture_lock);
        picture = std::exchange(cells.picture, std::nullopt);
    }
    if (!picture || picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4) {
        return;
    }
    auto& window = host.gui.window();
    const int w = static_cast<int>(picture->width);
    const int h = static_cast<int>(picture->height);
    if (win.live_tex && window.update_texture(win.live_tex->second.id, w, h, picture->rgba)) {
        win.live_tex->first = count;
        win.live_tex->second.width = w;
        win.live_tex->second.height = h;
        return;
    }
    free_texture(host, win.live_tex);
    if (const auto id = window.load_texture("export-live", {w, h, std::move(picture->rgba)})) {
        win.live_tex = std::make_pair(count, ui::Texture{*id, w, h});
    }
}

namespace run_parts {

Said background_said(const Running& run, const Outcome& outcome) {
    if (outcome) {
        return Said{{fmt::format("The export is done: {}", run.name), false}};
    }
    if (outcome.error().kind == ExportError::Kind::Cancelled) {
        return Said{{fmt::format("The export of \u201c{}\u201d was cancelled.", run.name), false}};
    }
    return Said{{fmt::format("The export in the background failed: {}", outcome.error().message), true}};
}

void notify_when_away(const Services& host, const Running& run, const Outcome& outcome, Said& said) {
    if (!host.gui.window().focused() && kavro_editor::prefs::edit_settings(host.prefs.prefs()).notify) {
        const std::string text = outcome ? fmt::format("\u201c{}\u201d is exported.", run.name)
                                         : fmt::format("\u201c{}\u201d couldn\u2019t be exported.", run.name);
        if (!kavro_os::notify::post("Kavro", text) && !said) {
            said = {text, !outcome};  // no notification service here: the toast tells it instead
        }
    }
}

}  // namespace run_parts

namespace {

using run_parts::background_said;
using run_parts::notify_when_away;
using run_parts::Said;

// A finished run's files are listed; a run in the background says how it ended.
Said take_outcome(ExportWin& win, const Running& run, const Outcome& outcome) {
    if (outcome) {
        win.result_files.clear();
        for (const auto& path : outcome->second) {
            if (path.has_filename()) {
                win.result_files.push_back(file_name_of(path));
            }
        }
        if (win.settings.done_sound) {
            os::done_sound();
        }
    }
    return win.background ? background_said(run, outcome) : Said{};
}

// The result is kept, with a player of the video or sound it made.
void show_outcome(const Services& host, ExportWin& win, Outcome outcome) {
    drop_result_player(host, win);
    if (outcome) {
        const ExportResult& r = outcome->first;
        if (r.video) {
            win.player = export_player::ResultPlayer::open(*r.video, {true, 640, 640}, host.gui.window().waker());
        } else if (r.sound) {
            win.player = export_player::ResultPlayer::open(*r.sound, {false, 0, 0}, host.gui.window().waker());
        }
        win.result = std::move(outcome->first);
    } else {
        win.result = tl::make_unexpected(std::move(outcome.error()));
    }
}

}  // namespace

void poll(const Services& host) {
    const auto parts = open_parts(host);
    if (!parts || !parts->win || !parts->win->running) {
        return;
    }
    std::optional<Outcome> sent = parts->win->running->cells->outcome.try_receive();
    if (!sent) {
        return;
    }
    ExportWin& win = *parts->win;
    Running run = std::move(*win.running);
    win.running.reset();
    run.worker.join();
    Outcome outcome = std::move(*sent);

    Said said = take_outcome(win, run, outcome);
    notify_when_away(host, run, outcome, said);
    const bool failed = !outcome && outcome.error().kind == ExportError::Kind::Failed;
    if (failed && run.before) {
        // The options of a call whose export failed are not left for the next export.
        put_back(host, parts->session.id, &win, *run.before);
    }
    win.result_rows = std::move(run.rows_left_out);
    show_outcome(host, win, std::move(outcome));
    free_texture(host, win.live_tex);
    if (said) {
        host.toasts.toast(said->first, said->second);
    }
}

}  // namespace kavro_editor::editor::export_window
