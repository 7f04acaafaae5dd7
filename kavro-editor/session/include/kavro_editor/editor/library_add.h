// Items of the media tab's library shelves put into the project: a ready-made background, drawn by the program and
// kept as a picture in the project, placed as one step.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "kavro_editor/editor/session.h"
#include "kavro_text/backgrounds.h"

namespace kavro_editor::editor::library_add {

/// The size a background is drawn at for the frame shape `frame` ("16:9", "9:16", "4:5" ...): the short side 1080
/// pixels and the long side 1080 × the shape's ratio to the nearest even number; 1920 × 1080 for a shape that
/// does not read.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> background_size(std::string_view frame);

/// Draws `background` at the project's frame size, keeps it as a PNG picture in the project's media folder and
/// places it as one step: at the end of the main track of an own-footage project, else on a track over the video
/// at the playhead. False when nothing was added (a lyric video; a refusal is said).
bool add_background(Session& s, const kavro_text::backgrounds::LibraryBackground& background);

}  // namespace kavro_editor::editor::library_add
