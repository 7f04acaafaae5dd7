// The voiceover recorder's steps on the UI thread: the panel opened and closed, the count-in, the take recorded
// while the project plays, and the kept take placed on the music lanes.
#include <fmt/format.h>

#include <cmath>
#include <thread>

#include "kavro_core/edits/music.h"
#include "kavro_editor/editor/record.h"
#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view VOICE_FULL = "The Music track is full there (4 lanes). Move or delete a clip first.";
constexpr std::string_view VOICE_TOO_SHORT = "The recording was too short to keep.";

std::chrono::nanoseconds count_step(const record::RecordUi& r) {
    return r.quick ? std::chrono::nanoseconds(5ms) : std::chrono::nanoseconds(1s);
}

// Back to idle with nothing kept, the test hooks and the quick flag left as they are.
void reset_recorder(record::RecordUi& r) {
    record::RecordUi fresh;
    fresh.quick = r.quick;
    fresh.open = std::move(r.open);
    fresh.list = std::move(r.list);
    r = std::move(fresh);
}

}  // namespace

void EditorState::toggle_recorder() {
    auto& r = record_ui;
    if (!recorder_open) {
        recorder_open = true;
        r.devices = r.list ? r.list() : std::vector<std::string>{};
        r.default_device = r.default_source ? r.default_source() : std::nullopt;
        return;
    }
    if (r.phase == record::Phase::Recording && playing) stop();
    sound.hushed.store(false);
    reset_recorder(r);
    recorder_open = false;
}

void EditorState::start_recording() {
    auto& r = record_ui;
    if (r.phase != record::Phase::Idle || doc.project.kind == kavro_core::model::Kind::Lyric) return;
    if (!r.mic) {
        auto opened = r.open(record_prefs.mic);
        if (!opened) {
            say(opened.error().message);
            return;
        }
        r.mic.emplace(std::move(*opened));
    }
    r.phase = record::Phase::CountingIn;
    r.count = 3;
    r.due = std::chrono::steady_clock::now() + count_step(r);
}

std::optional<std::chrono::milliseconds> EditorState::tick_recorder() {
    auto& r = record_ui;
    std::optional<std::chrono::milliseconds> again;
    const auto now = std::chrono::steady_clock::now();
    switch (r.phase) {
        case record::Phase::CountingIn:
            if (now < r.due) {
                again = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(r.due - now), 50ms);
            } else if (r.count > 1) {
                --r.count;
                r.due += count_step(r);
                again = 0ms;
            } else {
                // The take begins on the frame the player shows, even when the project plays from 0 because
                // the playhead was at its end; playback starts at that frame's start too, so that the voice keeps
                // in step with the picture it was spoken over.
                r.start = std::round(playhead_frame_start() * 1000) / 1000;
                if (record_prefs.mute) sound.hushed.store(true);
                if (r.mic) r.mic->keep();
                if (!playing) play_from_shown_frame();
                r.phase = record::Phase::Recording;
                r.started_at = now;
                again = 0ms;
            }
            break;
        case record::Phase::Recording:
            // Playback paused by the user or run to its end ends the take. In an own-footage video, whose
            // timeline has no end of its own, a take goes on past the last clip (an empty project plays nothing
            // at all) until Stop.
            if (!playing) {
                if (!(playhead_at_end() && kavro_core::model::is_own(doc.project))) stop_recording();
            }
            again = 33ms;
            break;
        case record::Phase::Keeping:
            again = 50ms;
            break;
        case record::Phase::Idle:
            break;
    }
    if (r.take_result) {
        std::optional<record::Kept> kept;
        {
            std::lock_guard lock(r.take_result->lock);
            kept = std::move(r.take_result->kept);
        }
        if (kept) {
            r.take_result.reset();
            r.phase = record::Phase::Idle;
            if (const auto* sentence = std::get_if<std::string>(&*kept)) {
                say(*sentence);
            } else {
                const auto& [track, at] = std::get<0>(*kept);
                place_take(track, at);
            }
        }
    }
    return again;
}

void EditorState::stop_recording() {
    auto& r = record_ui;
    if (r.phase != record::Phase::Recording) return;
    if (playing) stop();
    sound.hushed.store(false);
    if (!r.mic) {
        r.phase = record::Phase::Idle;
        return;
    }
    auto mic = std::make_shared<record::Mic>(std::move(*r.mic));
    r.mic.reset();
    const double length = mic->kept();
    if (length < 0.5) {
        r.phase = record::Phase::Idle;
        say(VOICE_TOO_SHORT);
        return;
    }
    r.phase = record::Phase::Keeping;
    std::vector<std::string> titles;
    for (const auto& clip : doc.music) titles.push_back(clip.track.title);
    record::Take take;
    take.echo = record_prefs.echo;
    take.enhance = record_prefs.enhance;
    take.project = doc.folder;
    take.number = record::next_voiceover_number(titles);
    take.start = r.start;
    auto slot = std::make_shared<record::KeptSlot>();
    r.take_result = slot;
    auto work = [slot, mic, length, take = std::move(take)]() mutable {
        // The take lasts as long as it was recorded, from its start to the stop: on a busy machine the sound
        // server hands over less than that, and the take holds silence where it gave nothing.
        take.samples = mic->recorder.stop_mono(kavro_capture::sound::Span{0.0, length});
        take.rate = mic->rate;
        record::Kept kept = std::string(VOICE_TOO_SHORT);
        if (take.samples.size() >= take.rate / 2) kept = record::keep_take(std::move(take));
        std::lock_guard lock(slot->lock);
        slot->kept = std::move(kept);
    };
    if (r.quick) {
        work();
    } else {
        std::thread(std::move(work)).detach();
    }
}

bool EditorState::place_take(const kavro_core::music::MusicTrack& track, double at) {
    namespace music = kavro_core::edits::music;
    if (doc.project.kind == kavro_core::model::Kind::Lyric) return false;
    const std::string id = music::new_music_id();
    const double end = std::min(at + track.duration, rules().latest_end());
    auto placed = music::add_clip(doc.music, track, std::nullopt, music::AddKind::SoundEffect, id, at, end);
    if (!placed) {
        say(VOICE_FULL);
        return false;
    }
    placed->edit_if([&](const kavro_core::music::MusicClip& c) { return c.id == id; },
                    [](kavro_core::music::MusicClip& c) {
                        c.volume_db = 0;
                        c.sfx = false;
                    });
    const bool done = edit({.label = fmt::format("Record {}", track.title)}, [list = std::move(*placed)](Snapshot s) {
        s.music = list;
        return s;
    });
    if (done) editing.pick = Pick::of_music(id);
    return done;
}

}  // namespace kavro_editor::editor
