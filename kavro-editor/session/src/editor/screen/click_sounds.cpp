// A screen recording's click sounds: a click's wave, the sound of a recording's clicks, and the toggle that adds
// it under the recording or takes it away.
#include "kavro_editor/editor/screen_look.h"

#include "kavro_core/edits/music.h"
#include "kavro_core/fsx.h"
#include "kavro_core/names.h"
#include "kavro_media/own_music.h"
#include "kavro_media/sound_extract.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "editor/screen/look_clip.h"

namespace kavro_editor::editor::screen_look {

namespace model = kavro_core::model;
using detail::with_clip;

namespace {

// Length of one click in samples. click_buffer also adds it past the clip's own length, so a click
// that starts right at the end still has room for its whole wave.
constexpr std::size_t CLICK_SAMPLES = 992;

// The clip's span on the timeline.
std::optional<std::pair<double, double>> span_of(const SessionClips& session, const details::Target& target) {
    // with_clip runs the callback only when it finds the clip, so the span stays empty for a
    // target that no longer exists.
    std::optional<std::pair<double, double>> out;
    with_clip(session, target, [&](const model::Shown& clip, const model::Visual&) {
        out = std::pair{clip.start(), clip.end()};
    });
    return out;
}

// A clip without the mark yields an empty optional, which equals no name, so ordinary music is
// never taken for click sounds.
bool clicks_of(const kavro_core::music::MusicClip& c, std::string_view name) {
    return kavro_core::json::str_of(c.extra, "clickOf") == name;
}

// Writes the sound as a WAV into the temporary folder, brings it into the project's own music and reads it back
// as a track; the temporary file goes either way.
std::optional<kavro_core::music::MusicTrack> imported_clicks(const SessionClips& session,
                                                             const std::vector<float>& sound) {
    std::error_code ec;
    // The error code is looked at only after the path is put together, but before anything is
    // written to it.
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path(ec) / ("kavro-clicks-" + kavro_core::names::short_id() + ".wav");
    if (ec) return std::nullopt;
    std::optional<kavro_core::music::MusicTrack> track;
    // A failed write or import leaves the track empty, and the caller takes that as the sign that
    // no sound could be made.
    if (kavro_core::fsx::atomic_write(temp, kavro_media::sound_extract::wav16({sound}, CLICK_RATE))) {
        if (auto imported = kavro_media::own_music::import_music_to(session.doc.folder, temp, "wav"))
            track = kavro_core::music::track_of(kavro_core::json::Value(std::move(imported->first)));
    }
    std::filesystem::remove(temp, ec);
    return track;
}

}  // namespace

// The wave is built once, on the first call, and the reference stays good afterwards. The noise
// starts from a fixed state, so each run gives the same samples.
const std::vector<float>& click_wave() {
    static const std::vector<float> wave = [] {
        std::vector<float> out(CLICK_SAMPLES);
        std::uint32_t state = 2654435769u;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = static_cast<double>(i) / CLICK_RATE;
            state = state * 1664525u + 1013904223u;
            // The 32-bit state wraps on overflow. Its top 24 bits, divided by 2^24, give 0 up to
            // just under 1, stretched here to -1 up to just under 1; a shifted state of 8388608
            // gives 0.
            const double n = 2 * (static_cast<double>(state >> 8) / 16777216.0) - 1;
            // Noise, a 3200 Hz tone and a 900 Hz tone fade at their own pace: after 5 ms the
            // higher tone is down to about 37 percent. Both sines are 0 at the first sample, so
            // the wave opens with noise alone.
            const double v = 0.35 * n * std::exp(-s / 0.003) +
                             0.45 * std::sin(2 * std::numbers::pi * 3200 * s) * std::exp(-s / 0.005) +
                             0.25 * std::sin(2 * std::numbers::pi * 900 * s) * std::exp(-s / 0.012);
            out[i] = static_cast<float>(v);
        }
        return out;
    }();
    return wave;
}

std::vector<float> click_buffer(std::span<const double> times, double length) {
    // The length is held to 0 to 36000 seconds, ten hours, which bounds the memory asked for. A
    // negative length still leaves room for one wave.
    const double samples = std::ceil(std::clamp(length, 0.0, 36000.0) * CLICK_RATE);
    std::vector<float> out(static_cast<std::size_t>(samples) + CLICK_SAMPLES, 0.0f);
    const auto& wave = click_wave();
    for (const double t : times) {
        // Written this way round, the test drops NaN as well as negative times, neither of which
        // could be cast to an unsigned index below.
        if (!(t >= 0)) continue;
        const auto from = static_cast<std::size_t>(std::round(t * CLICK_RATE));
        // Samples are added, not replaced, so clicks closer together than one wave overlap. A time
        // past the buffer adds nothing.
        for (std::size_t i = 0; i < wave.size() && from + i < out.size(); ++i) out[from + i] += wave[i];
    }
    return out;
}

// An empty name counts as none, so callers need to test only the optional.
std::optional<std::string> recording_name(const SessionClips& session, const details::Target& target) {
    std::optional<std::string> out;
    with_clip(session, target, [&](const model::Shown&, const model::Visual& visual) {
        if (const auto name = kavro_core::json::str_of(visual.extra, "recording"); name && !name->empty())
            out = std::string(*name);
    });
    return out;
}

// The match is by the recording's name, not by the clip, so two clips of one recording get the
// same answer.
bool has_click_sounds(const SessionClips& session, const details::Target& target) {
    const auto name = recording_name(session, target);
    if (!name) return false;
    const auto& music = session.doc.music;
    return std::any_of(music.begin(), music.end(), [&](const auto& c) { return clicks_of(c, *name); });
}

bool toggle_click_sounds(SessionClips& session, const details::Target& target) {
    namespace music = kavro_core::edits::music;
    const auto name = recording_name(session, target);
    const auto span = span_of(session, target);
    // Without a name there is nothing to mark the sound with, and a later toggle could not find it
    // again.
    if (!name || !span) return false;
    if (has_click_sounds(session, target)) {
        return session.edit({.label = "Remove click sounds"}, [name = *name](Snapshot s) {
            // Clips are found by their mark, not their place, so click sounds that were moved
            // along the timeline go too.
            s.music.erase_if([&](const kavro_core::music::MusicClip& c) { return clicks_of(c, name); });
            return s;
        });
    }
    const auto track = track_of(session, target);
    if (!track) {
        session.say("This recording has no pointer track to take its clicks from");
        return false;
    }
    const auto [start, end] = *span;
    std::vector<double> times;
    for (const double c : track->click_times) {
        // The mapping halves its way to a moment, landing within a few picoseconds of it: a click on the clip's
        // end would otherwise count as inside.
        const auto t = to_timeline(session, target, c);
        // Times are kept relative to the clip's start: with a clip from 10 to 14, a click at 12.5
        // becomes 2.5. One landing a hair before 10 is raised to 0, since click_buffer would skip
        // a negative time.
        if (t && *t >= start - 1e-9 && *t < end - 1e-9) times.push_back(std::max(*t - start, 0.0));
    }
    // Tested before the sound is made, so a recording without clicks brings no file into the
    // project.
    if (times.empty()) {
        session.say("No clicks in this recording");
        return false;
    }
    auto sound = imported_clicks(session, click_buffer(times, end - start));
    if (!sound) {
        session.say("The click sounds couldn\u2019t be made");
        return false;
    }
    sound->title = "Click sounds";
    kavro_core::json::set(sound->extra, "recording", kavro_core::json::Value(*name));
    // The limit is at least the clip's end, even where the session's length is smaller, such as 0
    // for a NaN duration.
    const double until = std::max(session.length(), end);
    return session.edit({.label = "Click sounds"}, [sound = *sound, name = *name, start, until](Snapshot s) {
        const std::string id = music::new_music_id();
        auto placed = music::add_clip(s.music, sound, std::nullopt, music::AddKind::SoundEffect, id, start, until);
        if (!placed) return s;
        s.music = std::move(*placed);
        // The new id picks out just the clip placed above. The mark set here is what
        // has_click_sounds and the removal look for; -6 dB plays the clicks at about half their
        // amplitude.
        s.music.edit_if([&](const kavro_core::music::MusicClip& c) { return c.id == id; },
                        [&](kavro_core::music::MusicClip& c) {
                            c.volume_db = -6;
                            kavro_core::json::set(c.extra, "clickOf", kavro_core::json::Value(name));
                        });
        return s;
    });
}
}  // namespace kavro_editor::editor::screen_look
