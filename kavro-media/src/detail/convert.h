// The colour conversions of the video reader (a decoded frame into RGBA) and of the video writer (RGBA into the
// encoder's format), set up in one place so that pictures converted elsewhere come out as those two make them.
#pragma once

#include "detail/av.h"

namespace kavro_media::detail {

/// Reading into RGBA: full chroma interpolation, without the exact-rounding mode: that mode changes values by at
/// most one level and takes the slow generic path, which halves the decode rate of 1080p on two cores.
inline constexpr int READ_SCALE_FLAGS = SWS_BILINEAR | SWS_FULL_CHR_H_INT;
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
