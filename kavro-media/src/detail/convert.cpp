/*
 * Translates between FFmpeg's colour tags and `yuv::Space`, and loads such a space into a swscale
 * context. A tag that says nothing usable becomes an empty optional, which lets `space_of` try the
 * next source before `yuv::read_as` gets what was found. The functions keep no state of their own;
 * `set_matrix` changes the context it is given.
 */
#include "detail/convert.h"

#include <algorithm>

namespace kavro_media::detail {

namespace {

// An unspecified range gives none instead of a default, so that the decoder's tag still gets its
// turn in `space_of`.
std::optional<yuv::Range> range_of(AVColorRange tag) {
    if (tag == AVCOL_RANGE_JPEG) return yuv::Range::Full;
    if (tag == AVCOL_RANGE_MPEG) return yuv::Range::Limited;
    return std::nullopt;
}

bool full_range_format(AVPixelFormat f) {
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
           f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

int sws_coefficients(yuv::Matrix m) {
    switch (m) {
        case yuv::Matrix::Bt601:
            return SWS_CS_ITU601;
        case yuv::Matrix::Bt709:
            return SWS_CS_ITU709;
        case yuv::Matrix::Bt2020:
            return SWS_CS_BT2020;
        case yuv::Matrix::Fcc:
            return SWS_CS_FCC;
        case yuv::Matrix::Smpte240m:
            return SWS_CS_SMPTE240M;
    }
    // Reached only by a value outside the enumeration; BT.709 is the fallback here and in
    // `colorspace_tag`.
    return SWS_CS_ITU709;
}

// The matrix a colour-space tag names; none for "unspecified" and for tags that name no matrix of ours.
std::optional<yuv::Matrix> matrix_of(AVColorSpace tag) {
    switch (tag) {
        case AVCOL_SPC_BT709:
            return yuv::Matrix::Bt709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return yuv::Matrix::Bt601;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return yuv::Matrix::Bt2020;
        case AVCOL_SPC_FCC:
            return yuv::Matrix::Fcc;
        case AVCOL_SPC_SMPTE240M:
            return yuv::Matrix::Smpte240m;
        default:
            return std::nullopt;
    }
}

}  // namespace

yuv::Space space_of(const AVFrame* f, const AVCodecContext* decoder) {
    auto matrix = matrix_of(f->colorspace);
    if (!matrix && decoder != nullptr) matrix = matrix_of(decoder->colorspace);
    auto range = range_of(f->color_range);
    if (!range && decoder != nullptr) range = range_of(decoder->color_range);
    // Comes last because the format outranks both tags: a YUVJ420P frame tagged MPEG still ends up
    // full range.
    if (full_range_format(static_cast<AVPixelFormat>(f->format))) range = yuv::Range::Full;
    // A negative size is raised to 0 first, since the cast would turn -1 into 4294967295.
    return yuv::read_as(matrix, range, static_cast<std::uint32_t>(std::max(f->width, 0)),
                        static_cast<std::uint32_t>(std::max(f->height, 0)));
}

AVColorSpace colorspace_tag(yuv::Matrix matrix) {
    switch (matrix) {
        case yuv::Matrix::Bt601:
            // Two tags read as BT.601 but one is written, so a BT470BG source comes back as
            // SMPTE170M, with the same matrix.
            return AVCOL_SPC_SMPTE170M;
        case yuv::Matrix::Bt709:
            return AVCOL_SPC_BT709;
        case yuv::Matrix::Bt2020:
            return AVCOL_SPC_BT2020_NCL;
        case yuv::Matrix::Fcc:
            return AVCOL_SPC_FCC;
        case yuv::Matrix::Smpte240m:
            return AVCOL_SPC_SMPTE240M;
    }
    return AVCOL_SPC_BT709;
}

AVColorRange range_tag(yuv::Range range) { return range == yuv::Range::Full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG; }

// The scaler takes the source's table and range first, then the destination's, so `side` decides
// where `full` goes and the RGB side gets 1. Brightness 0 and 1 << 16 (1.0 in 16.16 fixed point)
// for contrast and saturation leave the picture unadjusted.
void set_matrix(SwsContext* c, const yuv::Space& space, YuvSide side) {
    const int* table = sws_getCoefficients(sws_coefficients(space.matrix));
    const int full = space.range == yuv::Range::Full ? 1 : 0;
    if (side == YuvSide::Source)
        sws_setColorspaceDetails(c, table, full, table, 1, 0, 1 << 16, 1 << 16);
    else
        sws_setColorspaceDetails(c, table, 1, table, full, 0, 1 << 16, 1 << 16);
}

}  // namespace kavro_media::detail
