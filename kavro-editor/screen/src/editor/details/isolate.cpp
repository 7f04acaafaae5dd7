// Voice isolation: the clip setting, the separation job and the section of the sound pages.
#include "kavro_editor/editor/isolate.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/widgets.h"
#include "kavro_export/sound_cache.h"
#include "kavro_media/audio.h"
#include "kavro_media/sound_extract.h"
#include "kavro_net/models.h"
#include "kavro_os/fs.h"
#include "kavro_speech/isolate.h"

namespace kavro_editor::editor::isolate {
namespace {

namespace fs = std::filesystem;
namespace speech = kavro_speech::isolate;

constexpr std::string_view TIP =
    "Separates the voice from music and other sounds by AI, on this computer: keep only the voice, or remove it and "
    "keep the rest.";
constexpr std::string_view SAVE_FAILED = "The isolated sound couldn't be saved \u2014 check the free space.";

// Only path and track identify a job. The keep or remove choice is left out because one job makes
// both sounds, so switching between them does not call for another.
SourceKey key_of(const IsolateSource& source) { return {source.path, source.track}; }

// Whether the job (or the question) is about this source: the same path, component by component, and track.
bool about(const IsolateUi& iu, const IsolateSource& source) {
    return iu.job && iu.job->first.compare(source.path) == 0 && iu.job->second == source.track;
}

// A usable copy of the model at `model`: a non-empty regular file.
bool model_here(const fs::path& model) {
    // The error check has to come last: file_size returns the largest possible number when it
    // fails, which would pass the > 0 test.
    std::error_code ec;
    return fs::is_regular_file(model, ec) && fs::file_size(model, ec) > 0 && !ec;
}

// The steps in which ensure must not start anything. Failed and Stopped count as well, since
// ensure is called while the section is drawn and would otherwise restart such a job on the next
// frame. AskDownload does not count, so a model that turns up while the question is open is
// noticed.
bool busy(const Step& step) {
    return std::holds_alternative<Downloading>(step) || std::holds_alternative<Isolating>(step) ||
           std::holds_alternative<Failed>(step) || std::holds_alternative<Stopped>(step);
}

// The separation model the section uses.
const kavro_net::models::SpeechModel& model_of(const IsolateUi& iu) {
    return iu.model ? *iu.model : kavro_net::models::HTDEMUCS;
}

// The worker's model: the kept one, else (when allowed) the one the download gives now; none with the sentence sent.
std::optional<fs::path> fetched_model(const fs::path& data_folder, const kavro_net::models::SpeechModel& wanted,
                                      const std::optional<kavro_net::models::DownloadOptions>& download,
                                      const kavro_net::models::Cancel& stop, kavro_core::work::Channel<Msg>& rx) {
    // A kept model is used even when a download is allowed, so "Try again" does not fetch it a
    // second time.
    if (auto kept = kavro_net::models::model_path(data_folder, wanted)) return kept;
    if (!download) {
        rx.send(Error{"The voice isolation model isn't on this computer yet."});
        return std::nullopt;
    }
    const auto got = kavro_net::models::download(
        data_folder, wanted, [&rx](std::uint64_t n) { rx.send(Downloaded{n}); }, stop, *download);
    if (got) return *got;
    const bool stopped = std::holds_alternative<kavro_net::models::Stopped>(got.error().why);
    // An empty sentence means stopped by the user. collect relies on this to show Stopped instead
    // of Failed.
    rx.send(Error{stopped ? std::string() : got.error().words()});
    return std::nullopt;
}

// Writes one separated sound as a stereo WAV at the separation rate. The side is taken by value so
// its samples can be moved and not copied, which matters for long sounds. Each failure, of the
// folder or of the file, gives the same sentence.
tl::expected<void, EditorError> write_side(const fs::path& path, speech::Stereo side) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return tl::make_unexpected(EditorError{std::string(SAVE_FAILED)});
    std::vector<std::vector<float>> channels;
    channels.push_back(std::move(side.first));
    channels.push_back(std::move(side.second));
    if (!kavro_os::atomic_write(path, kavro_media::sound_extract::wav16(channels, speech::RATE))) {
        return tl::make_unexpected(EditorError{std::string(SAVE_FAILED)});
    }
    return {};
}

// The progress line of a job at work: its label, a bar over the share done and Stop.
void progress_row(const ui::Ui& ui, const tokens::Ed& ed, std::atomic<bool>& stop, std::string_view label, float x,
                  float top, float w, double fraction) {
    widgets::text(ui, widgets::LEFT_CENTER, label, fonts::sf(510, 12), ed.text, x, top + 9, w - 70);
    const float right = x + w - 70;
    ui::fill_rect(ui, {x, top + 22, right, top + 26}, ed.track, 2);
    // std::clamp passes NaN through, so a fraction that isn't finite is turned into 0 first. A
    // share of 1.2 is drawn as a full bar.
    const float share = static_cast<float>(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0));
    if (share > 0) ui::fill_rect(ui, {x, top + 22, x + (right - x) * share, top + 26}, ed.accent, 2);
    if (view::btn(ui, ed, {x + w - 62, top + 2, x + w, top + 28}, "Stop", std::nullopt, "ed-isolate-stop").clicked) {
        // This only raises the flag. The row stays until the worker notices it, sends its last
        // message and collect takes that in.
        stop.store(true);
    }
    // Progress arrives from another thread and brings no input event, so the row asks for the next
    // frame itself; the bar could otherwise stand still while the mouse does.
    ui.gui().window().repaint_after(std::chrono::milliseconds(150));
}

// A selected or plain button of the keep / remove pair.
bool choice(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label, bool selected) {
    const std::string name = fmt::format("ed-isolate-{}", label);
    if (selected) return view::btn_primary_named(ui, ed, rect, label, label, std::nullopt, name).clicked;
    return view::btn(ui, ed, rect, label, std::nullopt, name).clicked;
}

}  // namespace

// A clip is either music, found by its id, or a picture target. The result is empty when the
// lookup has no sound to isolate, and callers must check for that.
std::optional<IsolateSource> source_of(const Session& state, const Clip& clip) {
    if (const auto* music = std::get_if<MusicClip>(&clip)) return sound_panels::music_isolate_source(state, music->id);
    return sound_panels::isolate_source(state, std::get<details::Target>(clip));
}

// Stores the choice and, if it changed to something other than None, sees to it that the files get
// made. Choosing None leaves a running job alone. A Failed step is also left as it is, so after a
// failure only "Try again" starts the job anew. Returns whether the setting changed.
bool set_isolate(Session& state, const Parts& parts, const Clip& clip, Isolate mode) {
    const bool changed = std::holds_alternative<MusicClip>(clip)
                             ? sound_panels::set_music_isolate(state, std::get<MusicClip>(clip).id, mode)
                             : sound_panels::set_clip_isolate(state, std::get<details::Target>(clip), mode);
    if (changed && mode != Isolate::None) {
        // A new choice is the user acting again: a stopped job may start.
        if (std::holds_alternative<Stopped>(parts.ui.step)) parts.ui.step = Idle{};
        ensure(state, parts, clip);
    }
    return changed;
}

// Both files must exist, the voice (true) and the background (false). They are written one after
// the other, so a job that broke off between them counts as not made and is run again.
bool made(const fs::path& project_folder, const IsolateSource& source) {
    std::error_code ec;
    return fs::is_regular_file(kavro_export::sound::isolated_path(project_folder, source.path, source.track, true),
                               ec) &&
           fs::is_regular_file(kavro_export::sound::isolated_path(project_folder, source.path, source.track, false),
                               ec);
}

// May be called on every frame: it returns at once when there is no sound, the files exist, a step
// in `busy` holds or there is no data folder. Otherwise it starts the job, or asks for the
// download if the model is missing.
void ensure(const Session& state, const Parts& parts, const Clip& clip) {
    const auto source = source_of(state, clip);
    auto& iu = parts.ui;
    if (!source || made(state.doc.folder, *source) || busy(iu.step) || parts.data_folder.empty()) return;
    if (!model_file(parts.data_folder, iu)) {
        // The question is tied to this source, since the section shows it only where `about`
        // holds. When another clip without files is shown, ensure runs for that one and the
        // question moves there.
        iu.job = key_of(*source);
        iu.step = AskDownload{};
        return;
    }
    start(state, parts, *source);
}

std::optional<fs::path> model_file(const fs::path& data_folder, const IsolateUi& iu) {
    return kavro_net::models::model_path(data_folder, model_of(iu));
}

// Replaces whatever job was followed before and starts a worker for this source. The worker gets
// copies of all it needs and reports through the channel alone, so it never touches the session or
// the IsolateUi from its own thread. It does not look at `busy` or `made`; that is up to the
// caller.
void start(const Session& state, const Parts& parts, const IsolateSource& source, bool may_download) {
    if (parts.data_folder.empty()) return;
    auto& iu = parts.ui;
    if (iu.rx) iu.rx->stop();  // the job before is no longer heard; it runs to its end
    iu.rx.reset();
    iu.job = key_of(source);
    // Looked up before the worker starts, because it also decides which step is shown first,
    // Downloading or Isolating.
    const bool missing = !model_file(parts.data_folder, iu);
    if (missing && !may_download) {
        iu.step = AskDownload{};
        return;
    }
    auto rx = std::make_shared<kavro_core::work::Channel<Msg>>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    try {
        std::optional<kavro_net::models::DownloadOptions> download;
        if (may_download) download = kavro_net::models::app_options();
        // Captured by value, because the worker goes on after this call has returned. `model_of`
        // gives a reference, and the capture makes a copy of it.
        iu.workers.emplace_back([rx, stop, data = parts.data_folder, wanted = model_of(iu),
                                 download = std::move(download), project = state.doc.folder,
                                 source](const std::stop_token& closing) {
            // Closing the editor stops the job as Stop does.
            const std::stop_callback on_close(closing, [stop] { stop->store(true); });
            // On failure the sentence has already been sent, so the worker just ends.
            const auto model = fetched_model(data, wanted, download, stop, *rx);
            if (!model) return;
            // Moves the section from Downloading to Isolating before the separation reports its
            // first share.
            rx->send(Progress{0});
            const auto done = isolate_files(*model, project, source, *stop, [&rx](double f) { rx->send(Progress{f}); });
            // Exactly one closing message is sent, Finished or Error; collect keeps the job open
            // until it sees one.
            rx->send(done ? Msg{Finished{}} : Msg{Error{done.error().message}});
        });
    } catch (const std::system_error&) {
        iu.step = Failed{"The voice couldn't be isolated: no worker could be started."};
        return;
    }
    // Set only once the worker runs. If starting it threw, there is no channel that collect would
    // wait on forever.
    iu.rx = std::move(rx);
    iu.stop = std::move(stop);
    iu.step = missing ? Step{Downloading{0}} : Step{Isolating{0}};
}

// Brings the worker's messages into the step the section draws, and closes the job on its last
// one. This is where a worker's result reaches the session and the mix.
void collect(Session& state, IsolateUi& iu, sound::Sound& mix) {
    // Jobs replaced by a newer one are cleared here too, once they have run out; they have no
    // channel left to report through.
    std::erase_if(iu.workers, [](const kavro_core::work::Job& job) { return !job.running(); });
    if (!iu.rx) return;
    std::optional<std::string> error;
    bool finished = false;
    // Several messages may have gathered since the last call. Each progress message overwrites the
    // step, so only the newest is shown, while an error or the end is remembered until the queue
    // is empty.
    for (Msg& m : iu.rx->drain()) {
        if (const auto* d = std::get_if<Downloaded>(&m)) {
            iu.step = Downloading{d->bytes};
        } else if (const auto* p = std::get_if<Progress>(&m)) {
            iu.step = Isolating{p->fraction};
        } else if (auto* e = std::get_if<Error>(&m)) {
            error = std::move(e->sentence);
        } else {
            finished = true;
        }
    }
    if (!error && !finished) return;
    iu.rx.reset();
    // With the key gone `about` is false, which is why the Failed and Stopped rows are drawn
    // without asking for it.
    iu.job.reset();
    if (error) {
        iu.step = error->empty() ? Step{Stopped{}} : Step{Failed{std::move(*error)}};
        return;
    }
    iu.step = Idle{};
    // The mix was built without the new files, so it is made again for the isolated sound to be
    // heard.
    mix.remix_from_files(state.doc, state.editing.muted);
    state.say("Voice isolated");
}

// Runs in the worker from start to end: decode, check the length, load the model, separate, write
// both files. An error with an empty message means it was stopped. The cheaper checks come first,
// so an unreadable or overlong sound fails before the model is loaded.
tl::expected<void, EditorError> isolate_files(const fs::path& model, const fs::path& project_folder,
                                              const IsolateSource& source, const std::atomic<bool>& stop,
                                              const std::function<void(double)>& progress) {
    if (!model_here(model)) {
        return tl::make_unexpected(EditorError{"The voice isolation model isn't on this computer yet."});
    }
    std::optional<std::size_t> track;
    if (source.track) track = static_cast<std::size_t>(*source.track);
    auto decoded = kavro_media::audio::decode_sound_track(source.path, std::nullopt, speech::RATE, track);
    // Three cases end in the same sentence: decoding failed, it gave no sound, or the sound has no
    // channels. The last one also guards channels[0] below.
    if (!decoded || !*decoded || (*decoded)->channels.empty()) {
        return tl::make_unexpected(EditorError{"This sound couldn't be read."});
    }
    auto& channels = (*decoded)->channels;
    const std::vector<float>& left = channels[0];
    const std::vector<float>& right = channels.size() > 1 ? channels[1] : channels[0];  // mono on both sides
    // Samples per channel divided by the rate give seconds. A sound of exactly LONGEST_SECONDS
    // still passes.
    if (static_cast<double>(left.size()) / speech::RATE > LONGEST_SECONDS) {
        return tl::make_unexpected(EditorError{fmt::format(
            "Isolate voice works on sounds up to {} minutes. Trim the clip into shorter parts and try again.",
            static_cast<int>(LONGEST_SECONDS / 60))});
    }
    // Decoding is not given the flag, so a Stop pressed during it takes effect here, before the
    // model is loaded.
    if (stop.load()) return tl::make_unexpected(EditorError{});
    auto isolator = speech::Isolator::load(model);
    if (!isolator)
        return tl::make_unexpected(EditorError{"The voice isolation model couldn't run: " + isolator.error().message});
    auto separated = isolator->isolate(left, right, progress, stop);
    if (!separated) {
        if (separated.error().kind == speech::IsolateError::Kind::Stopped) return tl::make_unexpected(EditorError{});
        return tl::make_unexpected(EditorError{"The voice couldn't be isolated: " + separated.error().text});
    }
    // `left` and `right` refer into these samples and must not be read from here on.
    decoded->reset();  // the source's samples go before the files are written
    namespace ks = kavro_export::sound;
    // If the voice can't be written the background isn't tried. If only the background fails,
    // `made` stays false and the next job writes both again.
    if (auto w =
            write_side(ks::isolated_path(project_folder, source.path, source.track, true), std::move(separated->voice));
        !w) {
        return w;
    }
    return write_side(ks::isolated_path(project_folder, source.path, source.track, false),
                      std::move(separated->background));
}

namespace {

// Under the choices: the job's progress, the download it asks for, its failure or stop with "Try again", or the job
// started when nothing is made yet; their height.
float isolate_job_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Parts& parts, const Clip& clip,
                       const IsolateSource& source, float x, float y, float w) {
    // `y` moves down with each row drawn, and the difference from `top` is the height returned.
    const float top = y;
    auto& iu = parts.ui;
    const bool here = about(iu, source);
    // Shared by failure and stop, which differ only in sentence and colour. "Try again" allows the
    // download too, so it also works when the model was what went wrong.
    const auto again = [&](std::string_view sentence, ui::Color colour) {
        y += widgets::paragraph(ui, sentence, fonts::sf(400, 11.5f), colour, x, y, w) + 6;
        if (view::btn(ui, ed, {x, y, x + 100, y + 28}, "Try again", std::nullopt, "ed-isolate-again").clicked) {
            iu.step = Idle{};
            start(state, parts, source, true);
        }
        y += 36;
    };
    // Progress belongs to the job's own source. For another clip the chain falls through to the
    // last branch, where ensure finds the step busy and does nothing, so no row is drawn.
    // `iu.stop` is tested because it is dereferenced for the Stop button.
    if (const auto* at = std::get_if<Isolating>(&iu.step); at && here && iu.stop) {
        progress_row(ui, ed, *iu.stop, fmt::format("Isolating voice\u2026 {}%", std::lround(at->fraction * 100)), x, y,
                     w, at->fraction);
        y += 36;
    } else if (const auto* fetching = std::get_if<Downloading>(&iu.step); fetching && here && iu.stop) {
        // The bar compares bytes with bytes, while the text counts whole millions: 45,900,000
        // bytes read as 45 MB.
        const double size = static_cast<double>(kavro_net::models::HTDEMUCS.size);
        progress_row(ui, ed, *iu.stop,
                     fmt::format("Downloading the model\u2026 {} of {} MB", fetching->bytes / 1'000'000, MODEL_MB), x,
                     y, w, static_cast<double>(fetching->bytes) / size);
        y += 36;
    } else if (std::holds_alternative<AskDownload>(iu.step) && here) {
        const std::string ask = fmt::format(
            "Isolate voice works on this computer with a one-time download of its AI model ({} MB). Nothing is sent "
            "anywhere.",
            MODEL_MB);
        y += widgets::paragraph(ui, ask, fonts::sf(400, 11.5f), ed.text_muted, x, y, w) + 6;
        const std::string label = fmt::format("Download ({} MB)", MODEL_MB);
        if (view::btn_primary_named(ui, ed, {x, y, x + 150, y + 28}, label, label, std::nullopt, "ed-isolate-download")
                .clicked) {
            iu.step = Idle{};
            start(state, parts, source, true);
        }
        y += 36;
        // After a click on Download above, the step has already moved on and this call returns
        // early.
        ensure(state, parts, clip);  // a file placed by hand since the last frame starts the job by itself
        // Keeps the check going about once a second while the user does nothing.
        ui.gui().window().repaint_after(std::chrono::seconds(1));
    } else if (const auto* failed = std::get_if<Failed>(&iu.step)) {
        again(failed->sentence, ed.red_text);
    } else if (std::holds_alternative<Stopped>(iu.step)) {
        again("Stopped. The clip plays its own sound until its voice is isolated.", ed.text_muted);
    } else if (!made(state.doc.folder, source)) {
        // Covers a clip whose setting is already on but whose files are absent. The first call
        // moves the step on, so later frames do not start a second job.
        ensure(state, parts, clip);
    }
    return y - top;
}

}  // namespace

// Returns the height used: 0 without a sound to isolate, 38 for the switch alone, and otherwise 70
// for switch and choices, the job rows and 4 of space. With a progress row that is 70 + 36 + 4 =
// 110.
float section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Parts& parts, const Clip& clip, float x,
              float y, float w) {
    const auto source = source_of(state, clip);
    if (!source) return 0;
    const inspector::Colours c = details::kit_colours(ed);
    const Isolate mode = sound_panels::isolate_mode(source->settings);
    const float top = y;
    // Switching on begins with keeping the voice. The frame ends here after a click, because
    // `mode` and `source` were read before the change.
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Isolate voice", mode != Isolate::None, TIP, false)) {
        (void)set_isolate(state, parts, clip, mode == Isolate::None ? Isolate::Voice : Isolate::None);
        return 38;
    }
    if (mode == Isolate::None) return 38;
    const float half = (w - 8) / 2;
    // A click on the choice already made is ignored, so it causes no edit.
    if (choice(ui, ed, {x, y + 36, x + half, y + 64}, "Keep vocal", mode == Isolate::Voice) && mode != Isolate::Voice) {
        (void)set_isolate(state, parts, clip, Isolate::Voice);
    }
    if (choice(ui, ed, {x + half + 8, y + 36, x + w, y + 64}, "Remove vocal", mode == Isolate::Background) &&
        mode != Isolate::Background) {
        (void)set_isolate(state, parts, clip, Isolate::Background);
    }
    y += 70;
    y += isolate_job_rows(ui, ed, state, parts, clip, *source, x, y, w);
    return y + 4 - top;
}

}  // namespace kavro_editor::editor::isolate
