// The colour conversions of the video reader (a decoded frame into RGBA) and of the video writer (RGBA into the
// encoder's format), set up in one place so that pictures converted elsewhere come out as those two make them,
// and FFmpeg's colour tags in terms of `yuv::Space`.
#pragma once

#include "detail/av.h"
#include "kavro_media/yuv.h"

namespace kavro_media::detail {

/// Reading into RGBA `width` pixels wide: full chroma interpolation, without the exact-rounding mode where the
/// width allows: that mode changes values by at most one level and takes the slow generic path, which halves the
/// decode rate of 1080p on two cores. But the fast path of this FFmpeg (5.1) is only right for widths that are a
/// multiple of 16: it leaves the last `width % 16` pixels of every row unwritten (854: six transparent columns)
/// or, for widths 8 past a multiple of 16 (40, 360, 1080), writes 32 bytes past the picture's last row.
[[nodiscard]] inline int read_scale_flags(int width) {
    const int fast = SWS_BILINEAR | SWS_FULL_CHR_H_INT;
    return width % 16 == 0 ? fast : fast | SWS_ACCURATE_RND;
}
/// Reading into RGBA for a preview: as `read_scale_flags`, without the full chroma interpolation (each chroma sample
/// serves two pixels of a row), which costs most of the time of a picture scaled down (1080p read at 848 × 477:
/// 7.7 ms with it, 1.9 without; widths that are no multiple of 16 keep the exact rounding, and write every pixel).
[[nodiscard]] inline int preview_scale_flags(int width) { return read_scale_flags(width) & ~SWS_FULL_CHR_H_INT; }
/// Writing RGBA into the encoder's format.
inline constexpr int WRITE_SCALE_FLAGS = SWS_BILINEAR | SWS_ACCURATE_RND;

/// The space a decoded frame is read in (`yuv::read_as` at its coded size): the frame's own tags, else those its
/// decoder took from the stream; a "J" pixel format is full range whatever its tags say.
[[nodiscard]] yuv::Space space_of(const AVFrame* frame, const AVCodecContext* decoder);

/// The tags that name a space in a file.
[[nodiscard]] AVColorSpace colorspace_tag(yuv::Matrix matrix);
[[nodiscard]] AVColorRange range_tag(yuv::Range range);

/// Which side of a scaler holds the Y'CbCr picture.
enum class YuvSide { Source, Destination };

/// Sets a scaler's Y'CbCr side to `space`, its other side to full-range RGB with the same matrix.
void set_matrix(SwsContext* c, const yuv::Space& space, YuvSide side);

}  // namespace kavro_media::detail
