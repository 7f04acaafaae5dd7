/*
 * Converts between RGBA and planar YUV 4:2:0 one horizontal band at a time, without changing the
 * size. Reading takes a band out of a whole frame's planes, while writing returns planes that hold
 * just the band. Each direction keeps its own scaler between calls, so bands of equal size reuse
 * it, and calls on one object must not overlap. A refused size or a failed conversion gives an
 * empty vector.
 */
#include "kavro_media/planes.h"

#include "detail/av.h"
#include "detail/convert.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace kavro_media::planes {

namespace {

// A scaler between RGBA and YUV 4:2:0 of one size, made again only when the size changes.
struct Scaler {
    detail::SwsPtr sws;
    std::uint32_t width = 0, rows = 0;

    SwsContext* get(std::uint32_t w, std::uint32_t h, bool to_rgba) {
        // The direction is not compared, so one Scaler must serve a single direction; that is why
        // Impl holds two.
        if (sws && width == w && rows == h) return sws.get();
        sws.reset(sws_alloc_context());
        if (!sws) return nullptr;
        SwsContext* c = sws.get();
        const auto yuv = AV_PIX_FMT_YUV420P, rgba = AV_PIX_FMT_RGBA;
        av_opt_set_int(c, "srcw", w, 0);
        av_opt_set_int(c, "srch", h, 0);
        av_opt_set_int(c, "src_format", to_rgba ? yuv : rgba, 0);
        av_opt_set_int(c, "dstw", w, 0);
        av_opt_set_int(c, "dsth", h, 0);
        av_opt_set_int(c, "dst_format", to_rgba ? rgba : yuv, 0);
        av_opt_set_int(c, "sws_flags",
                       to_rgba ? detail::read_scale_flags(static_cast<int>(w)) : detail::WRITE_SCALE_FLAGS, 0);
        if (sws_init_context(c, nullptr, nullptr) < 0) {
            // Dropped so that a later call cannot match the old size and get a context that was
            // never set up.
            sws.reset();
            return nullptr;
        }
        detail::set_matrix(c, SWS_CS_ITU709, false, to_rgba);
        width = w;
        rows = h;
        return c;
    }
};

// Rounds up, so an odd side still has a chroma sample for its last pixel: 1081 gives 541.
std::size_t chroma(std::uint32_t n) { return (std::size_t{n} + 1) / 2; }

}  // namespace

struct Bands::Impl {
    Scaler reading, writing;
};

Bands::Bands() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Bands::~Bands() = default;
Bands::Bands(Bands&&) noexcept = default;
Bands& Bands::operator=(Bands&&) noexcept = default;

std::vector<std::uint8_t> Bands::to_rgba(std::span<const std::uint8_t> yuv, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t y0, std::uint32_t rows) {
    const std::size_t cw = chroma(width), ch = chroma(height);
    // Bands start and end on even rows, since one chroma row covers two luma rows. y0 is checked
    // against height first, or the unsigned subtraction could wrap.
    if (width == 0 || width % 2 != 0 || rows == 0 || rows % 2 != 0 || y0 % 2 != 0 || y0 > height ||
        rows > height - y0 || yuv.size() < std::size_t{width} * height + 2 * cw * ch)
        return {};
    SwsContext* c = impl_->reading.get(width, rows, true);
    if (c == nullptr) return {};
    const std::uint8_t* u = yuv.data() + std::size_t{width} * height;
    // Y, U and V lie one after another. In a 1920x1080 frame with y0 at 540, the band's luma
    // starts 540 rows in and its chroma 270 rows of 960 into each plane.
    const std::uint8_t* src[4] = {yuv.data() + std::size_t{y0} * width, u + (y0 / 2) * cw, u + cw * ch + (y0 / 2) * cw,
                                  nullptr};
    const int src_stride[4] = {static_cast<int>(width), static_cast<int>(cw), static_cast<int>(cw), 0};
    std::vector<std::uint8_t> out(std::size_t{width} * rows * 4);
    std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {static_cast<int>(width * 4), 0, 0, 0};
    // The scaler is made for the band's height, so the slice starts at 0 though the band may lie
    // lower in the frame.
    if (sws_scale(c, src, src_stride, 0, static_cast<int>(rows), dst, dst_stride) != static_cast<int>(rows)) return {};
    return out;
}

std::vector<std::uint8_t> Bands::to_planes(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                           std::uint32_t rows) {
    const std::size_t cw = chroma(width), ch = rows / 2;
    if (width == 0 || width % 2 != 0 || rows == 0 || rows % 2 != 0 || rgba.size() != std::size_t{width} * rows * 4)
        return {};
    SwsContext* c = impl_->writing.get(width, rows, false);
    if (c == nullptr) return {};
    // Sized for the band alone: 4x2 pixels take 8 luma bytes and 2 for each chroma plane, 12 in
    // all.
    std::vector<std::uint8_t> out(std::size_t{width} * rows + 2 * cw * ch);
    const std::uint8_t* src[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int src_stride[4] = {static_cast<int>(width * 4), 0, 0, 0};
    std::uint8_t* u = out.data() + std::size_t{width} * rows;
    std::uint8_t* dst[4] = {out.data(), u, u + cw * ch, nullptr};
    const int dst_stride[4] = {static_cast<int>(width), static_cast<int>(cw), static_cast<int>(cw), 0};
    if (sws_scale(c, src, src_stride, 0, static_cast<int>(rows), dst, dst_stride) < 0) return {};
    return out;
}

}  // namespace kavro_media::planes
