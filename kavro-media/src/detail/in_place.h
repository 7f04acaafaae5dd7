// Decoded pictures handed from a reader to a writer as they are: the clip tools that copy a clip's frames unchanged
// into a new file (a playback copy, a reverse) pass the decoder's own picture to the encoder by reference. Neither
// side copies its planes on the way; the encoder copies them once into its own picture, as it does with any frame.
#pragma once

#include "detail/av.h"
#include "kavro_media/decode.h"
#include "kavro_media/encode.h"

#include <tl/expected.hpp>

namespace kavro_media::detail {

/// A new reference to the decoder's picture that `reader.planes_at(t, space)` would copy out: software-decoded 8-bit
/// 4:2:0, upright, at the output size, read in `space`. Null when that call would give none (the caller takes
/// `take_at`).
[[nodiscard]] FramePtr planes_frame_at(decode::VideoReader& reader, double t, const yuv::Space& space);

/// Encodes one picture of `planes_frame_at` (8-bit 4:2:0 at the writer's size, in its `space()`): the encoder reads
/// the decoder's planes in place when it reads planar 4:2:0, else they are copied into its frame. The picture gets
/// the writer's next time and tags, exactly as `push_planes` gives a frame. Only when `takes_planes()`.
[[nodiscard]] tl::expected<void, MediaError> push_picture(encode::VideoWriter& writer, const AVFrame& picture);

}  // namespace kavro_media::detail
