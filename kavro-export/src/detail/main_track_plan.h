// Frame plans of the main track alone: the cut at a frame, or the dissolve between two cuts, each cut's picture
// fitted into the frame over black. The export plans through this until the project's full frame planner
// (layers, looks, effects, captions) is part of the build.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/transitions.h"
#include "kavro_render/plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro_export::detail {

class MainTrackPlanner {
  public:
    MainTrackPlanner(const kavro_core::editor_doc::EditorDoc& doc, double fps);

    /// The plan of `frame` at the planner's rate for a `width` × `height` picture.
    [[nodiscard]] kavro_render::plan::FramePlan plan(std::int64_t frame, std::uint32_t width, std::uint32_t height,
                                                     kavro_render::plan::Media& host) const;

    /// A sentence naming what the project shows between `from` and `to` seconds that these plans leave out
    /// (overlay layers, effect clips); none when the main track is all there is.
    [[nodiscard]] std::optional<std::string> left_out(double from, double to) const;

  private:
    const kavro_core::editor_doc::EditorDoc& doc_;
    double fps_;
    std::vector<kavro_core::transitions::TransitionWindow> windows_;
};

}  // namespace kavro_export::detail
