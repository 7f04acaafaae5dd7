/*
 * Measures the picture that lies under an adjust effect and starts an auto adjust from it.
 * under_read finds the effect, picks moments within its span and packs a measure function that
 * owns its document and times, so it can run without touching the session. auto_adjust_under
 * passes that read to a LookWork, or says so and returns false when there is no such adjust
 * effect.
 */
#include "kavro_editor/editor/colour/under_look.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kavro_core/effects.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_export/cover.h"
#include "kavro_render/colour/auto_look.h"
#include "kavro_render/frames.h"

namespace kavro_editor::editor::colour {
namespace {

namespace al = kavro_render::colour::auto_look;

// Small frames are enough for the luma points and colour means, and keep the drawing quick.
constexpr std::uint32_t DRAW_W = 320, DRAW_H = 180;

}  // namespace

std::optional<look_work::LookRead> under_read(const SessionClips& state, std::string_view id) {
    const auto& effects = state.doc.effects;
    const auto it = std::find_if(effects.begin(), effects.end(), [&](const kavro_core::effects::EffectClip& c) {
        return c.id == id && c.kind == kavro_core::effects::LayerKind::Adjust;
    });
    if (it == effects.end()) return std::nullopt;
    look_work::LookRead read;
    read.target = details::Effect{std::string(id)};
    read.span = std::max(0.0, it->end - it->start);
    std::vector<double> times;
    // The moments are the middles of equal parts, which keeps them off the effect's edges: a start
    // of 2, a span of 10 and 5 frames would give 3, 5, 7, 9 and 11.
    for (int i = 0; i < UNDER_FRAMES; ++i) times.push_back(it->start + read.span * (i + 0.5) / UNDER_FRAMES);
    // The job draws its own copy of the project: the document on the UI thread goes on changing.
    auto under = std::make_shared<kavro_core::editor_doc::EditorDoc>(state.doc);
    // The effect itself is taken out, so its present look doesn't enter the measure. `it` belongs
    // to the session's list, so only its offset can be used on the copy.
    under->effects.erase(under->effects.begin() + (it - effects.begin()));
    read.measure = [under, times]() -> std::optional<look_work::LookStats> {
        kavro_render::frames::FrameDrawer drawer(DRAW_W, DRAW_H);
        const auto frames = kavro_export::cover::frames_at(*under, times, drawer);
        std::vector<al::Rgba> pictures;
        for (const auto& f : frames) {
            // Moments that gave no pixels are left out of the measure.
            if (!f.rgba.empty()) pictures.push_back({f.rgba, f.width, f.height});
        }
        return al::measure_look(pictures);
    };
    return read;
}

bool auto_adjust_under(SessionClips& state, std::shared_ptr<look_work::LookWork>& looks, std::string_view id) {
    auto read = under_read(state, id);
    if (!read) {
        state.say("Auto adjust couldn’t read this picture.");
        return false;
    }
    // `looks` is the caller's own pointer, so the worker made here is there for later calls.
    if (!looks) looks = std::make_shared<look_work::LookWork>();
    return looks->auto_adjust_read(state, std::move(*read), "Auto adjust");
}

}  // namespace kavro_editor::editor::colour
