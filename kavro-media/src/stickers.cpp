// Sticker sheets and animated PNG writing.
//
// GIF animations are composed by our own reader over giflib, each frame only inside its own rectangle; APNG
// animations are decoded by FFmpeg's demuxer and decoder (which compose each frame onto the animation's canvas);
// animated WebP by libwebp's animation decoder, composed over a transparent canvas; every other file is one still
// picture. What an animation will cost is known from its headers, and one that would cost too much is refused
// before any frame is decoded.
#include "kavro_media/stickers.h"

#include "detail/av.h"
#include "detail/gif.h"
#include "detail/image.h"
#include "kavro_media/probe.h"

#include <fmt/format.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace kavro_media::stickers {

using picture::Picture;
namespace d = detail;

namespace {

using Sheet = tl::expected<StickerSheet, MediaError>;

MediaError unreadable() { return plain("This sticker couldn\u2019t be read."); }

// One frame of the file as decoded: the whole canvas, and how long it shows in milliseconds.
struct Decoded {
    Picture picture;
    double delay_ms = 0;
};

// The size of a sheet's frames for a first frame of `width` × `height`: at most MAX_WIDTH wide, the same shape.
d::Size sheet_size(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t w = std::min(width, MAX_WIDTH);
    return {w, static_cast<std::uint32_t>(
                   std::max(1.0, std::round(static_cast<double>(height) / width * static_cast<double>(w))))};
}

// Brings every kept frame to the sheet's frame size as soon as it is decoded, so that a long animation of large
// pictures never holds more than one of them at full size.
class Fitter {
  public:
    // False when the first frame has no area (the file gives no sheet).
    bool start(std::uint32_t first_width, std::uint32_t first_height) {
        if (first_width == 0 || first_height == 0) return false;
        width = first_width;
        height = first_height;
        size_ = sheet_size(width, height);
        resampler_.emplace(width, height, size_.width, size_.height, d::Filter::CatmullRom);
        return true;
    }
    bool fit(Picture& p) {
        if (width == 0 && !start(p.width, p.height)) return false;
        if (p.width == size_.width && p.height == size_.height) return true;
        p = p.width == width && p.height == height ? resampler_->window(p, 0, 0)
                                                   : d::resize(p, size_.width, size_.height, d::Filter::CatmullRom);
        return true;
    }
    // A frame of the first frame's size that is transparent but for `window`, at `at`. The fitter must be started.
    [[nodiscard]] Picture fit_window(const Picture& window, const d::gif::Rect& at) const {
        return resampler_->window(window, at.x, at.y);
    }
    std::uint32_t width = 0;  // the first frame's size as decoded
    std::uint32_t height = 0;

  private:
    d::Size size_;
    std::optional<d::Resampler> resampler_;
};

// Which decoded frames a sheet keeps: every `step`-th of `count`.
std::size_t step_of(std::size_t count) { return (count + MAX_FRAMES - 1) / MAX_FRAMES; }
// How many frames a sheet of `count` keeps.
std::size_t kept_of(std::size_t count) {
    const std::size_t step = std::max<std::size_t>(step_of(count), 1);
    return (count + step - 1) / step;
}

// What reading an animation may cost, in pixels decoded: past it, the animation is refused before a frame is
// decoded. Fitting a frame to the sheet reads every pixel of the canvas part it covers and writes every pixel of
// the kept frame. A resampled pixel costs 29 ns on one core of a busy machine against 19 ns for a pixel decoded
// from GIF data that compresses nothing; it is counted three times all the same, since a few bytes of frames
// strewn over a large screen ask for it while decoding asks for the bytes; a copied pixel counts a quarter. So
// this is a few seconds of work at most, and a sheet of at most 800 MB however tall its frames: 180 frames of
// 480 × 480 or 50 of 1280 × 720 stay within it, a 65520 × 1012 screen drawn on 40 times does not.
constexpr std::uint64_t MAX_WORK_PIXELS = std::uint64_t{3} << 26;

MediaError too_big() { return plain("This animation has too many large frames to use as a sticker."); }

// Whether reading an animation stays within MAX_WORK_PIXELS: decoding `decoded` pixels in all, and for each of the
// `kept` frames reading `read` pixels of the canvas for a first frame of `width` × `height`.
bool affordable(std::uint64_t decoded, std::size_t kept, std::uint64_t read, std::uint32_t width,
                std::uint32_t height) {
    const d::Size frame = sheet_size(width, height);
    const bool resampled = frame.width != width || frame.height != height;
    const std::uint64_t written = std::uint64_t{frame.width} * frame.height;
    const std::uint64_t per_frame = (resampled ? read * 3 : read / 4) + written;
    return decoded <= MAX_WORK_PIXELS && kept <= MAX_WORK_PIXELS / per_frame &&
           decoded + kept * per_frame <= MAX_WORK_PIXELS;
}

// The same for an animation whose decoder composes every one of its `count` frames over the whole
// `width` × `height` canvas (neither 0).
bool affordable_canvas(std::size_t count, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t canvas = std::uint64_t{width} * height;
    return count <= MAX_WORK_PIXELS / canvas && affordable(count * canvas, kept_of(count), canvas, width, height);
}

bool starts_with(std::span<const std::uint8_t> b, std::size_t at, std::string_view text) {
    return b.size() >= at + text.size() && std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// ---- Reading from memory through FFmpeg ----

struct Memory {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

int read_memory(void* opaque, std::uint8_t* buf, int size) {
    auto* m = static_cast<Memory*>(opaque);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->bytes.size() - m->at);
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buf, m->bytes.data() + m->at, n);
    m->at += n;
    return static_cast<int>(n);
}

std::int64_t seek_memory(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(opaque);
    const auto size = static_cast<std::int64_t>(m->bytes.size());
    if ((whence & AVSEEK_SIZE) != 0) return size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<std::int64_t>(m->at);
            break;
        case SEEK_END:
            base = size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    const std::int64_t to = base + offset;
    if (to < 0 || to > size) return AVERROR(EINVAL);
    m->at = static_cast<std::size_t>(to);
    return to;
}

struct IoFree {
    void operator()(AVIOContext* c) const {
        if (c != nullptr) av_freep(&c->buffer);
        avio_context_free(&c);
    }
};

// An FFmpeg demuxer reading from memory, positioned at its picture stream.
class MemoryInput {
  public:
    // False when the bytes cannot be opened by the named demuxer or hold no picture stream.
    bool open(std::span<const std::uint8_t> bytes, const char* demuxer) {
        memory_ = Memory{bytes, 0};
        constexpr int BUFFER = 64 * 1024;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(BUFFER));
        if (buffer == nullptr) return false;
        io_.reset(avio_alloc_context(buffer, BUFFER, 0, &memory_, read_memory, nullptr, seek_memory));
        if (!io_) {
            av_free(buffer);
            return false;
        }
        AVFormatContext* raw = avformat_alloc_context();
        if (raw == nullptr) return false;
        raw->pb = io_.get();
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        // avformat_open_input frees the context itself when it fails.
        if (avformat_open_input(&raw, nullptr, av_find_input_format(demuxer), nullptr) < 0) return false;
        input_.reset(raw);
        if (avformat_find_stream_info(raw, nullptr) < 0) return false;
        stream_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        return stream_ >= 0;
    }
    [[nodiscard]] AVFormatContext* get() const { return input_.get(); }
    [[nodiscard]] const AVStream* stream() const { return input_->streams[stream_]; }
    [[nodiscard]] int index() const { return stream_; }

  private:
    Memory memory_;
    // Declared before the input so that it is freed after it: the input reads through it until closed.
    std::unique_ptr<AVIOContext, IoFree> io_;
    d::InputPtr input_;
    int stream_ = -1;
};

// An animation read by the named demuxer: its canvas and its number of frames (one packet each).
struct Packets {
    std::size_t count = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The packets of an animation, counted without decoding.
Packets count_packets(std::span<const std::uint8_t> bytes, const char* demuxer) {
    MemoryInput in;
    if (!in.open(bytes, demuxer)) return {};
    auto pkt = d::new_packet();
    if (!pkt) return {};
    Packets p;
    p.width = static_cast<std::uint32_t>(std::max(in.stream()->codecpar->width, 0));
    p.height = static_cast<std::uint32_t>(std::max(in.stream()->codecpar->height, 0));
    d::Damage damage;
    while (d::next_packet(in.get(), pkt->get(), in.index(), damage, {}) == 0) {
        ++p.count;
        av_packet_unref(pkt->get());
    }
    return p;
}

// The frames of an animation read by the named FFmpeg demuxer, with each frame's delay in milliseconds as the
// demuxer gives it. Only frames whose index is a multiple of `step` are converted and kept; every frame is
// decoded, since later frames are composed over earlier ones. None on any error.
std::optional<std::vector<Decoded>> demux_frames(std::span<const std::uint8_t> bytes, const char* demuxer,
                                                 std::size_t step, Fitter& fitter) {
    MemoryInput in;
    if (!in.open(bytes, demuxer)) return std::nullopt;
    const AVStream* st = in.stream();
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr) return std::nullopt;
    d::CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return std::nullopt;
    ctx->max_pixels = d::MAX_PIXELS;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return std::nullopt;

    const double tick_ms = av_q2d(st->time_base) * 1000.0;
    std::vector<double> delays;  // per packet sent, in order: these decoders give one frame per packet
    std::vector<Decoded> out;
    std::size_t decoded = 0;
    d::StreamHooks hooks;
    hooks.sending = [&](const AVPacket& p) {
        delays.push_back(p.duration > 0 ? static_cast<double>(p.duration) * tick_ms : 0.0);
    };
    hooks.take = [&](AVFrame* f) -> tl::expected<bool, MediaError> {
        if (decoded % step == 0) {
            auto rgba = d::to_rgba(f);
            if (!rgba || !fitter.fit(*rgba)) return tl::make_unexpected(plain("The frame could not be kept."));
            const double delay = decoded < delays.size() ? delays[decoded] : 0.0;
            out.push_back(Decoded{std::move(*rgba), delay});
        }
        ++decoded;
        return false;
    };
    if (!d::decode_stream(in.get(), in.index(), ctx.get(), hooks)) return std::nullopt;
    return out;
}

// ---- APNG chunks ----

struct ApngFacts {
    bool animated = false;
    std::vector<double> delays_ms;  // per animation frame, from its frame control chunk
};

// Walks a PNG's chunks for the animation control chunk and each frame's delay.
ApngFacts apng_facts(std::span<const std::uint8_t> b) {
    ApngFacts f;
    std::size_t at = 8;
    while (at + 12 <= b.size()) {
        const std::uint32_t length = be32(&b[at]);
        if (length > b.size() - at - 12) break;
        const std::uint8_t* type = &b[at + 4];
        const std::uint8_t* data = &b[at + 8];
        if (std::memcmp(type, "acTL", 4) == 0) f.animated = true;
        if (std::memcmp(type, "fcTL", 4) == 0 && length >= 26) {
            const std::uint16_t num = be16(data + 20);
            const std::uint16_t den = be16(data + 22);
            f.delays_ms.push_back(den == 0 ? 0.0 : 1000.0 * num / den);
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += 12 + length;
    }
    return f;
}

// ---- Animated WebP ----

struct AnimFree {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

bool webp_animated(std::span<const std::uint8_t> b) {
    WebPData data{b.data(), b.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (demux == nullptr) return false;
    const bool animated = (WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
    WebPDemuxDelete(demux);
    return animated;
}

tl::expected<std::vector<Decoded>, MediaError> webp_frames(std::span<const std::uint8_t> b, Fitter& fitter) {
    WebPData data{b.data(), b.size()};
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) return tl::make_unexpected(unreadable());
    options.color_mode = MODE_RGBA;  // straight alpha, composed over a transparent canvas
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimFree> dec(WebPAnimDecoderNew(&data, &options));
    if (!dec) return tl::make_unexpected(unreadable());
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(dec.get(), &info) == 0) return tl::make_unexpected(unreadable());
    if (info.canvas_width == 0 || info.canvas_height == 0 ||
        std::int64_t{info.canvas_width} * info.canvas_height > d::MAX_PIXELS) {
        return tl::make_unexpected(unreadable());
    }
    if (!affordable_canvas(info.frame_count, info.canvas_width, info.canvas_height)) {
        return tl::make_unexpected(too_big());
    }
    const std::size_t step = std::max<std::size_t>(step_of(info.frame_count), 1);
    std::vector<Decoded> out;
    int previous = 0;
    for (std::size_t i = 0; WebPAnimDecoderHasMoreFrames(dec.get()) != 0; ++i) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (WebPAnimDecoderGetNext(dec.get(), &pixels, &timestamp) == 0) return tl::make_unexpected(unreadable());
        if (i % step == 0) {
            Picture p;
            p.width = info.canvas_width;
            p.height = info.canvas_height;
            p.rgba.assign(pixels, pixels + std::size_t{p.width} * p.height * 4);
            if (!fitter.fit(p)) return tl::make_unexpected(unreadable());
            out.push_back(Decoded{std::move(p), static_cast<double>(timestamp - previous)});
        }
        previous = timestamp;
    }
    return out;
}

// ---- Sheets ----

// The sheet of the kept (already fitted) frames: `kept[k]` is file frame k × step of `count`.
Sheet sheet_from(std::vector<Decoded> kept, std::size_t count, std::size_t step, const Fitter& fitter) {
    if (kept.empty() || fitter.width == 0) return tl::make_unexpected(unreadable());
    StickerSheet sheet;
    sheet.width = fitter.width;
    sheet.height = fitter.height;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        sheet.frames.push_back(std::move(kept[k].picture));
        const double delay = kept[k].delay_ms;
        const double frame_time = delay <= 10.0 ? 0.1 : delay / 1000.0;
        const std::size_t stands_for = std::min(count, (k + 1) * step) - std::min(count, k * step);
        sheet.durations.push_back(frame_time * static_cast<double>(std::max<std::size_t>(stands_for, 1)));
    }
    return sheet;
}

Sheet still_sheet(std::span<const std::uint8_t> bytes) {
    const auto format = d::format_of_bytes(bytes);
    if (!format) return tl::make_unexpected(unreadable());
    auto picture = d::decode_image(bytes, *format);
    Fitter fitter;
    if (!picture || !fitter.fit(*picture)) return tl::make_unexpected(unreadable());
    std::vector<Decoded> one;
    one.push_back(Decoded{std::move(*picture), 0.0});
    return sheet_from(std::move(one), 1, 1, fitter);
}

Sheet gif_sheet(std::span<const std::uint8_t> bytes) {
    const auto outline = d::gif::outline(bytes);
    if (!outline || outline->width == 0 || outline->height == 0 ||
        std::int64_t{outline->width} * outline->height > d::MAX_PIXELS) {
        return tl::make_unexpected(unreadable());
    }
    if (!affordable(outline->pixels, kept_of(outline->frames),
                    std::uint64_t{outline->drawn.width} * outline->drawn.height, outline->width, outline->height)) {
        return tl::make_unexpected(too_big());
    }
    Fitter fitter;
    if (!fitter.start(outline->width, outline->height)) return tl::make_unexpected(unreadable());
    const std::size_t step = step_of(outline->frames);
    std::vector<Decoded> kept;
    std::size_t i = 0;
    const bool played = d::gif::play(bytes, *outline, [&](const Picture& drawn, double delay_ms) {
        if (i++ % step == 0) kept.push_back(Decoded{fitter.fit_window(drawn, outline->drawn), delay_ms});
        return true;
    });
    if (!played) return tl::make_unexpected(unreadable());
    return sheet_from(std::move(kept), outline->frames, step, fitter);
}

Sheet apng_sheet(std::span<const std::uint8_t> bytes, const std::vector<double>& own_delays) {
    const Packets packets = count_packets(bytes, "apng");
    if (packets.count == 0 || packets.width == 0 || packets.height == 0) return tl::make_unexpected(unreadable());
    if (!affordable_canvas(packets.count, packets.width, packets.height)) {
        return tl::make_unexpected(too_big());
    }
    const std::size_t step = step_of(packets.count);
    Fitter fitter;
    auto kept = demux_frames(bytes, "apng", step, fitter);
    if (!kept) return tl::make_unexpected(unreadable());
    // The frame control chunks hold the delays exactly (FFmpeg substitutes its own rate for a zero delay).
    // A default picture outside the animation is decoded first but has no frame control chunk.
    const std::size_t skip = packets.count > own_delays.size() ? packets.count - own_delays.size() : 0;
    for (std::size_t k = 0; k < kept->size(); ++k) {
        const std::size_t i = k * step;
        (*kept)[k].delay_ms = i >= skip && i - skip < own_delays.size() ? own_delays[i - skip] : 0.0;
    }
    return sheet_from(std::move(*kept), packets.count, step, fitter);
}

// A picture file's format by its extension, in any case.
std::optional<d::ImageFormat> format_of_name(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return d::format_of_ext(ext);
}

}  // namespace

tl::expected<StickerSheet, MediaError> sheet_of(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, 0, "GIF8")) return gif_sheet(bytes);
    if (bytes.size() >= 13 && starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) {
        if (!webp_animated(bytes)) return still_sheet(bytes);
        Fitter fitter;
        auto frames = webp_frames(bytes, fitter);
        if (!frames) return tl::make_unexpected(frames.error());
        WebPData data{bytes.data(), bytes.size()};
        WebPDemuxer* demux = WebPDemux(&data);
        const std::size_t count = demux != nullptr ? WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT) : frames->size();
        if (demux != nullptr) WebPDemuxDelete(demux);
        return sheet_from(std::move(*frames), count, std::max<std::size_t>(step_of(count), 1), fitter);
    }
    if (starts_with(bytes, 0, "\x89PNG")) {
        const ApngFacts facts = apng_facts(bytes);
        if (facts.animated) return apng_sheet(bytes, facts.delays_ms);
    }
    return still_sheet(bytes);
}

tl::expected<StickerSheet, MediaError> read_sticker(const std::filesystem::path& path) {
    auto bytes = d::read_file(path, probe::MAX_MEDIA_BYTES);
    if (!bytes) return tl::make_unexpected(unreadable());
    return sheet_of(*bytes);
}

std::size_t frame_at(const StickerSheet& sheet, double seconds, bool once) {
    double total = 0;
    for (double d : sheet.durations) total += d;
    const std::size_t last = sheet.frames.empty() ? 0 : sheet.frames.size() - 1;
    if (!(total > 0) || !std::isfinite(seconds) || seconds <= 0) return 0;
    if (seconds >= total) {
        if (once) return last;
        seconds = std::fmod(seconds, total);
    }
    for (std::size_t i = 0; i < sheet.durations.size() && i <= last; ++i) {
        if (seconds < sheet.durations[i]) return i;
        seconds -= sheet.durations[i];
    }
    return last;
}

bool readable_animation(std::size_t count, std::uint32_t width, std::uint32_t height) {
    return count > 0 && width > 0 && height > 0 && affordable_canvas(count, width, height);
}

std::optional<PictureSize> picture_size(const std::filesystem::path& path) {
    const auto format = format_of_name(path);
    const auto size = format ? d::header_size(path, *format) : std::nullopt;
    if (!size) return std::nullopt;
    return PictureSize{size->width, size->height};
}

std::optional<std::vector<std::uint8_t>> fitted(const std::filesystem::path& path, std::uint32_t width,
                                                std::uint32_t height) {
    const auto format = format_of_name(path);
    if (!format || width == 0 || height == 0) return std::nullopt;
    // A picture's size is known from its header: one too large is never decoded.
    const auto size = d::header_size(path, *format);
    if (!size || std::uint64_t{size->width} * size->height > MAX_FRAME_PIXELS) return std::nullopt;
    const auto bytes = d::read_file(path, probe::MAX_MEDIA_BYTES);
    if (!bytes) return std::nullopt;
    auto picture = d::decode_image(*bytes, *format);
    if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
    const double scale =
        std::min(static_cast<double>(width) / picture->width, static_cast<double>(height) / picture->height);
    const auto m = static_cast<std::uint32_t>(std::max(1.0, std::round(scale * picture->width)));
    const auto o = static_cast<std::uint32_t>(std::max(1.0, std::round(scale * picture->height)));
    if (m != picture->width || o != picture->height) *picture = d::resize_triangle(*picture, m, o);
    std::vector<std::uint8_t> canvas(std::size_t{width} * height * 4, 0);
    const std::uint32_t x0 = width > m ? (width - m) / 2 : 0;
    const std::uint32_t y0 = height > o ? (height - o) / 2 : 0;
    for (std::uint32_t y = 0; y < o && y0 + y < height; ++y) {
        for (std::uint32_t x = 0; x < m && x0 + x < width; ++x) {
            const std::uint8_t* s = &picture->rgba[(std::size_t{y} * m + x) * 4];
            std::uint8_t* t = &canvas[(std::size_t{y0 + y} * width + x0 + x) * 4];
            // Over a transparent canvas a pixel keeps its colour; a fully transparent one leaves the canvas as is.
            if (s[3] != 0) std::memcpy(t, s, 4);
        }
    }
    return canvas;
}

tl::expected<std::vector<std::uint8_t>, MediaError> encode(std::uint32_t width, std::uint32_t height, std::uint32_t fps,
                                                           std::uint32_t count, const FrameSource& frames,
                                                           const std::function<void(std::uint32_t)>& progress) {
    if (count == 0) return tl::make_unexpected(plain("An animation needs at least one frame."));
    if (width == 0 || height == 0 || width > 0x7fffffffU || height > 0x7fffffffU) {
        return tl::make_unexpected(plain(fmt::format("A picture can\u2019t be {} \u00d7 {}.", width, height)));
    }
    const std::uint32_t rate = fps == 0 ? 1 : std::min<std::uint32_t>(fps, 50);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> data;
    d::put32(data, width);
    d::put32(data, height);
    data.insert(data.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    d::png_chunk(out, "IHDR", data);
    data.clear();
    d::put32(data, count);
    d::put32(data, 0);  // plays forever
    d::png_chunk(out, "acTL", data);
    std::uint32_t sequence = 0;
    const std::size_t frame_bytes = std::size_t{width} * height * 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto rgba = frames(i);
        if (!rgba) return tl::make_unexpected(plain(fmt::format("Picture {} couldn\u2019t be read.", i + 1)));
        if (rgba->size() != frame_bytes) {
            return tl::make_unexpected(plain(fmt::format("Frame {} is not {} \u00d7 {}.", i + 1, width, height)));
        }
        data.clear();
        d::put32(data, sequence++);
        d::put32(data, width);
        d::put32(data, height);
        d::put32(data, 0);  // x offset
        d::put32(data, 0);  // y offset
        d::put16(data, 1);  // delay 1 / rate seconds
        d::put16(data, static_cast<std::uint16_t>(rate));
        data.push_back(0);  // dispose: none
        data.push_back(0);  // blend: source
        d::png_chunk(out, "fcTL", data);
        auto deflated = d::png_rows(*rgba, width, height);
        if (!deflated) return tl::make_unexpected(plain("The frames couldn\u2019t be compressed."));
        if (i == 0) {
            d::png_chunk(out, "IDAT", *deflated);
        } else {
            data.clear();
            d::put32(data, sequence++);
            data.insert(data.end(), deflated->begin(), deflated->end());
            d::png_chunk(out, "fdAT", data);
        }
        if (progress) progress(i + 1);
    }
    d::png_chunk(out, "IEND", {});
    return out;
}

}  // namespace kavro_media::stickers
