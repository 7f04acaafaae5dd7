// The screen recorder's flow on the UI thread: the panel opened with the sources listed, the checks before the
// countdown, the capture started when it ends, the running recording watched every frame, and its files
// finished on a worker and placed into the project.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "kavro_core/frames.h"
#include "kavro_core/recording/zoom.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"
#include "kavro_media/import.h"
#include "kavro_render/screen.h"

namespace kavro_editor::editor {
namespace {

using namespace std::chrono_literals;
using record_screen::Phase;
using Clock = std::chrono::steady_clock;

/// A recording under this much free space is stopped and kept.
constexpr std::string_view LOG_TARGET = "kavro_editor::editor::record_screen";
constexpr std::uint64_t LOW_STORAGE_BYTES = 500'000'000;
/// How long before the capture starts the countdown's disc is gone from the screen: a few frames of the window
/// and the time the window system takes to show them.
constexpr auto DISC_GONE_BEFORE = 150ms;

std::string x_display() {
    const char* d = std::getenv("DISPLAY");
    return d == nullptr ? std::string() : std::string(d);
}

std::filesystem::path media_folder(const std::filesystem::path& project) { return project / "media"; }

// One more than the highest N of the music clips titled "Voiceover N", else 1.
unsigned next_voiceover(const kavro_core::lists::List<kavro_core::music::MusicClip>& music) {
    unsigned highest = 0;
    for (const auto& clip : music) {
        const std::string_view title = clip.track.title;
        constexpr std::string_view HEAD = "Voiceover ";
        if (!title.starts_with(HEAD) || title.size() == HEAD.size() || title.size() > HEAD.size() + 9) continue;
        unsigned n = 0;
        const auto digits = title.substr(HEAD.size());
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            for (const char c : digits) n = n * 10 + unsigned(c - '0');
            highest = std::max(highest, n);
        }
    }
    return highest + 1;
}

// The microphone chosen in the panel (shared with the voiceover recorder), or the sound server's default when
// none is chosen or the one chosen is gone since. Its samples are placed on a clock that has not started (none
// is kept) until the recording's own is given it.
tl::expected<kavro_capture::sound::Recorder, kavro_capture::CaptureError> open_microphone(EditorState& state) {
    auto& s = state.screen_ui;
    kavro_capture::sound::Spec sound;
    const auto& chosen = state.record_prefs.mic;
    if (chosen && !chosen->empty()) sound.source = *chosen;
    const auto waiting = std::make_shared<kavro_capture::clock::SharedClock>();
    auto opened = s.sound_devices.open(sound, waiting);
    if (!opened && !sound.source.empty()) {
        sound.source.clear();
        opened = s.sound_devices.open(sound, waiting);
    }
    return opened;
}

}  // namespace

namespace record_screen {

std::string dropped_sentence(std::uint64_t frames, std::uint64_t dropped) {
    return fmt::format(
        "{} of {} frames came too late and repeat the picture before them, so the recording may stutter there; "
        "closing busy programs or recording at a lower frame rate helps.",
        dropped, frames);
}

std::string recording_name() {
    static std::atomic<std::uint64_t> counter{0};
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const std::uint64_t wall = ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
    const std::uint64_t mixed = (wall ^ (counter.fetch_add(1) * 11400714819323198485ull)) * 13787848793156543929ull;
    return fmt::format("local-rec-{:012x}", mixed >> 16);
}

kavro_core::recording::BubblePlace bubble_over(const BubblePrefs& bubble, const kavro_capture::Source& source) {
    const double fx = source.x;
    const double fy = source.y;
    const double fw = std::max(source.frame_width, 1.0);
    const double fh = std::max(source.frame_height, 1.0);
    const double side = std::clamp<double>(bubble.size, 100, 480);
    double x = fx + 40;
    double y = fy + std::max(fh - side - 90, 40.0);
    if (bubble.pos) {
        const double cx = bubble.pos->first + side / 2;
        const double cy = bubble.pos->second + side / 2;
        if (cx >= fx && cx <= fx + fw && cy >= fy && cy <= fy + fh) {
            x = bubble.pos->first;
            y = bubble.pos->second;
        }
    }
    return {(x + side / 2 - fx) / fw, (y + side / 2 - fy) / fh, std::min(side / fw, 0.5)};
}

ScreenPrefs prefs_of(const ScreenUi& ui) {
    ScreenPrefs p;
    p.fps = ui.fps;
    p.mic = ui.mic;
    p.system_sound = ui.system_sound;
    p.camera = ui.camera;
    p.auto_zoom = ui.auto_zoom;
    p.bubble = ui.bubble;
    p.draw_pointer = ui.draw_pointer;
    p.keys = ui.keys;
    return p;
}

void take_prefs(ScreenUi& ui, const ScreenPrefs& p) {
    ui.fps = p.fps;
    ui.mic = p.mic;
    ui.system_sound = p.system_sound;
    ui.camera = p.camera;
    ui.auto_zoom = p.auto_zoom;
    ui.bubble = p.bubble;
    ui.draw_pointer = p.draw_pointer;
    ui.keys = p.keys;
}

}  // namespace record_screen

void EditorState::open_screen_recorder() {
    if (screen_ui.phase != Phase::Idle) return;
    if (screen_ui.open) {
        screen_ui.open = false;
        return;
    }
    screen_ui.open = true;
    // A Wayland session without the desktop's portal records only what XWayland shows: said once per opening.
    if (const auto how = kavro_capture::screen::path_now(); how.note && how.possible) say(*how.note);
    screen_ui.mic_names = screen_ui.sound_devices.list();
    screen_ui.mic_default =
        screen_ui.sound_devices.default_source ? screen_ui.sound_devices.default_source() : std::nullopt;
    // Without the screen the card says why first.
    record_screen::refresh_access(screen_ui);
    if (screen_ui.access[0] != kavro_capture::Access::Allowed) screen_ui.show_permissions = true;
    refresh_sources();
}

void EditorState::refresh_sources() {
    auto& s = screen_ui;
    s.error.reset();
    s.cameras = s.devices.list();
    auto listed = kavro_capture::screen::list_sources(x_display());
    if (!listed) {
        s.error = listed.error();
        return;
    }
    const auto has = [&](const record_screen::SourceKey& k) {
        return std::any_of(listed->begin(), listed->end(),
                           [&](const kavro_capture::Source& x) { return x.kind == k.kind && x.id == k.id; });
    };
    if (!s.picked_source || !has(*s.picked_source)) {
        s.picked_source.reset();
        for (const auto& x : *listed) {
            if (x.kind == kavro_capture::Source::Kind::Screen) {
                s.picked_source = record_screen::SourceKey{x.kind, x.id};
                break;
            }
        }
    }
    s.sources = std::move(*listed);
}

void EditorState::start_screen_recording() {
    auto& s = screen_ui;
    if (s.phase != Phase::Idle || doc.project.kind == kavro_core::model::Kind::Lyric) return;
    if (!s.picked_source) {
        say("Pick a screen or a window to record");
        return;
    }
    // What a start refused last is no reason for this one; a refusal for an access stays in the panel, beside the
    // card that shows every access, until the next start or "Try again".
    s.error.reset();
    record_screen::refresh_access(s);
    if (auto refused = record_screen::start_refused(s)) {
        s.error = std::move(refused);
        s.show_permissions = true;
        return;
    }
    // Every access this start needs is there: the card a refused start opened has nothing left to ask.
    s.show_permissions = false;
    std::error_code ec;
    std::filesystem::create_directories(media_folder(doc.folder), ec);
    if (const auto free = kavro_capture::free_bytes(media_folder(doc.folder));
        free && *free < kavro_capture::MIN_START_BYTES) {
        s.error = kavro_capture::CaptureError::no_storage();
        return;
    }
    // The microphone opens now, before the countdown: its stream has settled and its level moves by the time the
    // capture starts, when it is handed the recording's clock. A microphone that can't be opened is said as the
    // voiceover recorder says it, and nothing starts.
    s.sounds.clear();
    if (s.mic) {
        auto opened = open_microphone(*this);
        if (!opened) {
            say(std::string(record::NO_MICROPHONE));
            return;
        }
        s.sounds.emplace_back(true, std::move(*opened));
    }
    s.place_at = std::round(playhead_frame_start() * 1000) / 1000;
    s.countdown = 3;
    s.deadline = Clock::now() + (s.quick_countdown ? std::chrono::nanoseconds(5ms) : std::chrono::nanoseconds(1s));
    s.phase = Phase::CountingDown;
}

namespace {

bool listed_camera(const record_screen::ScreenUi& s, const std::string& id) {
    return std::any_of(s.cameras.begin(), s.cameras.end(), [&](const kavro_capture::Camera& c) { return c.id == id; });
}

// Keeps the live camera in step with the chosen one: open while the panel is open or a recording is under way,
// never switched or stopped during a recording.
void sync_camera(EditorState& state) {
    auto& s = state.screen_ui;
    const bool busy = s.phase == Phase::CountingDown || s.phase == Phase::Recording;
    std::optional<std::string> wanted;
    if (s.camera && listed_camera(s, *s.camera) && (busy || s.open)) wanted = s.camera;
    if (wanted == s.camera_id) return;
    if (s.camera_run && busy) return;
    if (s.camera_run) s.camera_run->close();
    s.camera_run.reset();
    s.camera_id = wanted;
    if (!wanted) return;
    auto opened = s.devices.open(*wanted);
    if (!opened) {
        s.error = opened.error();
        return;
    }
    s.camera_run = std::move(*opened);
}

// The capture starts when the countdown ends; a start that fails reopens the panel with its sentence.
void begin_capture(EditorState& state) {
    auto& s = state.screen_ui;
    if (!s.picked_source) {
        s.sounds.clear();
        s.phase = Phase::Idle;
        return;
    }
    kavro_capture::screen::Spec spec;
    spec.folder = media_folder(state.doc.folder);
    spec.name = record_screen::recording_name();
    spec.display = x_display();
    spec.fps = s.fps;
    spec.draw_pointer = s.draw_pointer;
    spec.kind = s.picked_source->kind;
    spec.id = s.picked_source->id;
    spec.pointer = true;
    spec.auto_zoom = s.auto_zoom;
    spec.keys = s.keys;
    const std::string name = spec.name;
    const std::string facts =
        fmt::format("{} at {} fps, auto zoom {}, keys {}, camera {}", name, spec.fps, spec.auto_zoom ? "on" : "off",
                    spec.keys ? "on" : "off", s.camera_run ? "on" : "off");
    auto started = kavro_capture::screen::start(std::move(spec), s.camera_run);
    if (!started) {
        applog::record(applog::Level::Warn, LOG_TARGET,
                       fmt::format("screen recording could not start: {}", started.error().text()));
        s.sounds.clear();  // the microphone opened at the start is closed again
        s.phase = Phase::Idle;
        s.open = true;
        s.error = started.error();
        return;
    }
    applog::record(applog::Level::Info, LOG_TARGET, "screen recording started: " + facts);
    // Sound is placed on the recording's clock, so pausing the recording pauses it too: the microphone, open
    // since the start, is given it and lets go of what it heard during the countdown; the computer's sound opens
    // now. A computer's sound that can't be opened is said and the picture is recorded without it.
    for (auto& [microphone, recorder] : s.sounds) recorder.use_clock(started->clock());
    if (s.system_sound) {
        kavro_capture::sound::Spec sound;
        sound.source = std::string(kavro_capture::sound::SYSTEM_SOUND);
        if (auto opened = s.sound_devices.open(sound, started->clock())) {
            s.sounds.emplace_back(false, std::move(*opened));
        } else {
            state.say(opened.error().text());
        }
    }
    s.recording.emplace(std::move(*started));
    s.stop_key = kavro_capture::screen::StopKey::take(x_display());
    s.recording_name = name;
    s.phase = Phase::Recording;
    s.last_storage_check.reset();
    s.open = false;
}

// Why the running recording stops now: none to go on, an empty sentence to stop silently.
std::optional<std::string> stop_reason(EditorState& state) {
    auto& s = state.screen_ui;
    std::optional<std::string> reason;
    if (!s.recording) return reason;
    if (auto e = s.recording->error()) reason = std::move(*e);
    const auto now = Clock::now();
    if (!s.last_storage_check || now - *s.last_storage_check > 5s) {
        s.last_storage_check = now;
        if (const auto free = kavro_capture::free_bytes(state.doc.folder); free && *free < LOW_STORAGE_BYTES) {
            reason = "Storage ran low \u2014 the recording stopped and was kept";
        }
    }
    if (s.stop_after && s.recording->elapsed() >= *s.stop_after) {
        s.stop_after.reset();
        reason = std::string();
    }
    if (s.stop_key && s.stop_key->pressed()) reason = std::string();
    return reason;
}

}  // namespace

std::optional<std::chrono::milliseconds> EditorState::tick_screen() {
    auto& s = screen_ui;
    sync_camera(*this);
    std::optional<std::chrono::milliseconds> again;
    const auto now = Clock::now();
    const auto step = s.quick_countdown ? std::chrono::nanoseconds(5ms) : std::chrono::nanoseconds(1s);
    switch (s.phase) {
        case Phase::CountingDown:
            // The last step's disc leaves the screen a moment before the capture starts, and at least one frame
            // is drawn without it: the grab sees the screen as the window system shows it, and a disc still
            // there would be the recording's first picture.
            if (s.countdown == 1 && now >= s.deadline - (s.quick_countdown ? 0ms : DISC_GONE_BEFORE)) {
                s.countdown = 0;
                again = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(s.deadline - now, 0ns));
            } else if (now < s.deadline) {
                again = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(s.deadline - now), 50ms);
            } else if (s.countdown > 1) {
                --s.countdown;
                s.deadline += step;
                again = 0ms;
            } else {
                begin_capture(*this);
                again = 0ms;
            }
            break;
        case Phase::Recording:
            if (auto reason = stop_reason(*this)) {
                if (!reason->empty()) say(*reason);
                stop_screen_recording();
            }
            again = 250ms;
            break;
        case Phase::Finishing:
            again = 100ms;
            break;
        case Phase::Idle:
            break;
    }
    if (s.finish) {
        if (auto done = s.finish->take()) {
            s.finish.reset();
            s.phase = Phase::Idle;
            if (const auto* sentence = std::get_if<std::string>(&*done)) {
                applog::record(applog::Level::Warn, LOG_TARGET, "screen recording failed: " + *sentence);
                say(*sentence);
            } else {
                place_recording(std::get<record_screen::Made>(*done));
            }
        }
    }
    return again;
}

void EditorState::stop_screen_recording() {
    auto& s = screen_ui;
    if (s.phase != Phase::Recording) return;
    s.stop_key.reset();
    if (!s.recording) {
        s.phase = Phase::Idle;
        return;
    }
    auto recording = std::make_shared<kavro_capture::screen::Recording>(std::move(*s.recording));
    auto sounds = std::make_shared<std::vector<std::pair<bool, kavro_capture::sound::Recorder>>>(std::move(s.sounds));
    s.recording.reset();
    s.sounds.clear();
    s.landed.reset();
    s.phase = Phase::Finishing;
    std::optional<kavro_core::recording::BubblePlace> bubble;
    if (s.camera_run && s.picked_source) {
        for (const auto& source : s.sources) {
            if (source.kind == s.picked_source->kind && source.id == s.picked_source->id) {
                bubble = record_screen::bubble_over(s.bubble, source);
            }
        }
    }
    s.finish.emplace(
        [recording, sounds, bubble, title = s.recording_name,
         folder = media_folder(doc.folder)](const clip_job::Work&) -> record_screen::Finished {
            // The picture stops first; the sounds go on until then and are cut to exactly its span, so that
            // sound and picture start and end together.
            auto done = recording->stop();
            if (!done) return done.error().text();
            const kavro_capture::sound::Span span{done->first_frame, done->first_frame + done->length};
            std::vector<std::pair<bool, kavro_capture::sound::Take>> takes;
            for (auto& [microphone, recorder] : *sounds) {
                // Named as every sound file of the project is, so that the project keeps it when opened again.
                const auto file = folder / recorded_sound_file();
                // A sound that can't be saved leaves the picture as it is.
                if (auto take = recorder.stop(file, span)) takes.emplace_back(microphone, std::move(*take));
            }
            record_screen::Made made;
            made.video = done->video;
            made.pointer = done->pointer;
            made.title = title;
            made.frames = done->frames;
            made.dropped = done->dropped;
            made.width = done->width;
            made.height = done->height;
            made.camera = done->camera;
            if (done->camera) made.bubble = bubble;
            for (const auto& [microphone, take] : takes) {
                made.sounds.push_back({take.file, take.start - done->first_frame, take.duration, microphone});
            }
            return made;
        },
        nullptr);
}

namespace {

void log_recording(const record_screen::Made& made) {
    std::error_code size_error;
    const auto bytes = std::filesystem::file_size(made.video, size_error);
    applog::record(applog::Level::Info, LOG_TARGET,
                   fmt::format("screen recording finished: {}, {}×{}, {} frames, {} bytes, {} sound take(s){}",
                               made.video.filename().string(), made.width, made.height, made.frames,
                               size_error ? 0 : bytes, made.sounds.size(), made.camera ? ", with camera" : ""));
}

// The microphone's takes become voiceovers, the computer's sound a music clip; an empty take is left out.
std::vector<RecordedSound> recorded_sounds(const record_screen::Made& made,
                                           const kavro_core::lists::List<kavro_core::music::MusicClip>& music) {
    std::vector<RecordedSound> sounds;
    for (const auto& sound : made.sounds) {
        RecordedSound r;
        r.track.source = "file";
        r.track.url = (std::filesystem::path("media") / sound.file.filename()).generic_string();
        r.track.title = sound.microphone ? fmt::format("Voiceover {}", next_voiceover(music)) : "Computer sound";
        r.track.duration = sound.duration;
        r.offset = sound.offset;
        if (sound.duration > 0) sounds.push_back(std::move(r));
    }
    return sounds;
}

// The camera's file, in the bubble's look when it was shown. A camera file that can't be read leaves the screen and
// its sounds to be placed.
std::optional<RecordedCamera> recorded_camera(EditorState& state, const record_screen::Made& made) {
    if (!made.camera) return std::nullopt;
    const auto file = std::filesystem::path("media") / made.camera->first.filename();
    auto cam = kavro_media::import::visual_in_project(state.doc.folder, file, "Camera");
    if (!cam) {
        state.say(cam.error().text);
        return std::nullopt;
    }
    std::optional<RecordedCamera> camera;
    camera.emplace();
    camera->visual = std::move(cam->first);
    camera->offset = made.camera->second;
    if (made.bubble && made.height > 0) {
        const auto frame = kavro_core::frames::ratio(state.doc.frame());
        const double w = kavro_core::json::num_of(camera->visual.extra, "width").value_or(16);
        const double h = kavro_core::json::num_of(camera->visual.extra, "height").value_or(9);
        camera->look = kavro_core::recording::camera_look(
            *made.bubble, state.screen_ui.bubble.shape, state.screen_ui.bubble.mirror, double(made.width) / made.height,
            double(frame.width) / std::max<double>(frame.height, 1), w, h);
    }
    return camera;
}

// The screen clip's look comes from its pointer track: its zooms planned from the clicks when auto zoom was on, the
// pointer drawn when the capture left it out, keys shown when keys were recorded.
std::optional<kavro_core::json::Object> screen_look_of(const EditorState& state, const std::filesystem::path& relative,
                                                       const kavro_core::model::Visual& visual) {
    const auto track = kavro_render::screen::track_for(state.doc.folder / relative);
    if (!track) return std::nullopt;
    double length = kavro_core::json::num_of(visual.extra, "durationSeconds").value_or(0);
    if (!(length > 0)) length = track->samples.empty() ? 0 : track->samples.back().time;
    namespace rec = kavro_core::recording;
    auto zooms = track->auto_zoom ? rec::zoom::plan_zooms(*track, {}, length) : std::vector<rec::zoom::Zoom>{};
    if (track->auto_zoom) {
        const auto counts = rec::zoom::clicks_zoomed(*track, zooms);
        applog::record(applog::Level::Debug, LOG_TARGET,
                       fmt::format("automatic zooms: {} from {} clicks, {} clicks without a zoom", zooms.size(),
                                   counts.clicks, counts.unzoomed));
    }
    return rec::screen::look_json(
        rec::screen::new_look(std::move(zooms), track->cursor_hidden,
                              track->keys.empty() ? rec::screen::KeysMode::Off : rec::screen::KeysMode::Shortcuts,
                              kavro_core::model::is_own(state.doc.project)));
}

}  // namespace

void EditorState::place_recording(const record_screen::Made& made) {
    log_recording(made);
    if (made.dropped > 0) {
        applog::record(applog::Level::Info, LOG_TARGET,
                       fmt::format("screen recording: {} frames, {} dropped", made.frames, made.dropped));
        say(record_screen::dropped_sentence(made.frames, made.dropped));
    }
    const auto relative = std::filesystem::path("media") / made.video.filename();
    auto visual = kavro_media::import::visual_in_project(doc.folder, relative, "Screen recording");
    if (!visual) {
        say(visual.error().text);
        return;
    }
    std::vector<RecordedSound> sounds = recorded_sounds(made, doc.music);
    std::optional<RecordedCamera> camera = recorded_camera(*this, made);
    std::optional<kavro_core::json::Object> look = screen_look_of(*this, relative, visual->first);
    screen_ui.landed =
        place_screen_recording(std::move(visual->first), made.title, screen_ui.place_at, edit_settings.photo_seconds,
                               std::move(sounds), std::move(camera), std::move(look));
}

}  // namespace kavro_editor::editor
