// The edits of a screen recording's look and its zooms.
#include "kavro_editor/editor/screen_look.h"

#include "kavro_core/media_files.h"
#include "kavro_core/names.h"
#include "kavro_core/speed.h"
#include "kavro_render/screen.h"

#include "editor/screen/look_clip.h"

#include <algorithm>
#include <cmath>

namespace kavro_editor::editor::screen_look {

namespace model = kavro_core::model;
namespace zoom = kavro_core::recording::zoom;
using detail::with_clip;

// Empty means that the target has no clip. The zoom edits below change this copy and hand the
// whole of it to put_look.
std::optional<ScreenLook> look_of(const SessionClips& session, const details::Target& target) {
    std::optional<ScreenLook> out;
    with_clip(session, target, [&](const model::Shown& clip, const model::Visual&) {
        out = kavro_core::recording::screen::look_of(clip.extra().get());
    });
    return out;
}

// Null when there is no clip, no local file or no track for that file, so callers must test the
// pointer before use.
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
        // The clip's end is exclusive: a playhead standing exactly on it belongs to no moment of
        // this clip.
        const double local = session.playhead - clip.start();
        if (local < 0 || session.playhead >= clip.end()) return;
        // The result is a time in the recording, not on the timeline. With an offset of 5, a clip
        // starting at 10 and steady double speed, a playhead at 12 gives 5 + 4 = 9.
        out = clip.video_offset() + kavro_core::speed::clip_offset_at(clip, local);
    });
    return out;
}

// The way back from time_at_playhead: a recording time in, a timeline time out. The result is not
// held to the clip's span, so a caller that wants only what is shown must compare it with the
// start and end, as the click sounds do.
std::optional<double> to_timeline(const SessionClips& session, const details::Target& target, double t) {
    std::optional<double> out;
    with_clip(session, target, [&](const model::Shown& clip, const model::Visual&) {
        // The floor keeps a clip of no length from causing a division by zero below.
        const double length = std::max(clip.end() - clip.start(), 1e-6);
        const double s = t - clip.video_offset();
        const double at_end = kavro_core::speed::clip_offset_at(clip, length);
        // Past the clip's last shown moment the time runs on at the clip's average speed. With a
        // length of 4 that covers 8 seconds of recording, a moment 10 seconds in lands at 4 + 2 /
        // 2 = 5. The inner floor covers a clip that moves through no recording time.
        const double local = at_end < s ? length + (s - at_end) / std::max(at_end / length, 1e-6)
                                        : kavro_core::speed::clip_time_at(clip, s);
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
    // The whole "screen" value is replaced, so the look passed in must be complete: one read by
    // look_of and then changed, not just the changed parts.
    return session.change_extra(target, label, key,
                                [&](kavro_core::json::Object& values) { values["screen"] = written; });
}

std::optional<std::string> add_zoom(SessionClips& session, const details::Target& target) {
    auto look = look_of(session, target);
    if (!look) return std::nullopt;
    std::optional<double> start = time_at_playhead(session, target);
    // With the playhead off the clip, the zoom goes to the first moment the clip shows.
    if (!start)
        with_clip(session, target,
                  [&](const model::Shown& clip, const model::Visual&) { start = clip.video_offset(); });
    zoom::Zoom z;
    z.id = "z" + kavro_core::names::short_id();
    z.start = std::max(start.value_or(0), 0.0);
    // Zoom times are in recording seconds, so a zoom added at 3.5 runs to 5.5 there, whatever the
    // clip's speed.
    z.end = z.start + 2;
    // The zoom aims at where the pointer was at its start, held within 0 to 1 on both axes.
    // Without a track or a sample the zoom keeps its default aim.
    if (const auto track = track_of(session, target))
        if (const auto p = kavro_core::recording::track::sample_at(track->samples, z.start)) {
            z.x = std::clamp(p->x, 0.0, 1.0);
            z.y = std::clamp(p->y, 0.0, 1.0);
        }
    auto zooms = look->zooms.list();
    zooms.push_back(z);
    look->zooms = std::move(zooms);
    if (!put_look(session, target, "Add zoom", std::nullopt, *look)) return std::nullopt;
    // Picked only once the look is written, so a refused edit never leaves a picked zoom that
    // isn't in the clip.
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
    // Measured from the start already raised to 0, so a zoom lasts at least 0.3 seconds: a span of
    // -1 to 0.1 becomes 0 to 0.3.
    it->end = std::max(end, it->start + 0.3);
    // A zoom moved by hand stops being automatic, which makes auto_zoom_again keep it instead of
    // planning over it.
    it->automatic = false;
    look->zooms = std::move(zooms);
    return put_look(session, target, "Move zoom", std::nullopt, *look);
}

bool delete_zoom(SessionClips& session, const details::Target& target, std::string_view id) {
    auto look = look_of(session, target);
    if (!look) return false;
    auto zooms = look->zooms.list();
    // An unknown id ends here, before any edit is made.
    if (std::erase_if(zooms, [&](const zoom::Zoom& z) { return z.id == id; }) == 0) return false;
    look->zooms = std::move(zooms);
    if (!put_look(session, target, "Delete zoom", std::nullopt, *look)) return false;
    // The pick is dropped after the write succeeds, and only when it is this zoom, so deleting
    // another one leaves it alone.
    if (session.picked_zoom && session.picked_zoom->second == id) session.picked_zoom.reset();
    return true;
}

bool delete_picked_zoom(SessionClips& session) {
    if (!session.picked_zoom) return false;
    const auto selected = session.selected_key_target();
    // The pick may outlive a change of selection; the zoom goes only while its own clip is the
    // selected one.
    if (!selected || *selected != session.picked_zoom->first) return false;
    // The target and id are copied out because delete_zoom clears picked_zoom, and references into
    // it would not survive that.
    const auto [target, id] = *session.picked_zoom;
    return delete_zoom(session, target, id);
}

Rezoomed auto_zoom_again(SessionClips& session, const details::Target& target) {
    auto look = look_of(session, target);
    const auto track = track_of(session, target);
    if (!look || !track) {
        session.say("This recording has no pointer track to zoom from");
        return Rezoomed::Refused;
    }
    double length = 0;
    with_clip(session, target, [&](const model::Shown&, const model::Visual& visual) {
        if (const auto d = kavro_core::json::num_of(visual.extra, "durationSeconds"); d && *d > 0) length = *d;
    });
    // Without a positive stored duration, the time of the last pointer sample stands in; with no
    // samples either, the length stays 0.
    if (!(length > 0) && !track->samples.empty()) length = track->samples.back().time;
    // Zooms set by hand are carried over and shown to the planner; the automatic ones are left
    // out, to be replaced by the new plan.
    std::vector<zoom::Zoom> kept;
    for (const auto& z : look->zooms)
        if (!z.automatic) kept.push_back(z);
    auto planned = zoom::plan_zooms(*track, kept, length);
    // The message doesn't end the step. If the clip had automatic zooms they are still dropped,
    // and the result is then Changed, not NoClicks.
    if (planned.empty()) session.say("No clicks to zoom on in this recording");
    const bool none_planned = planned.empty();
    kept.insert(kept.end(), planned.begin(), planned.end());
    // A plan that comes out as the clip's zooms already are is no failure: they are there. Told by what would be
    // written (the file keeps the zooms' figures rounded), not by the plan's own figures.
    const auto before = kavro_core::recording::screen::look_json(*look);
    look->zooms = std::move(kept);
    if (kavro_core::recording::screen::look_json(*look) == before) {
        return none_planned ? Rezoomed::NoClicks : Rezoomed::AsPlanned;
    }
    return put_look(session, target, "Auto zoom", std::nullopt, *look) ? Rezoomed::Changed : Rezoomed::Refused;
}

}  // namespace kavro_editor::editor::screen_look
