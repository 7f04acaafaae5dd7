// Single pictures of a project drawn outside the frame loop of an export: the cover picture (embedded in exported
// videos and written beside them), its JPEG form, and frames at given times for a tool that wants to look at the
// video. Each draws with the caller's frame drawer, on the caller's thread.
#pragma once

#include "kavro_core/cover.h"
#include "kavro_core/editor_doc.h"
#include "kavro_media/picture.h"
#include "kavro_render/frames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro_export::cover {

using kavro_media::picture::Picture;

/// JPEG quality of covers.
inline constexpr int COVER_QUALITY = 92;

/// The cover at the drawer's size: the cover's own picture (under the project folder) filled into the frame and
/// cropped, or else the project's frame at the cover's time (clamped to the project). None when the picture cannot
/// be read or the frame cannot be drawn. A cover with a title gets its title card laid over the picture, in the
/// cover's quick text style at its place, once the shared text world is loaded.
/// The frame leaves out the timeline rows in `hidden`, as the video does.
[[nodiscard]] std::optional<Picture> render_cover(const kavro_core::editor_doc::EditorDoc& doc,
                                                  const kavro_core::cover::Cover& cover,
                                                  kavro_render::frames::FrameDrawer& drawer,
                                                  const kavro_core::timeline::scene::TrackSet& hidden = {});

/// The JPEG of RGBA bytes of `width` × `height` (alpha dropped, quality 92); none with too few bytes, a size whose
/// byte count overflows, or an encoder error.
[[nodiscard]] std::optional<std::string> cover_jpeg(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                                    std::uint32_t height);

/// One picture per time, in the order of the times: the project's frame at each (times before the start give the
/// first frame, past the end the last). A frame that cannot be drawn gives an empty picture (no pixels). `missing`,
/// when given, receives the media these frames wanted and did not find (drawn black), each once, as an export
/// names them.
[[nodiscard]] std::vector<Picture> frames_at(const kavro_core::editor_doc::EditorDoc& doc,
                                             const std::vector<double>& times,
                                             kavro_render::frames::FrameDrawer& drawer,
                                             std::vector<std::string>* missing = nullptr);

}  // namespace kavro_export::cover
