// Items of the media tab's library shelves put into the project, each as one step: a ready-made background, drawn by
// the program and kept as a picture in the project, a downloaded library or stock item, a keyed green-screen clip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_core/keying.h"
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

/// The green key a green-screen clip of the library gets: "#00B140" at intensity 35, shadow 20, feather 10.
[[nodiscard]] kavro_core::keying::ChromaKey green_key();

/// Puts a library or stock item whose files are kept into the project as one step: at the end of the main track of
/// an own-footage project, on the selected cut of any other project, else on a track over the video at the
/// playhead. True when it made an edit.
bool place_library_visual(Session& s, kavro_core::model::Visual visual);

/// Puts a green-screen clip on a track over the video at the playhead with its green keyed out, as one step
/// ("Add green screen on track {n}"), lasting the project (an own-footage project without length: the clip) and
/// picked. Its id; none when refused (said: too many layers or tracks, a locked track) or in a lyric video.
std::optional<std::string> add_green_screen(Session& s, kavro_core::model::Visual visual);

}  // namespace kavro_editor::editor::library_add
