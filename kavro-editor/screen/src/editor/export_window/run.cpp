// The export run: the window's settings made into an export job that one worker runs, its progress and live
// picture read each frame through shared cells, and its outcome taken back as the one message the worker sends at
// its end. The UI thread never waits for the worker: it only looks for that message.
#include <fmt/format.h>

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

namespace {

/// The worker asks for a frame at most this often while it reports.
constexpr std::int64_t WAKE_EVERY_MS = 100;
/// The longest export name the window takes, in characters.
constexpr std::size_t MAX_NAME_CHARS = 120;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Asks the UI thread for a frame unless one was asked for within the last 100 ms; the running card asks for a
// frame every 100 ms itself, so a skipped request is never lost for longer.
void wake_soon(Cells& cells, const std::function<void()>& wake) {
    const std::int64_t now = now_ms();
    std::int64_t last = cells.woke_at_ms.load();
    if (now - last >= WAKE_EVERY_MS && cells.woke_at_ms.compare_exchange_strong(last, now)) {
        wake();
    }
}

std::string timing_line(const ExportResult& r) {
    const auto& t = r.timing;
    const double render = t.read + t.plan + t.draw + t.wait;
    const double fps = render > 0 ? static_cast<double>(t.frames) / render : 0;
    return fmt::format(
        "export: {} frames, {:.1f} fps \u00b7 read clips {:.1f} s \u00b7 plan {:.1f} s \u00b7 draw {:.1f} s (upload "
        "{:.1f}, gpu {:.1f}, copy {:.1f}) \u00b7 wait for the encoder {:.1f} s \u00b7 encode {:.1f} s ({})",
        t.frames, fps, t.read, t.plan, t.draw, t.upload, t.gpu, t.copy, t.wait, t.encode, r.encoder);
}

Outcome work(const job::ExportJob& export_job, const std::vector<std::pair<double, double>>& targets, Cells& cells,
             const std::function<void()>& wake) {
    const auto report = [&](const Progress& p) {
        {
            const std::lock_guard lock(cells.progress_lock);
            cells.progress = p;
        }
        wake_soon(cells, wake);
    };
    if (!targets.empty()) {
        auto each = job::run_each(
            export_job, targets,
            [&](std::size_t k, const Progress& p) {
                cells.index.store(static_cast<std::uint32_t>(k));
                report(p);
            },
            cells.cancel);
        if (!each) {
            return tl::make_unexpected(each.error());
        }
        return std::make_pair(std::move(each->result), std::move(each->paths));
    }
    auto one = job::run_with(export_job, export_job.range, export_job.name, report, cells.cancel);
    if (!one) {
        return tl::make_unexpected(one.error());
    }
    return std::make_pair(std::move(*one), std::vector<fs::path>{});
}

// The worker's job: the export, and the one outcome it sends. Asked to stop (the run is dropped), it cancels.
Outcome run_worker(const job::ExportJob& export_job, const std::vector<std::pair<double, double>>& targets,
                   Cells& cells, const std::function<void()>& wake, const std::function<void()>& write_prefs,
                   const std::stop_token& stop) {
    const std::stop_callback cancel(stop, [&cells] { cells.cancel.store(true); });
    Outcome outcome = tl::make_unexpected(ExportError::failed("The export stopped."));
    try {
        // The remembered settings are written here: a write with its flush to disk can take a frame or more.
        write_prefs();
        outcome = work(export_job, targets, cells, wake);
        if (outcome && outcome->first.timing.frames > 0) {
            applog::line(timing_line(outcome->first));
        }
    } catch (...) {
        // Anything thrown below is a fault of the engine; the user learns that the export stopped.
        outcome = tl::make_unexpected(ExportError::failed("The export stopped."));
    }
    return outcome;
}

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

std::string file_name_of(const fs::path& path) { return kavro_core::utf8::lossy(path.filename().string()); }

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

std::optional<std::string> background_words(const std::optional<ExportWin>& win) {
    if (!win || !win->background || !win->running) {
        return std::nullopt;
    }
    return fmt::format("Exporting {} %", static_cast<int>(win->running->share() * 100));
}

kavro_core::editor_doc::EditorDoc doc_copy(const Session& state) {
    auto copy = kavro_core::editor_doc::EditorDoc::make(state.doc.project, state.doc.folder);
    copy.overlays = state.doc.overlays;
    copy.music = state.doc.music;
    copy.effects = state.doc.effects;
    copy.markers = state.doc.markers;
    return copy;
}

std::pair<bool, std::vector<std::string>> captions_out(const Session& state) {
    namespace captions = kavro_text::captions;
    const auto& project = state.doc.project;
    std::vector<std::string> languages;
    for (std::size_t n = 1; n <= captions::language_count(project); ++n) {
        if (captions::has_captions(project, n)) {
            languages.push_back(captions::language_code(project, n));
        }
    }
    return {captions::has_captions(project, 0), std::move(languages)};
}

std::optional<std::pair<double, double>> range_of(const ExportWin& win, const Session& state) {
    if (win.selection && win.span) {
        return win.span;
    }
    if (win.in_out && state.mark_in && state.mark_out && *state.mark_in < *state.mark_out) {
        return std::make_pair(*state.mark_in, *state.mark_out);
    }
    return std::nullopt;
}

std::vector<Part> parts_of(const ExportSettings& s, bool captions) {
    std::vector<Part> parts;
    if (s.video) parts.push_back(Part::Video);
    if (s.still) parts.push_back(Part::Stills);
    if (s.gif) parts.push_back(Part::Gif);
    if (s.audio) parts.push_back(Part::Sound);
    if (s.captions && captions && (s.video || s.audio)) parts.push_back(Part::Captions);
    return parts;
}

std::vector<std::string> planned_files(const ExportWin& win, std::size_t stills, bool captions) {
    const auto& s = win.settings;
    std::vector<std::pair<std::string, std::string>> languages;
    std::optional<std::string_view> main_format;
    if (captions && s.captions) {
        for (const auto& code : win.langs) {
            languages.emplace_back(code, s.captions_format);
        }
        if (win.main_captions) {
            main_format = s.captions_format;
        }
    }
    std::vector<std::string> still_names;
    for (std::size_t i = 0; i < stills; ++i) {
        still_names.push_back(std::to_string(i));
    }
    const bool several = win.each && win.spans.size() > 1;
    const std::string base = several ? fmt::format("{} 1", win.name) : win.name;
    const auto t =
        settings::targets_with(win.folder, base, s.video ? std::optional<std::string_view>(s.format) : std::nullopt,
                               s.audio ? std::optional<std::string_view>(s.audio_format) : std::nullopt, still_names,
                               main_format, languages, s.gif);
    std::vector<std::string> out;
    for (const auto* one : {&t.video, &t.gif, &t.sound, &t.captions}) {
        if (*one) out.push_back(file_name_of(**one));
    }
    for (const auto& [code, path] : t.languages) {
        out.push_back(file_name_of(path));
    }
    if (s.still && stills >= 1) {
        out.push_back(stills == 1 ? fmt::format("{} \u2014 still frame (PNG)", t.name)
                                  : fmt::format("{} \u2014 {} still frames (PNG)", t.name, stills));
    }
    if (several) {
        out.push_back(fmt::format("\u2026 and the same for each of the {} clips", win.spans.size()));
    }
    return out;
}

std::string short_path(const fs::path& path, std::size_t max) {
    namespace utf8 = kavro_core::utf8;
    std::string text = utf8::lossy(path.string());
    if (const char* home = std::getenv("HOME"); home != nullptr) {
        const std::string_view h(home);
        if (!h.empty() && utf8::lossy(h) == h && text.starts_with(h)) {
            text = fmt::format("~{}", text.substr(h.size()));
        }
    }
    if (utf8::count(text) <= max) {
        return text;
    }
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const auto at = text.find('/', from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    if (pieces.size() > 3) {
        const std::size_t n = pieces.size();
        std::string joined = fmt::format("{}/{}/\u2026/{}/{}", pieces[0], pieces[1], pieces[n - 2], pieces[n - 1]);
        if (utf8::count(joined) <= max) {
            return joined;
        }
    }
    const std::size_t keep = max > 0 ? max - 1 : 0;
    return fmt::format("\u2026{}", utf8::last(text, keep));
}

std::optional<std::string> target_problem(const ExportWin& win) {
    if (win.name.find('/') != std::string::npos || win.name.find('\\') != std::string::npos) {
        return "A file name can\u2019t hold \u201c/\u201d or \u201c\\\u201d: choose another name.";
    }
    if (kavro_core::utf8::count(win.name) > MAX_NAME_CHARS) {
        return fmt::format("That name is too long: use at most {} characters.", MAX_NAME_CHARS);
    }
    std::error_code ec;
    if (!fs::is_directory(win.folder, ec)) {
        // The default folder inside the project is made on the first export; a chosen folder that has gone away
        // (an unplugged disk, a deleted folder) is not made again somewhere it was not.
        const bool makeable = win.folder.has_parent_path() && fs::is_directory(win.folder.parent_path(), ec) &&
                              !fs::exists(win.folder, ec);
        if (!makeable) {
            return fmt::format("The folder \u201c{}\u201d isn\u2019t there any more: choose another folder.",
                               short_path(win.folder, 60));
        }
    }
    return std::nullopt;
}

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
    if (captions && win.settings.captions && (win.settings.video || win.settings.audio)) {
        if (auto problem = kavro_export::settings::caption_format_problem(win.settings.captions_format)) {
            win.result = tl::make_unexpected(ExportError::failed(std::move(*problem)));
            return;
        }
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

    job::ExportJob export_job;
    export_job.doc = doc_copy(parts->session);
    export_job.range = range_of(win, parts->session);
    export_job.settings = win.settings;
    export_job.folder = win.folder;
    export_job.name = win.name;
    for (const auto& m : parts->session.doc.markers) {
        export_job.markers.push_back(m.time);
    }
    export_job.playhead = parts->session.playhead;
    export_job.hidden = parts->session.editing.hidden;
    export_job.muted = parts->session.editing.muted;
    std::weak_ptr<Cells> weak = run.cells;
    const auto wake = host.gui.window().waker();
    export_job.live = std::make_shared<job::LivePicture>(
        [weak, wake](const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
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
    if (win.player) {
        win.player->free(host.gui.window());
        win.player.reset();
    }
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

    std::optional<std::pair<std::string, bool>> said;
    if (outcome) {
        win.result_files.clear();
        for (const auto& path : outcome->second) {
            if (path.has_filename()) {
                win.result_files.push_back(file_name_of(path));
            }
        }
        if (win.background) {
            said = {fmt::format("The export is done: {}", run.name), false};
        }
        if (win.settings.done_sound) {
            os::done_sound();
        }
    } else if (win.background) {
        if (outcome.error().kind == ExportError::Kind::Cancelled) {
            said = {fmt::format("The export of \u201c{}\u201d was cancelled.", run.name), false};
        } else {
            said = {fmt::format("The export in the background failed: {}", outcome.error().message), true};
        }
    }
    if (!host.gui.window().focused() && kavro_editor::prefs::edit_settings(host.prefs.prefs()).notify) {
        const std::string text = outcome ? fmt::format("\u201c{}\u201d is exported.", run.name)
                                         : fmt::format("\u201c{}\u201d couldn\u2019t be exported.", run.name);
        if (!kavro_os::notify::post("Kavro", text) && !said) {
            said = {text, !outcome};  // no notification service here: the toast tells it instead
        }
    }
    if (win.player) {
        win.player->free(host.gui.window());
        win.player.reset();
    }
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
    free_texture(host, win.live_tex);
    if (said) {
        host.toasts.toast(said->first, said->second);
    }
}

}  // namespace kavro_editor::editor::export_window
