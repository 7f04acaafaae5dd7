// Text templates made into layers: a library template's scene (titles and shapes laid out on a 1920 × 1080 design
// canvas, each with its own time span and motions) becomes one live layer per element, all in one group, placed
// from a playhead time, fitted to the project's frame and put on the lanes the caller chose. The caller owns the
// room check, the lanes, the ids and the edit; elements that cannot be read are left out.
#pragma once

#include "kavro_text/fonts/book.h"

#include <kavro_core/overlays.h>

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_text::template_layers {

/// The design canvas a template scene is laid out on, in pixels.
inline constexpr double DESIGN_WIDTH = 1920;
inline constexpr double DESIGN_HEIGHT = 1080;
/// The length of a scene that does not say, in seconds.
inline constexpr double DEFAULT_DURATION = 4;

/// The scene's "duration" when it is a number; `DEFAULT_DURATION` otherwise.
[[nodiscard]] double scene_duration(const boost::json::value& scene);
/// The "start" and "end" of each of the scene's "elements" in seconds (0 when not a number), in element order;
/// empty when the scene has no elements array.
[[nodiscard]] std::vector<std::pair<double, double>> element_spans(const boost::json::value& scene);

/// Where and how the layers of one template go.
struct Placing {
    std::string frame;                 ///< the project's frame ("16:9", "9:16" …)
    std::vector<std::uint64_t> lanes;  ///< the lane of element i; elements past the list take lane i
    std::string group;                 ///< the group id every layer carries
    double playhead = 0;               ///< seconds; element times count from here
    double time_scale = 1;             ///< at most 1: compresses a template longer than the room left
};

/// The makers of fresh ids: each call gives a new id. For an element that gets a layer the visual id is asked for
/// first, then the layer id.
struct IdMakers {
    std::function<std::string()> visual;
    std::function<std::string()> layer;
};

/// The layers of a template scene, in element order: each element's live recipe (text or shape) in a visual of
/// its drawn size, its centre placed on the frame as the design canvas fitted into it, its times from the playhead
/// scaled and rounded to whole milliseconds. None for a scene without elements or whose elements all fail to read.
[[nodiscard]] std::vector<kavro_core::overlays::Overlay> template_overlays(const fonts::book::BookPtr& fonts,
                                                                           const boost::json::value& scene,
                                                                           const Placing& at, const IdMakers& ids);

}  // namespace kavro_text::template_layers
