/*
 * Works out the factors between YUV and RGB from a matrix's red and blue weights and the range of
 * its codes, guessing from the picture size what a clip leaves unnamed.
 */
#include "kavro_media/yuv.h"

namespace kavro_media::yuv {

namespace {

struct Weights {
    float kr, kb;
};

Weights weights_of(Matrix m) {
    switch (m) {
        case Matrix::Bt601:
            return {0.299f, 0.114f};
        case Matrix::Bt709:
            return {0.2126f, 0.0722f};
        case Matrix::Bt2020:
            return {0.2627f, 0.0593f};
        case Matrix::Fcc:
            return {0.30f, 0.11f};
        case Matrix::Smpte240m:
            return {0.212f, 0.087f};
    }
    return {0.2126f, 0.0722f};
}

}  // namespace

Matrix usual_matrix(std::uint32_t width, std::uint32_t height) {
    // 1280x720 counts as Bt709, 720x576 as Bt601.
    return height >= 720 || width > 1024 ? Matrix::Bt709 : Matrix::Bt601;
}

Space read_as(std::optional<Matrix> named_matrix, std::optional<Range> named_range, std::uint32_t width,
              std::uint32_t height) {
    return Space{named_matrix.value_or(usual_matrix(width, height)), named_range.value_or(Range::Limited)};
}

Conversion::Conversion(const Space& space) {
    const Weights w = weights_of(space.matrix);
    kr_ = w.kr;
    kb_ = w.kb;
    kg_ = 1 - w.kr - w.kb;
    r_cr_ = 2 * (1 - kr_);
    b_cb_ = 2 * (1 - kb_);
    // Green follows from the other two, as the weighted sum of all three must give back the luma.
    g_cb_ = -kb_ * b_cb_ / kg_;
    g_cr_ = -kr_ * r_cr_ / kg_;
    const bool full = space.range == Range::Full;
    y0_ = full ? 0 : 16;
    // Limited luma spans 219 steps from 16, so code 235 becomes (235 - 16) * 255 / 219 = 255.
    y_scale_ = full ? 1 : 255.0f / 219;
    c_scale_ = full ? 1 : 255.0f / 224;
    y_codes_ = 1 / y_scale_;
    cb_codes_ = 1 / (b_cb_ * c_scale_);
    cr_codes_ = 1 / (r_cr_ * c_scale_);
}

}  // namespace kavro_media::yuv
