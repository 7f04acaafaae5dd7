// The edits of a screen recording's look and its zooms.
#include "kavro_editor/editor/screen_look.h"

#include "kavro_core/media_files.h"
#include "kavro_core/names.h"
#include "kavro_core/speed.h"
#include "kavro_render/screen.h"

#include <algorithm>
#include <cmath>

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

void sort_zooms(std::vector<zoom::Zoom>& zooms) {
    std::stable_sort(zooms.begin(), zooms.end(),
                     [](const zoom::Zoom& a, const zoom::Zoom& b) { return a.start < b.start; });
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
    look->zooms.push_back(z);
    sort_zooms(look->zooms);
    if (!put_look(session, target, "Add zoom", std::nullopt, *look)) return std::nullopt;
    return z.id;
}

bool set_zoom_span(SessionClips& session, const details::Target& target, std::string_view id, double start,
                   double end) {
    auto look = look_of(session, target);
    if (!look) return false;
    const auto it =
        std::find_if(look->zooms.begin(), look->zooms.end(), [&](const zoom::Zoom& z) { return z.id == id; });
    if (it == look->zooms.end()) return false;
    it->start = std::max(start, 0.0);
    it->end = std::max(end, it->start + 0.3);
    it->automatic = false;
    sort_zooms(look->zooms);
    return put_look(session, target, "Move zoom", std::nullopt, *look);
}

bool delete_zoom(SessionClips& session, const details::Target& target, std::string_view id) {
    auto look = look_of(session, target);
    if (!look) return false;
    const auto before = look->zooms.size();
    std::erase_if(look->zooms, [&](const zoom::Zoom& z) { return z.id == id; });
    if (look->zooms.size() == before) return false;
    return put_look(session, target, "Delete zoom", std::nullopt, *look);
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
    look->zooms = std::move(kept);
    look->zooms.insert(look->zooms.end(), planned.begin(), planned.end());
    sort_zooms(look->zooms);
    return put_look(session, target, "Auto zoom", std::nullopt, *look);
}

}  // namespace kavro_editor::editor::screen_look
