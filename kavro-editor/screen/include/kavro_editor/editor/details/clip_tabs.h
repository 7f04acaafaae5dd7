#pragma once
// Which tabs a clip's details panel has, from the clip's kind and values alone.

#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor::details {

/// The tabs of a clip in order: "Screen" (a screen recording), "Camera" (a layer with a camera recording),
/// "Picture", "Mask", "Speed" (a video), "Motion", "Colour", "Sound" (a video).
[[nodiscard]] std::vector<std::string_view> clip_tabs(const Target& target, const kavro_core::json::Object& values,
                                                      bool video);

}  // namespace kavro_editor::editor::details
