// How the 8-bit Y'CbCr code values of a video picture stand for R'G'B' colours: the matrix and the range of the
// codes, the one rule that picks them for a file that does not say, and the conversion of single pixels both
// ways. Every reading and writing of video Y'CbCr goes by this: the frame reader, the video writer, and the
// export's own work on 4:2:0 planes, so that a picture read and written back keeps its colours. (Still pictures go
// by their formats, which fix their own: JPEG and WebP are BT.601.)
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kavro_media::yuv {

/// The matrix between R'G'B' and Y'CbCr, by its luma weights of red and blue.
enum class Matrix : std::uint8_t { Bt601, Bt709, Bt2020, Fcc, Smpte240m };

/// Limited ("TV", Y' 16–235 and chroma 16–240 at nominal black to white) or full (0–255) codes.
enum class Range : std::uint8_t { Limited, Full };

struct Space {
    Matrix matrix = Matrix::Bt709;
    Range range = Range::Limited;
    bool operator==(const Space&) const = default;
};

/// The matrix of a picture whose file names none, by its coded size: BT.709 for high definition (720 rows or
/// more, or more than 1024 columns), BT.601 below.
[[nodiscard]] Matrix usual_matrix(std::uint32_t width, std::uint32_t height);

/// The space a picture is read in: the matrix and range its file names, and for what it leaves unnamed the usual
/// matrix of its size and limited range. Also the space the video writer writes a picture of that size in, with
/// nothing named.
[[nodiscard]] Space read_as(std::optional<Matrix> named_matrix, std::optional<Range> named_range, std::uint32_t width,
                            std::uint32_t height);

/// Both conversions of one space as affine maps. R'G'B' is in levels of 0 to 255 at nominal black to white; codes
/// are 8-bit code values. Neither way clips: a colour outside the other side's gamut or range (super-white,
/// saturated chroma) comes back unchanged when converted there and back, and rounding and clamping to bytes is
/// the caller's last step.
class Conversion {
  public:
    explicit Conversion(const Space& space);

    [[nodiscard]] std::array<float, 3> to_rgb(float y, float cb, float cr) const {
        const float l = (y - y0_) * y_scale_, u = (cb - 128) * c_scale_, v = (cr - 128) * c_scale_;
        return {l + r_cr_ * v, l + g_cb_ * u + g_cr_ * v, l + b_cb_ * u};
    }

    [[nodiscard]] std::array<float, 3> to_codes(float r, float g, float b) const {
        const float l = kr_ * r + kg_ * g + kb_ * b;
        return {y0_ + l * y_codes_, 128 + (b - l) * cb_codes_, 128 + (r - l) * cr_codes_};
    }

  private:
    float kr_, kg_, kb_;                   // luma weights
    float r_cr_, g_cb_, g_cr_, b_cb_;      // the inverse's chroma terms
    float y0_, y_scale_, c_scale_;         // code of black, and levels per code of luma and of chroma
    float y_codes_, cb_codes_, cr_codes_;  // codes per level of luma and of the two colour differences
};

}  // namespace kavro_media::yuv
