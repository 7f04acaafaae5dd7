// The edits of a screen recording's look and its zooms.
#include "kavro_editor/editor/screen_look.h"

#include "kavro_core/edits/music.h"
#include "kavro_core/fsx.h"
#include "kavro_core/media_files.h"
#include "kavro_core/names.h"
#include "kavro_core/speed.h"
#include "kavro_media/own_music.h"
#include "kavro_media/sound_extract.h"
#include "kavro_render/screen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace kavro_editor::editor::screen_look {

namespace {

namespace model = kavro_core::model;
namespace zoom = kavro_core::recording::zoom;

// Calls `f` with the target clip as a `Shown` and its visual; false without such a clip.
template <class F>
bool with_clip(const SessionClips& session, const details::Target& target, F&& f) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = session.doc.project.items;
        if (cut->index >= items.size()) return false;
        const model::Item& item = items[cut->index];
        if (!item.shot().visual) return false;
        f(model::shown(item), *item.shot().visual);
        return true;
    }
    if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id != layer->id) continue;
            f(model::shown(o), o.visual);
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<ScreenLook> look_of(const SessionClips& session, const details::Target& target) {
    std::optional<ScreenLook> out;
    with_clip(session, target, [&](const model::Shown& clip, const model::Visual&) {
        out = kavro_core::recording::screen::look_of(clip.extra().get());
    });
    return out;
}

std::shared_ptr<const kavro_core::recording::track::PointerTrack> track_of(const SessionClips& session,
                                                                           const details::Target& target) {
    std::shared_ptr<const kavro_core::recording::track::PointerTrack> out;
    with_clip(session, target, [&](const model::Shown&, const model::Visual& visual) {
        if (const auto file = kavro_core::media_files::local_file(session.doc.folder, visual))
            out = kavro_render::screen::track_for(*file);
    });
    return out;
}

std::optional<double> time_at_playhead(const SessionClips& session, const details::Target& target) {
    std::optional<double> out;
    with_clip(session, target, [&](const model::Shown& clip, const model::Visual&) {
        const double local = session.playhead - clip.start();
        if (local < 0 || session.playhead >= clip.end()) return;
        out = clip.video_offset() + kavro_core::speed::clip_offset_at(clip, local);
    });
    return out;
}

std::optional<double> to_timeline(const SessionClips& session, const details::Target& target, double t) {
    std::optional<double> out;
    with_clip(session, target, [&](const model::Shown& clip, const model::Visual&) {
        const double length = std::max(clip.end() - clip.start(), 1e-6);
        const double s = t - clip.video_offset();
        const double at_end = kavro_core::speed::clip_offset_at(clip, length);
        double local = 0;
        if (at_end < s) {
            local = length + (s - at_end) / std::max(at_end / length, 1e-6);
        } else {
            double lo = 0, hi = length;
            for (int i = 0; i < 40; ++i) {
                const double m = (lo + hi) / 2;
                (kavro_core::speed::clip_offset_at(clip, m) < s ? lo : hi) = m;
            }
            local = (lo + hi) / 2;
        }
        out = clip.start() + local;
    });
    return out;
}

bool put_look(SessionClips& session, const details::Target& target, std::string_view label,
              std::optional<std::string_view> key, const ScreenLook& look) {
    // The look was read without some of its zooms: written back, it would lose them.
    if (const auto why = kavro_core::recording::screen::too_many_zooms(look)) {
        session.say(*why);
        return false;
    }
    const kavro_core::json::Object written = kavro_core::recording::screen::look_json(look);
    return session.change_extra(target, label, key,
                                [&](kavro_core::json::Object& values) { values["screen"] = written; });
}

std::optional<std::string> add_zoom(SessionClips& session, const details::Target& target) {
    auto look = look_of(session, target);
    if (!look) return std::nullopt;
    std::optional<double> start = time_at_playhead(session, target);
    if (!start)
        with_clip(session, target,
                  [&](const model::Shown& clip, const model::Visual&) { start = clip.video_offset(); });
    zoom::Zoom z;
    z.id = "z" + kavro_core::names::short_id();
    z.start = std::max(start.value_or(0), 0.0);
    z.end = z.start + 2;
    if (const auto track = track_of(session, target))
        if (const auto p = kavro_core::recording::track::sample_at(track->samples, z.start)) {
            z.x = std::clamp(p->x, 0.0, 1.0);
            z.y = std::clamp(p->y, 0.0, 1.0);
        }
    auto zooms = look->zooms.list();
    zooms.push_back(z);
    look->zooms = std::move(zooms);
    if (!put_look(session, target, "Add zoom", std::nullopt, *look)) return std::nullopt;
    session.picked_zoom = std::pair{target, z.id};
    return z.id;
}

bool set_zoom_span(SessionClips& session, const details::Target& target, std::string_view id, double start,
                   double end) {
    auto look = look_of(session, target);
    if (!look) return false;
    auto zooms = look->zooms.list();
    const auto it = std::find_if(zooms.begin(), zooms.end(), [&](const zoom::Zoom& z) { return z.id == id; });
    if (it == zooms.end()) return false;
    it->start = std::max(start, 0.0);
    it->end = std::max(end, it->start + 0.3);
    it->automatic = false;
    look->zooms = std::move(zooms);
    return put_look(session, target, "Move zoom", std::nullopt, *look);
}

bool delete_zoom(SessionClips& session, const details::Target& target, std::string_view id) {
    auto look = look_of(session, target);
    if (!look) return false;
    auto zooms = look->zooms.list();
    if (std::erase_if(zooms, [&](const zoom::Zoom& z) { return z.id == id; }) == 0) return false;
    look->zooms = std::move(zooms);
    if (!put_look(session, target, "Delete zoom", std::nullopt, *look)) return false;
    if (session.picked_zoom && session.picked_zoom->second == id) session.picked_zoom.reset();
    return true;
}

bool delete_picked_zoom(SessionClips& session) {
    if (!session.picked_zoom) return false;
    const auto selected = session.selected_key_target();
    if (!selected || *selected != session.picked_zoom->first) return false;
    const auto [target, id] = *session.picked_zoom;
    return delete_zoom(session, target, id);
}

bool auto_zoom_again(SessionClips& session, const details::Target& target) {
    auto look = look_of(session, target);
    const auto track = track_of(session, target);
    if (!look || !track) {
        session.say("This recording has no pointer track to zoom from");
        return false;
    }
    double length = 0;
    with_clip(session, target, [&](const model::Shown&, const model::Visual& visual) {
        if (const auto d = kavro_core::json::num_of(visual.extra, "durationSeconds"); d && *d > 0) length = *d;
    });
    if (!(length > 0) && !track->samples.empty()) length = track->samples.back().time;
    std::vector<zoom::Zoom> kept;
    for (const auto& z : look->zooms)
        if (!z.automatic) kept.push_back(z);
    auto planned = zoom::plan_zooms(*track, kept, length);
    if (planned.empty()) session.say("No clicks to zoom on in this recording");
    kept.insert(kept.end(), planned.begin(), planned.end());
    look->zooms = std::move(kept);
    return put_look(session, target, "Auto zoom", std::nullopt, *look);
}

// ---- Click sounds ----

namespace {

constexpr std::size_t CLICK_SAMPLES = 992;

// The clip's span on the timeline.
std::optional<std::pair<double, double>> span_of(const SessionClips& session, const details::Target& target) {
    std::optional<std::pair<double, double>> out;
    with_clip(session, target, [&](const model::Shown& clip, const model::Visual&) {
        out = std::pair{clip.start(), clip.end()};
    });
    return out;
}

bool clicks_of(const kavro_core::music::MusicClip& c, std::string_view name) {
    return kavro_core::json::str_of(c.extra, "clickOf") == name;
}

// Writes the sound as a WAV into the temporary folder, brings it into the project's own music and reads it back
// as a track; the temporary file goes either way.
std::optional<kavro_core::music::MusicTrack> imported_clicks(const SessionClips& session,
                                                             const std::vector<float>& sound) {
    std::error_code ec;
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path(ec) / ("kavro-clicks-" + kavro_core::names::short_id() + ".wav");
    if (ec) return std::nullopt;
    std::optional<kavro_core::music::MusicTrack> track;
    if (kavro_core::fsx::atomic_write(temp, kavro_media::sound_extract::wav16({sound}, CLICK_RATE))) {
        if (auto imported = kavro_media::own_music::import_music_to(session.doc.folder, temp, "wav"))
            track = kavro_core::music::track_of(kavro_core::json::Value(std::move(imported->first)));
    }
    std::filesystem::remove(temp, ec);
    return track;
}

}  // namespace

const std::vector<float>& click_wave() {
    static const std::vector<float> wave = [] {
        std::vector<float> out(CLICK_SAMPLES);
        std::uint32_t state = 2654435769u;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = static_cast<double>(i) / CLICK_RATE;
            state = state * 1664525u + 1013904223u;
            const double n = 2 * (static_cast<double>(state >> 8) / 16777216.0) - 1;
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
    const double samples = std::ceil(std::clamp(length, 0.0, 36000.0) * CLICK_RATE);
    std::vector<float> out(static_cast<std::size_t>(samples) + CLICK_SAMPLES, 0.0f);
    const auto& wave = click_wave();
    for (const double t : times) {
        if (!(t >= 0)) continue;
        const auto from = static_cast<std::size_t>(std::round(t * CLICK_RATE));
        for (std::size_t i = 0; i < wave.size() && from + i < out.size(); ++i) out[from + i] += wave[i];
    }
    return out;
}

std::optional<std::string> recording_name(const SessionClips& session, const details::Target& target) {
    std::optional<std::string> out;
    with_clip(session, target, [&](const model::Shown&, const model::Visual& visual) {
        if (const auto name = kavro_core::json::str_of(visual.extra, "recording"); name && !name->empty())
            out = std::string(*name);
    });
    return out;
}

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
    if (!name || !span) return false;
    if (has_click_sounds(session, target)) {
        return session.edit("Remove click sounds", [name = *name](Snapshot s) {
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
        if (t && *t >= start - 1e-9 && *t < end - 1e-9) times.push_back(std::max(*t - start, 0.0));
    }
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
    const double until = std::max(session.length(), end);
    return session.edit("Click sounds", [sound = *sound, name = *name, start, until](Snapshot s) {
        const std::string id = music::new_music_id();
        auto placed = music::add_clip(s.music, sound, std::nullopt, music::AddKind::SoundEffect, id, start, until);
        if (!placed) return s;
        s.music = std::move(*placed);
        s.music.edit_if([&](const kavro_core::music::MusicClip& c) { return c.id == id; },
                        [&](kavro_core::music::MusicClip& c) {
                            c.volume_db = -6;
                            kavro_core::json::set(c.extra, "clickOf", kavro_core::json::Value(name));
                        });
        return s;
    });
}

}  // namespace kavro_editor::editor::screen_look
