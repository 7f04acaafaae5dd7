// The values of a stored clip (a main-track cut or a layer) that the editor's own tools keep within limits, taken
// within them when a project file is read: a value no tool gives, kept as read, would be played, drawn and saved
// again as it was.
#pragma once

#include "kavro_core/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::clip_bounds {

/// The longest source a clip's visual may state ("durationSeconds"): the span its keys may lie in, a day.
inline constexpr double MAX_SOURCE_SECONDS = 86400;
/// The largest side a clip's visual may state ("width", "height"), in pixels: the largest a picture is drawn at.
inline constexpr double MAX_SIDE = 32767;

/// The parts bounded, each as a person reads it ("its speed", "its speed curve", "its key frames", "its source
/// length", "its picture size"), in that order; empty when nothing changed.
using Parts = std::vector<std::string_view>;

/// Bounds the timing values a clip keeps beside its times: "speed" within the speed tools' range, "curve" as the
/// curve reader takes it (a curve it can't read is removed: it costs only itself), every key's "t" of "keys"
/// within the span keys may lie in. Adds what changed to `parts`.
void bound_clip(json::Object& clip, Parts& parts);

/// Bounds what a clip's visual states of its source: "durationSeconds" within `MAX_SOURCE_SECONDS`, "width" and
/// "height" each within `MAX_SIDE`. Adds what changed to `parts`.
void bound_visual(json::Object& visual, Parts& parts);

/// "its speed and its key frames": the parts joined for a sentence.
[[nodiscard]] std::string joined(const Parts& parts);

}  // namespace kavro_core::clip_bounds
