/*
 * Carries pictures between encoded bytes and tightly packed RGBA. Bytes or an extension give a
 * format, and the format picks either a small header parser that reports a size without decoding
 * or an FFmpeg decoder whose frame to_rgba converts. A Picture can then be resized in two passes,
 * across into floats and down into bytes, with filter taps that a Resampler works out at
 * construction and its const window() reuses. JPEG goes out through TurboJPEG, while PNG is
 * assembled here chunk by chunk over zlib. Failures in reading, decoding and encoding come back as
 * an empty optional.
 */
#include "detail/image.h"

#include "detail/av.h"

#include <kavro_os/fs.h>

#include "kavro_core/base64.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace kavro_media::detail {

using picture::Picture;

// The comparison is exact, so "jpeg", "JPG" and ".jpg" give none. The formats named here are the
// ones whose headers header_size can read.
std::optional<ImageFormat> format_of_ext(std::string_view ext) {
    if (ext == "jpg") return ImageFormat::Jpeg;
    if (ext == "png") return ImageFormat::Png;
    if (ext == "webp") return ImageFormat::Webp;
    return std::nullopt;
}

// No two of these signatures share a first byte, so the order of the tests does not affect the
// answer. Input that is empty or too short for a signature fails that test.
std::optional<ImageFormat> format_of_bytes(std::span<const std::uint8_t> b) {
    auto starts = [&](std::string_view sig, std::size_t at = 0) {
        // The length is compared before the bytes, so memcmp stays inside the span; the "WEBP"
        // test at offset 8 thus needs 12 bytes.
        return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
    };
    if (starts("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n")) return ImageFormat::Png;
    // Bytes 4 to 7 hold the RIFF length and are skipped. "RIFF" alone would also match other
    // containers, such as WAV.
    if (starts("RIFF") && starts("WEBP", 8)) return ImageFormat::Webp;
    if (starts("GIF87a") || starts("GIF89a")) return ImageFormat::Gif;
    if (starts("BM")) return ImageFormat::Bmp;
    // The explicit length keeps the zero byte in the signature. Built from the bare literal, the
    // view would end at that zero and compare just "MM" for big-endian TIFF.
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ImageFormat::Tiff;
    return std::nullopt;
}

namespace {

// Bytes are widened to unsigned 32 bits before shifting, so be32 can fill the top bit without
// touching a sign. Bytes 01 02 read as 258 here and as 513 in le16.
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
std::uint32_t le16(const std::uint8_t* p) { return (std::uint32_t{p[1]} << 8) | p[0]; }
std::uint32_t le24(const std::uint8_t* p) { return le16(p) | (std::uint32_t{p[2]} << 16); }

// Reads `n` bytes at `offset`; false when the file is shorter.
bool read_at(std::ifstream& in, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    // seekg does nothing while failbit is set, so the state left by an earlier short read has to
    // be cleared before moving.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return in.good() || (in.eof() && static_cast<std::size_t>(in.gcount()) == n);
}

// The 24 bytes are the 8-byte signature, the first chunk's length and type, then width at 16 and
// height at 20. IHDR has to be the first chunk for these fixed offsets to hold.
std::optional<Size> png_size(std::ifstream& in) {
    std::array<std::uint8_t, 24> h{};
    if (!read_at(in, 0, h.data(), h.size())) return std::nullopt;
    if (std::memcmp(h.data(), "\x89PNG\r\n\x1A\n", 8) != 0 || std::memcmp(h.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    return Size{be32(h.data() + 16), be32(h.data() + 20)};
}

// The 12-byte RIFF header is followed by one chunk header, so the first chunk's payload starts at
// byte 20. Its type decides where the size lies; 30 bytes reach the end of the longest layout, and
// a shorter file gives none whatever its type.
std::optional<Size> webp_size(std::ifstream& in) {
    std::array<std::uint8_t, 30> h{};
    if (!read_at(in, 0, h.data(), h.size())) return std::nullopt;
    if (std::memcmp(h.data(), "RIFF", 4) != 0 || std::memcmp(h.data() + 8, "WEBP", 4) != 0) return std::nullopt;
    const std::uint8_t* c = h.data() + 12;
    // The extended header stores each side minus one in 24 bits, after four bytes of flags and
    // reserved space: a stored 99 means 100 pixels.
    if (std::memcmp(c, "VP8X", 4) == 0) return Size{le24(h.data() + 24) + 1, le24(h.data() + 27) + 1};
    if (std::memcmp(c, "VP8 ", 4) == 0) {
        // Three bytes of frame tag precede this key-frame start code. The sides after it are
        // stored as they are, in the low 14 bits; the mask removes the two scaling bits above
        // them.
        if (h[23] != 0x9D || h[24] != 0x01 || h[25] != 0x2A) return std::nullopt;
        return Size{le16(h.data() + 26) & 0x3FFF, le16(h.data() + 28) & 0x3FFF};
    }
    if (std::memcmp(c, "VP8L", 4) == 0) {
        if (h[20] != 0x2F) return std::nullopt;
        // Lossless data packs both sides, minus one, into 28 consecutive bits after the signature
        // byte. For 100 × 50 the low 14 bits hold 99 and the next 14 hold 49.
        std::uint32_t bits = le16(h.data() + 21) | (le16(h.data() + 23) << 16);
        return Size{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    return std::nullopt;
}

// `at` stays on the 0xFF of the marker being examined, and read_at seeks for each read, so segment
// contents are skipped unread. An embedded thumbnail inside a segment is therefore not mistaken
// for the picture's own frame header.
std::optional<Size> jpeg_size(std::ifstream& in) {
    std::array<std::uint8_t, 9> b{};
    if (!read_at(in, 0, b.data(), 2) || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    std::uint64_t at = 2;
    // Bounded walk over the marker segments up to the first frame header.
    for (int segments = 0; segments < 100'000; ++segments) {
        if (!read_at(in, at, b.data(), 2) || b[0] != 0xFF) return std::nullopt;
        std::uint8_t marker = b[1];
        if (marker == 0xFF) {  // fill byte
            at += 1;
            continue;
        }
        // These markers stand alone, with no length field, so just the two marker bytes are
        // stepped over.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before any frame header
        if (!read_at(in, at + 2, b.data(), 2)) return std::nullopt;
        std::uint32_t len = be16(b.data());
        // The length counts its own two bytes, so a smaller value is malformed.
        if (len < 2) return std::nullopt;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning), which share the range.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // After the length come one byte of precision, then height, then width. That makes 2 +
            // 5 = 7 bytes at least, and puts the height at b[1] before the width at b[3].
            if (len < 7 || !read_at(in, at + 4, b.data(), 5)) return std::nullopt;
            return Size{be16(b.data() + 3), be16(b.data() + 1)};
        }
        // The marker's two bytes are not part of the length: a segment at 2 with length 16 puts
        // the next marker at 2 + 2 + 16 = 20.
        at += 2 + len;
    }
    return std::nullopt;
}

AVCodecID codec_of(ImageFormat f) {
    switch (f) {
        case ImageFormat::Jpeg:
            return AV_CODEC_ID_MJPEG;
        case ImageFormat::Png:
            return AV_CODEC_ID_PNG;
        case ImageFormat::Webp:
            return AV_CODEC_ID_WEBP;
        case ImageFormat::Gif:
            return AV_CODEC_ID_GIF;
        case ImageFormat::Bmp:
            return AV_CODEC_ID_BMP;
        case ImageFormat::Tiff:
            return AV_CODEC_ID_TIFF;
    }
    return AV_CODEC_ID_NONE;
}

}  // namespace

// Source and destination sizes are equal, so swscale changes just the pixel format. The frame's
// planes and padded lines become one plane with a stride of exactly width × 4, which the rest of
// the code relies on when it indexes `rgba`.
std::optional<Picture> to_rgba(const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0) return std::nullopt;
    SwsPtr sws(sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                              AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                              nullptr));
    if (!sws) return std::nullopt;
    Picture p;
    p.width = static_cast<std::uint32_t>(f->width);
    p.height = static_cast<std::uint32_t>(f->height);
    // The first factor is widened to size_t so that the product is not computed in 32 bits.
    p.rgba.resize(std::size_t{p.width} * p.height * 4);
    std::uint8_t* dst[4] = {p.rgba.data(), nullptr, nullptr, nullptr};
    int dst_stride[4] = {f->width * 4, 0, 0, 0};
    // sws_scale returns the number of lines written; anything but the full height means an
    // incomplete picture, which is dropped.
    if (sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, dst_stride) != f->height) return std::nullopt;
    return p;
}

// Reports what the header declares, without applying the decoder's pixel bound. The caller names
// the format, and a file of another kind fails the parser's signature check. GIF, BMP and TIFF
// give none.
std::optional<Size> header_size(const std::filesystem::path& path, ImageFormat format) {
    // Only a regular file is opened: opening a FIFO would wait for a writer forever.
    std::error_code ec;
    // The error_code overload turns a missing or unreachable path into false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::optional<Size> s;
    switch (format) {
        case ImageFormat::Jpeg:
            s = jpeg_size(in);
            break;
        case ImageFormat::Png:
            s = png_size(in);
            break;
        case ImageFormat::Webp:
            s = webp_size(in);
            break;
        default:
            return std::nullopt;
    }
    // A header can declare a zero side, for instance a JPEG that gives its height later. Such a
    // size becomes none, so a returned size has both sides above zero.
    if (s && (s->width == 0 || s->height == 0)) return std::nullopt;
    return s;
}

// Sends the whole file as one packet, takes the first frame the decoder gives and converts it with
// to_rgba. The smart pointers release the context, packet and frame on each early return.
std::optional<Picture> decode_image(std::span<const std::uint8_t> bytes, ImageFormat format) {
    // FFmpeg takes the packet size as an int and adds its padding to it, so the sum must stay
    // within INT32_MAX.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
        return std::nullopt;
    }
    const AVCodec* codec = avcodec_find_decoder(codec_of(format));
    if (codec == nullptr) return std::nullopt;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) return std::nullopt;
    // Has to be set before the codec is opened and fed, so that a picture declaring too many
    // pixels is refused by the decoder.
    ctx->max_pixels = MAX_PIXELS;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return std::nullopt;
    auto pkt = new_packet();
    auto frame = new_frame();
    if (!pkt || !frame) return std::nullopt;
    // The packet gets its own buffer because FFmpeg's readers may run past the data into zeroed
    // padding, which the caller's span does not promise.
    if (av_new_packet(pkt->get(), static_cast<int>(bytes.size())) < 0) return std::nullopt;
    std::memcpy((*pkt)->data, bytes.data(), bytes.size());
    (*pkt)->flags |= AV_PKT_FLAG_KEY;
    if (avcodec_send_packet(ctx.get(), pkt->get()) < 0) return std::nullopt;
    int r = avcodec_receive_frame(ctx.get(), frame->get());
    if (answer_of(r) == Answer::Again) {
        // A decoder that holds its one picture back gives it out at the end of the stream.
        if (answer_of(avcodec_send_packet(ctx.get(), nullptr)) != Answer::Done) return std::nullopt;
        // This result replaces the first one, so the check below covers both paths.
        r = avcodec_receive_frame(ctx.get(), frame->get());
    }
    if (r < 0) return std::nullopt;
    return to_rgba(frame->get());
}

namespace {

// The filter's reach in source pixels at scale 1, and its weight at distance `d`.
double radius_of(Filter f) {
    switch (f) {
        case Filter::Triangle:
            return 1.0;
        case Filter::CatmullRom:
            return 2.0;
        case Filter::Lanczos3:
            return 3.0;
    }
    return 1.0;
}

// The normalised sinc, 1 at zero and 0 at other whole numbers apart from rounding. Zero is handled
// apart because the formula would divide 0 by 0.
double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double weight_of(Filter f, double d) {
    d = std::abs(d);
    if (f == Filter::Triangle) return std::max(0.0, 1.0 - d);
    if (f == Filter::Lanczos3) return d < 3.0 ? sinc(d) * sinc(d / 3.0) : 0.0;
    // Catmull-Rom: the cubic through the neighbours with tangents from the samples on either side.
    if (d < 1.0) return (1.5 * d - 2.5) * d * d + 1.0;
    // This outer part is negative, for example −0.0625 at 1.5, so weighted sums can leave 0 to
    // 255; window_down clamps them. Both pieces give 0 at distance 1 and so join without a step.
    if (d < 2.0) return ((-0.5 * d + 2.5) * d - 4.0) * d + 2.0;
    return 0.0;
}

// Works out one axis: which source samples feed each output and with what weight. Both lengths
// must be above zero, which the Resampler constructor ensures. With a triangle from 4 to 2, the
// scale and support are 2 and output 0 is centred at 1.0; samples 0, 1 and 2 weigh 0.75, 0.75 and
// 0.25, and dividing by 1.75 gives 3/7, 3/7 and 1/7.
Resampler::Taps taps(std::uint32_t src, std::uint32_t dst, Filter filter) {
    Resampler::Taps t;
    double scale = static_cast<double>(src) / dst;
    // When shrinking, the filter is stretched by the scale so that source pixels between output
    // centres still count. When enlarging it keeps its own width.
    double widen = std::max(scale, 1.0);
    double support = radius_of(filter) * widen;
    // From floor to ceil the reach spans fewer than 2 × support + 2 samples, so this many slots
    // hold the taps of any output.
    t.max_taps = static_cast<std::size_t>(std::ceil(support) * 2 + 1);
    t.first.resize(dst);
    t.count.resize(dst);
    t.weights.assign(std::size_t{dst} * t.max_taps, 0.0f);
    for (std::uint32_t x = 0; x < dst; ++x) {
        // Pixel centres lie at half coordinates. Leaving out the 0.5 would shift the picture
        // towards one corner.
        double centre = (x + 0.5) * scale;
        auto lo = static_cast<std::int64_t>(std::floor(centre - support));
        auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
        // Taps outside the source are dropped, and the division by `sum` shares their weight among
        // the rest, so borders do not darken.
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, src);
        double sum = 0;
        std::size_t n = 0;
        float* w = &t.weights[x * t.max_taps];
        for (std::int64_t i = lo; i < hi && n < t.max_taps; ++i, ++n) {
            double v = weight_of(filter, (static_cast<double>(i) + 0.5 - centre) / widen);
            w[n] = static_cast<float>(v);
            sum += v;
        }
        // Without this case the division below would be by zero, or would turn the signs of the
        // weights.
        if (sum <= 0) {  // a point exactly between taps: take the nearest sample
            n = 1;
            lo = std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), 0, src - 1);
            w[0] = 1.0f;
            sum = 1.0;
        }
        // Weights that add up to 1 keep a flat colour at its value.
        for (std::size_t k = 0; k < n; ++k) w[k] = static_cast<float>(w[k] / sum);
        t.first[x] = static_cast<std::uint32_t>(lo);
        t.count[x] = static_cast<std::uint32_t>(n);
    }
    return t;
}

// `a` is the byte to the left, `b` the one above and `c` the one above left. Ties must go in the
// order a, b, c, because a PNG decoder repeats the same choice. For 100, 50, 50 the estimate is
// 100, so `a` is taken.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

Picture resize_triangle(const Picture& p, std::uint32_t width, std::uint32_t height) {
    return resize(p, width, height, Filter::Triangle);
}

Picture resize(const Picture& p, std::uint32_t width, std::uint32_t height, Filter filter) {
    // A picture with fewer bytes than its size needs is not handed back as it is: window() answers
    // it with a transparent picture of the requested size.
    const bool whole = p.width > 0 && p.height > 0 && p.rgba.size() >= std::size_t{p.width} * p.height * 4;
    if (whole && width == p.width && height == p.height) return p;
    return Resampler(p.width, p.height, width, height, filter).window(p, 0, 0);
}

Resampler::Resampler(std::uint32_t from_width, std::uint32_t from_height, std::uint32_t width, std::uint32_t height,
                     Filter filter)
    : from_width_(from_width), from_height_(from_height), width_(std::max(width, 1u)), height_(std::max(height, 1u)) {
    // Taps stay empty for a source without area or a resize that changes nothing, and window()
    // returns before using them in both cases. If just one side changes, both axes still get taps,
    // since both passes run.
    if (from_width_ > 0 && from_height_ > 0 && (width_ != from_width_ || height_ != from_height_)) {
        x_ = taps(from_width_, width_, filter);
        y_ = taps(from_height_, height_, filter);
    }
}

namespace {

// The pass across: the window's wh rows resized to `width` into floats. Outside the window the picture is 0, so
// only the taps that reach into it are summed, and only the outputs they reach are computed.
std::vector<float> window_across(const Resampler::Taps& taps, const Picture& window, std::uint32_t x0, std::uint32_t ww,
                                 std::uint32_t wh, std::uint32_t width) {
    // Holds the window's rows alone, so row 0 here is source row y0. Outputs skipped below keep
    // the initial 0.
    std::vector<float> mid(std::size_t{width} * wh * 4, 0.0f);
    for (std::uint32_t y = 0; y < wh; ++y) {
        // Rows are stepped by the window's full width, not by `ww`, which may have been clipped at
        // the source's right edge.
        const std::uint8_t* row = &window.rgba[std::size_t{y} * window.width * 4];
        float* out = &mid[std::size_t{y} * width * 4];
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t lo = taps.first[x], n = taps.count[x];
            if (lo + n <= x0 || lo >= x0 + ww) continue;
            const float* w = &taps.weights[x * taps.max_taps];
            // Four sums in registers rather than an array: this loop is most of a resize.
            float r0 = 0, g0 = 0, b0 = 0, a0 = 0;
            const std::uint32_t k1 = std::min(n, x0 + ww - lo);
            // Trims the taps to the window. With x0 = 10, ww = 4 and five taps from 7, k runs over
            // 3 and 4: source columns 10 and 11, window columns 0 and 1.
            for (std::uint32_t k = lo < x0 ? x0 - lo : 0; k < k1; ++k) {
                const std::uint8_t* s = row + std::size_t{lo + k - x0} * 4;
                const float wk = w[k];
                r0 += wk * s[0];
                g0 += wk * s[1];
                b0 += wk * s[2];
                a0 += wk * s[3];
            }
            out[x * 4 + 0] = r0;
            out[x * 4 + 1] = g0;
            out[x * 4 + 2] = b0;
            out[x * 4 + 3] = a0;
        }
    }
    return mid;
}

// The pass down: the rows resized across, of the window's wh rows from y0 on, into the bytes of the picture of
// `width` by `height`.
void window_down(const Resampler::Taps& taps, const std::vector<float>& mid, std::uint32_t y0, std::uint32_t wh,
                 std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& rgba) {
    std::vector<float> acc(std::size_t{width} * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t lo = taps.first[y], n = taps.count[y];
        // A skipped row is left as it was, so the caller has to pass `rgba` already zeroed.
        if (lo + n <= y0 || lo >= y0 + wh) continue;
        const float* w = &taps.weights[y * taps.max_taps];
        std::uint8_t* out = &rgba[std::size_t{y} * width * 4];
        const std::uint32_t k0 = lo < y0 ? y0 - lo : 0, k1 = std::min(n, y0 + wh - lo);
        // Row by row of the taps, so that both rows are read in order; each output still sums its taps in the
        // same order, so the result is the same to the bit as summing them one output at a time.
        const std::size_t line = std::size_t{width} * 4;
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (std::uint32_t k = k0; k < k1; ++k) {
            const float wk = w[k];
            const float* src = &mid[std::size_t{lo + k - y0} * line];
            float* a = acc.data();
            for (std::size_t x = 0; x < line; ++x) a[x] += wk * src[x];
        }
        for (std::size_t x = 0; x < line; ++x) {
            // Rounding and clamping come before the narrowing cast: a filter overshoot of 260.4
            // becomes 255, where the cast alone would wrap it to 4.
            out[x] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[x]), 0L, 255L));
        }
    }
}

}  // namespace

// Takes the cheapest route that fits: a plain copy, an empty picture, a paste at equal size, or
// the two filter passes.
Picture Resampler::window(const Picture& window, std::uint32_t x0, std::uint32_t y0) const {
    const bool same = width_ == from_width_ && height_ == from_height_;
    if (same && x0 == 0 && y0 == 0 && window.width == width_ && window.height == height_ &&
        window.rgba.size() == std::size_t{width_} * height_ * 4) {
        return window;
    }
    Picture r{std::vector<std::uint8_t>(std::size_t{width_} * height_ * 4, 0), width_, height_};
    // Besides refusing windows without usable pixels, this keeps x0 and y0 below the source size,
    // so the unsigned subtractions that follow cannot wrap.
    if (window.width == 0 || window.height == 0 || window.rgba.size() < std::size_t{window.width} * window.height * 4 ||
        x0 >= from_width_ || y0 >= from_height_) {
        return r;
    }
    const std::uint32_t ww = std::min(window.width, from_width_ - x0);
    const std::uint32_t wh = std::min(window.height, from_height_ - y0);
    // Equal sizes have no taps, so the window is pasted row by row here. The two pictures have
    // different strides, which rules out one single copy.
    if (same) {
        for (std::uint32_t y = 0; y < wh; ++y) {
            std::memcpy(&r.rgba[(std::size_t{y0 + y} * width_ + x0) * 4],
                        &window.rgba[std::size_t{y} * window.width * 4], std::size_t{ww} * 4);
        }
        return r;
    }
    // Horizontal pass over the window's rows into floats, then vertical pass into bytes.
    const std::vector<float> mid = window_across(x_, window, x0, ww, wh, width_);
    window_down(y_, mid, y0, wh, width_, height_, r.rgba);
    return r;
}

// Fitting 1920 × 1080 into 512 gives a factor of 0.2667 and so 512 × 288. For 10000 × 3 in 100 the
// short side rounds to 0 and is raised to 1. The 1u in the maximum keeps an empty picture from
// dividing by zero.
Size fit_box(std::uint32_t width, std::uint32_t height, std::uint32_t box) {
    double longest = std::max({width, height, 1u});
    double factor = std::min(static_cast<double>(box) / longest, 1.0);
    auto side = [&](std::uint32_t s) {
        return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::round(factor * s)), 1);
    };
    return Size{side(width), side(height)};
}

std::optional<std::string> encode_jpeg(const Picture& p, int quality) {
    if (p.width == 0 || p.height == 0 || p.rgba.size() < std::size_t{p.width} * p.height * 4) return std::nullopt;
    // The pitch passed below is width × 4 as an int, so the width is limited to a quarter of its
    // range.
    if (p.width > INT32_MAX / 4 || p.height > INT32_MAX) return std::nullopt;
    tjhandle h = tjInitCompress();
    if (h == nullptr) return std::nullopt;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With `out` null TurboJPEG allocates the buffer itself. RGBX makes it ignore the fourth byte,
    // and 4:2:0 stores colour at half resolution both ways.
    int r = tjCompress2(h, p.rgba.data(), static_cast<int>(p.width), static_cast<int>(p.width * 4),
                        static_cast<int>(p.height), TJPF_RGBX, &out, &size, TJSAMP_420, quality, 0);
    std::optional<std::string> result;
    // The bytes are copied out before tjFree releases them. Success and failure both run on
    // through the same two release calls.
    if (r == 0 && out != nullptr) result = std::string(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(h);
    return result;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // `shift` must be signed, as the loop ends when it reaches −8. The value 258 is written as 00
    // 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// `type` must point to at least four characters. Empty data is valid and gives a chunk with length
// 0, as IEND needs.
void png_chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // Marked after the length is written, because a PNG chunk's CRC covers the type and data but
    // not the length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

namespace {

// Hands `put` each byte of `row` filtered by PNG filter `f` (0 none, 1 sub, 2 up, 3 average, 4 Paeth), with its
// index; `up` is the row above (zeros for the first).
template <class Put>
void each_filtered(const std::uint8_t* row, const std::uint8_t* up, std::size_t stride, std::size_t f, Put&& put) {
    // The first pixel's four bytes have no left neighbour, so the filters that look left treat it
    // as 0 there.
    const std::size_t head = std::min<std::size_t>(4, stride);
    // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and a decoder adding 10
    // gets 5 back. Predictions come from the unfiltered rows, so the output needs a buffer of its
    // own.
    const auto at = [&](std::size_t i, int predicted) { put(i, static_cast<std::uint8_t>(row[i] - predicted)); };
    // One filter at a time over the whole row, each in a loop of its own: choosing the filter for every byte took
    // twice as long under the sanitizers.
    switch (f) {
        case 0:
            for (std::size_t i = 0; i < stride; ++i) at(i, 0);
            break;
        case 1:
            for (std::size_t i = 0; i < head; ++i) at(i, 0);
            for (std::size_t i = head; i < stride; ++i) at(i, row[i - 4]);
            break;
        case 2:
            for (std::size_t i = 0; i < stride; ++i) at(i, up[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < head; ++i) at(i, up[i] / 2);
            // The sum is taken as int, so two large bytes do not wrap before being halved.
            for (std::size_t i = head; i < stride; ++i) at(i, (row[i - 4] + up[i]) / 2);
            break;
        default:
            for (std::size_t i = 0; i < head; ++i) at(i, paeth(0, up[i], 0));
            for (std::size_t i = head; i < stride; ++i) at(i, paeth(row[i - 4], up[i], up[i - 4]));
            break;
    }
}

}  // namespace

// The picture's rows, each filtered by whichever of the five PNG filters gives the smallest sum of absolute
// values (the usual adaptive choice), then deflated at zlib's default level. Each filter's sum is taken without
// writing the row out; only the chosen filter writes it, straight into place.
std::optional<std::vector<std::uint8_t>> png_rows(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                  std::uint32_t height) {
    // `rgba` must hold at least width × 4 × height bytes; encode_png checks this before calling.
    // Each filtered row is one byte longer than the stride, for the filter number in front.
    const std::size_t stride = std::size_t{width} * 4;
    std::vector<std::uint8_t> filtered((stride + 1) * height);
    const std::vector<std::uint8_t> zero(stride, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + y * stride;
        const std::uint8_t* up = y == 0 ? zero.data() : row - stride;
        std::size_t best = 0;
        std::uint64_t best_sum = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t f = 0; f < 5; ++f) {
            std::uint64_t sum = 0;
            // The byte's absolute value as a signed byte, without a comparison: the sign's mask flips and corrects.
            each_filtered(row, up, stride, f, [&sum](std::size_t, std::uint8_t v) {
                // Stored 251 is −5 as a signed byte: the mask is −1, the flip gives 4 and
                // subtracting the mask gives 5. Small steps down thus count as little as small
                // steps up.
                const int s = static_cast<std::int8_t>(v);
                const int mask = s >> 7;
                sum += static_cast<std::uint64_t>((s ^ mask) - mask);
            });
            // The strict comparison leaves ties with the lower filter number.
            if (sum < best_sum) {
                best_sum = sum;
                best = f;
            }
        }
        std::uint8_t* out = &filtered[y * (stride + 1)];
        out[0] = static_cast<std::uint8_t>(best);
        each_filtered(row, up, stride, best, [out](std::size_t i, std::uint8_t v) { out[i + 1] = v; });
    }
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    // compressBound gives the worst case, so the output fits. `size` goes in as the capacity and
    // comes back as the length used, to which the vector is then cut.
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::optional<std::vector<std::uint8_t>> encode_png(const Picture& p) {
    // PNG limits each side to 31 bits. The byte count is checked here because png_rows reads the
    // rows through raw pointers.
    if (p.width == 0 || p.height == 0 || p.width > 0x7fffffffU || p.height > 0x7fffffffU ||
        p.rgba.size() < std::size_t{p.width} * p.height * 4) {
        return std::nullopt;
    }
    auto rows = png_rows(p.rgba, p.width, p.height);
    if (!rows) return std::nullopt;
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, p.width);
    put32(header, p.height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    // The order is fixed by the format: IHDR first, then the image data, here as a single IDAT,
    // and IEND last.
    png_chunk(out, "IHDR", header);
    png_chunk(out, "IDAT", *rows);
    png_chunk(out, "IEND", {});
    return out;
}

std::optional<std::string> jpeg_data_url(const Picture& p) {
    auto jpeg = encode_jpeg(p, 70);
    // A picture that encode_jpeg refuses, such as one without area, gives none and not a bare
    // prefix.
    if (!jpeg) return std::nullopt;
    return "data:image/jpeg;base64," + kavro_core::base64::encode(*jpeg);
}

std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::uint64_t limit) {
    auto bytes = kavro_os::read_all(path);
    // A file of exactly `limit` bytes still passes.
    if (!bytes || bytes->size() > limit) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace kavro_media::detail
