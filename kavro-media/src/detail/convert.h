// The colour conversions of the video reader (a decoded frame into RGBA) and of the video writer (RGBA into the
// encoder's format), set up in one place so that pictures converted elsewhere come out as those two make them.
#pragma once

#include "detail/av.h"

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
/// Writing RGBA into the encoder's format.
inline constexpr int WRITE_SCALE_FLAGS = SWS_BILINEAR | SWS_ACCURATE_RND;

/// Sets a scaler's YUV matrix to `coefficients` (an `SWS_CS_` value) on both sides, with the range of the YUV side
/// (`yuv_full`) and full-range RGB; `to_rgb` tells which side is the YUV one.
inline void set_matrix(SwsContext* c, int coefficients, bool yuv_full, bool to_rgb) {
    const int* table = sws_getCoefficients(coefficients);
    if (to_rgb)
        sws_setColorspaceDetails(c, table, yuv_full ? 1 : 0, table, 1, 0, 1 << 16, 1 << 16);
    else
        sws_setColorspaceDetails(c, table, 1, table, yuv_full ? 1 : 0, 0, 1 << 16, 1 << 16);
}

}  // namespace kavro_media::detail
