// The video clip a sound job works on, read once on the UI thread: private to the sound jobs.
#pragma once

#include <optional>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/sound_panels.h"

namespace kavro_editor::editor::sound_panels::detail {

namespace model = kavro_core::model;

// What separation and sync read of the clip: the record's span, offset, speed and kept values.
struct Source {
    const model::Visual* visual = nullptr;
    kavro_core::json::Object extra;
    double start = 0, end = 0, offset = 0, rate = 1;
    bool curved = false;
};

template <class Clip>
inline Source source_of(const Clip& clip, const model::Visual& visual) {
    const auto shown = model::shown(clip);
    return Source{&visual,
                  clip.extra.get(),
                  shown.start(),
                  shown.end(),
                  shown.video_offset(),
                  kavro_core::speed::rate_of(shown),
                  kavro_core::speed::curve_of(shown).has_value()};
}

inline std::optional<Source> find_source(const SessionClips& s, const Target& target) {
    if (!is_video(s, target)) return std::nullopt;
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& item = s.doc.project.items[cut->index];
        return source_of(item, *item.shot().visual);
    }
    const auto& layer = std::get<details::Layer>(target);
    for (const auto& o : s.doc.overlays) {
        if (o.id == layer.id) return source_of(o, o.visual);
    }
    return std::nullopt;
}

}  // namespace kavro_editor::editor::sound_panels::detail
