// Text templates added at the playhead: the room check, the lanes each element takes and the one step that adds
// the whole group.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/edits/groups.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_text/live.h"
#include "kavro_text/template_layers.h"

namespace kavro_editor::editor::titles {
namespace {

namespace layers = kavro_core::edits::layers;
namespace tl = kavro_text::template_layers;
using kavro_core::overlays::Overlay;

// The length of a project whose own video has none yet, when the template does not say either.
constexpr double EMPTY_OWN_LENGTH = 3;
// Less room than this at the playhead refuses a template.
constexpr double LEAST_ROOM = 0.5;
// Spans that only touch do not collide.
constexpr double TOUCH = 1e-9;

// The lane of each element: each above the previous one, raised past every layer of the project it would overlap.
// None when some element needs a lane past the last.
std::optional<std::vector<std::uint64_t>> stacked_lanes(const Session& s,
                                                        const std::vector<std::pair<double, double>>& spans,
                                                        double playhead, double scale, std::uint64_t lowest) {
    std::vector<std::uint64_t> lanes;
    std::uint64_t candidate = lowest;
    for (const auto& [start, end] : spans) {
        const double from = playhead + scale * start + TOUCH;
        const double to = playhead + scale * end - TOUCH;
        const auto taken = [&](std::uint64_t lane) {
            return std::any_of(s.doc.overlays.begin(), s.doc.overlays.end(),
                               [&](const Overlay& o) { return o.lane == lane && o.end > from && o.start < to; });
        };
        while (candidate < layers::MAX_LANES && taken(candidate)) ++candidate;
        if (candidate >= layers::MAX_LANES) return std::nullopt;
        lanes.push_back(candidate);
        ++candidate;
    }
    return lanes;
}

}  // namespace

std::optional<std::vector<std::string>> add_text_template(Session& s, const kavro_text::registry::TemplateEntry& entry,
                                                          std::uint64_t& counter,
                                                          const std::optional<media_actions::LayerSpot>& spot) {
    const auto world = kavro_text::live::world();
    if (!world) {
        s.say(FONTS_LOADING);
        return std::nullopt;
    }
    const double duration = tl::scene_duration(entry.scene);
    const auto spans = tl::element_spans(entry.scene);
    double end = s.doc.project.duration;
    if (kavro_core::model::is_own(s.doc.project) && !(end > 0)) {
        end = duration > 0 && std::isfinite(duration) ? duration : EMPTY_OWN_LENGTH;
    }
    const double at = spot ? spot->time : s.playhead_frame_start();
    const double room = end - at;
    if (!(room >= LEAST_ROOM)) {
        s.say(NO_TEMPLATE_ROOM);
        return std::nullopt;
    }
    if (spans.size() + s.doc.overlays.size() > layers::MAX_LAYERS) {
        s.say(fmt::format("At most {} pictures over the video.", layers::MAX_LAYERS));
        return std::nullopt;
    }
    const double scale = duration > 0 && std::isfinite(duration) ? std::min(room / duration, 1.0) : 1.0;
    std::uint64_t above = 0;  // one more than the highest lane in use
    for (const Overlay& o : s.doc.overlays) above = std::max(above, o.lane + 1);
    const std::uint64_t lowest = spot ? spot->lane.value_or(above) : 0;
    const auto lanes = stacked_lanes(s, spans, at, scale, lowest);
    if (!lanes) {
        s.say(fmt::format("At most {} tracks of pictures over the video.", layers::MAX_LANES));
        return std::nullopt;
    }
    ++counter;
    std::uint64_t sequence = counter * 100;
    const tl::IdMakers ids{[&sequence] { return visual_id(++sequence); }, [] { return layers::new_overlay_id(); }};
    auto made = tl::template_overlays(
        world->fonts, entry.scene, {s.doc.frame(), *lanes, kavro_core::edits::groups::new_group_id(), at, scale}, ids);
    if (made.empty()) {
        // A tile or card that was clicked says why nothing came of it.
        s.say(fmt::format("The {} template has nothing that can be shown.", entry.name));
        return std::nullopt;
    }
    const auto first_title = std::find_if(made.begin(), made.end(), [](const Overlay& o) {
        return kavro_core::edits::live_text::title_recipe(o) != nullptr;
    });
    const std::string pick = first_title != made.end() ? first_title->id : made.front().id;
    std::vector<std::string> added;
    for (const Overlay& o : made) added.push_back(o.id);
    const bool done = s.edit({.label = fmt::format("Added the {} template", entry.name)},
                             [made = std::move(made)](edit::Snapshot snap) {
                                 for (const Overlay& o : made) snap.overlays.push_back(o);
                                 snap.overlays = kavro_core::overlays::compact_lanes(std::move(snap.overlays));
                                 return snap;
                             });
    if (!done) return std::nullopt;
    s.editing.pick = Pick::of_overlay(pick);
    return added;
}

}  // namespace kavro_editor::editor::titles
