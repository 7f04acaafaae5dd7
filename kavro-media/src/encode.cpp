// The video writer.
#include "kavro_media/encode.h"

#include "detail/convert.h"
#include "detail/in_place.h"
#include "detail/output.h"
#include "kavro_media/probe.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

namespace kavro_media::encode {

using namespace kavro_media::detail;

std::atomic<std::uint8_t> ENCODER_PREFERENCE{0};

std::uint8_t encoder_preference_of(std::string_view text) {
    if (text == "hardware") return 1;
    if (text == "software") return 2;
    return 0;
}

VideoCodec VideoCodec::from_id(std::string_view id) {
    if (id == "hevc") return {Hevc};
    if (id == "hevc10") return {Hevc10};
    if (id == "vp9") return {Vp9};
    if (id == "av1") return {Av1};
    if (id == "prores") return {ProRes};
    if (id == "prores_hq") return {ProResHq};
    if (id == "prores_4444") return {ProRes4444};
    return {H264};
}

std::string_view VideoCodec::encoder_name() const {
    switch (value) {
        case H264:
            return "h264_videotoolbox";
        case Hevc:
        case Hevc10:
            return "hevc_videotoolbox";
        case Vp9:
            return "libvpx-vp9";
        case Av1:
            return "libsvtav1";
        case ProRes:
        case ProResHq:
        case ProRes4444:
            return "prores_ks";
    }
    return "h264_videotoolbox";
}

namespace {

// Slice threads of the RGBA conversion of large frames.
constexpr int CONVERT_THREADS = 4;

bool is_videotoolbox(VideoCodec c) {
    return c.value == VideoCodec::H264 || c.value == VideoCodec::Hevc || c.value == VideoCodec::Hevc10;
}

// Where the platform has no VideoToolbox, H.264 and HEVC are encoded in software.
const char* software_fallback(VideoCodec c) {
    if (c.value == VideoCodec::H264) return "libx264";
    return "libx265";
}

bool honours_alpha(VideoCodec c) {
    return c.value == VideoCodec::Hevc || c.value == VideoCodec::Vp9 || c.value == VideoCodec::ProRes4444;
}

AVPixelFormat pixel_format(VideoCodec c, bool alpha, bool software) {
    switch (c.value) {
        case VideoCodec::H264:
            // libx264 reads planar 4:2:0 as it is (it interleaves the chroma itself, into the same picture NV12 gives
            // it): decoded and held planes then go to it in place, with no copy on the way.
            return software ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
        case VideoCodec::Hevc:
            if (software) return AV_PIX_FMT_YUV420P;  // libx265 takes neither NV12 nor alpha
            return alpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12;
        case VideoCodec::Hevc10:
            return software ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_P010LE;
        case VideoCodec::Vp9:
        case VideoCodec::Av1:
            if (c.value == VideoCodec::Vp9 && alpha) return AV_PIX_FMT_YUVA420P;
            return AV_PIX_FMT_YUV420P;
        case VideoCodec::ProRes:
        case VideoCodec::ProResHq:
            return AV_PIX_FMT_YUV422P10LE;
        case VideoCodec::ProRes4444:
            return alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
    }
    return AV_PIX_FMT_YUV420P;
}

// The space every picture of a file is written in: what a reader would take a file of its size without tags to be,
// and the file says so too.
yuv::Space space_written(const EncodeSpec& spec) {
    return yuv::read_as(std::nullopt, std::nullopt, spec.width, spec.height);
}

struct DictOwner {
    AVDictionary* d = nullptr;
    ~DictOwner() { av_dict_free(&d); }
    void set(const char* k, const char* v) { av_dict_set(&d, k, v, 0); }
};

struct Setup {
    const AVCodec* codec = nullptr;
    bool software = false;  // the software stand-in of a VideoToolbox encoder
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool alpha = false;
};

// The picture's size, format, rate, bit rate, keyframe spacing and colour tags on the encoder's context.
void describe_video(AVCodecContext* c, const Setup& s, const EncodeSpec& spec, bool vt) {
    c->width = static_cast<int>(spec.width);
    c->height = static_cast<int>(spec.height);
    c->pix_fmt = s.format;
    c->time_base = AVRational{spec.fps_den, spec.fps_num};
    c->framerate = AVRational{spec.fps_num, spec.fps_den};
    c->bit_rate = spec.bitrate;
    if (spec.threads) c->thread_count = std::max(*spec.threads, 0);
    if (!vt && spec.constant_bitrate) {
        c->rc_max_rate = spec.bitrate;
        c->rc_min_rate = spec.bitrate;
        c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(spec.bitrate, 2'147'483'647));
    }
    double gop = std::round(spec.keyframe_seconds * spec.fps_num / spec.fps_den);
    c->gop_size = std::isfinite(gop) ? static_cast<int>(std::clamp(gop, 1.0, 1e6)) : 1;
    // The R'G'B' drawn is BT.709's (sRGB's primaries), whichever matrix carries it. A BGRA encoder converts into
    // Y'CbCr itself; its pictures are tagged BT.709 in full range.
    const bool rgb = s.format == AV_PIX_FMT_BGRA;
    const yuv::Space space = space_written(spec);
    c->colorspace = rgb ? AVCOL_SPC_BT709 : colorspace_tag(space.matrix);
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->color_range = rgb ? AVCOL_RANGE_JPEG : range_tag(space.range);
}

// The encoder's options: the codec's profile or speed, then those of the VideoToolbox encoder or of the software one.
void video_encoder_options(DictOwner& o, const Setup& s, const EncodeSpec& spec, EncoderMode mode, bool vt) {
    switch (spec.codec.value) {
        case VideoCodec::H264:
            o.set("profile", "high");
            break;
        case VideoCodec::Hevc:
            o.set("profile", "main");
            break;
        case VideoCodec::Hevc10:
            o.set("profile", "main10");
            break;
        case VideoCodec::Vp9:
            o.set("deadline", "good");
            o.set("cpu-used", "4");
            o.set("row-mt", "1");
            break;
        case VideoCodec::Av1:
            o.set("preset", "8");
            break;
        case VideoCodec::ProRes:
            o.set("profile", "standard");
            break;
        case VideoCodec::ProResHq:
            o.set("profile", "hq");
            break;
        case VideoCodec::ProRes4444:
            o.set("profile", "4444");
            break;
    }
    if (spec.codec.value >= VideoCodec::ProRes) o.set("vendor", "apl0");
    if (vt) {
        if (spec.codec.value == VideoCodec::Hevc && s.alpha) o.set("alpha_quality", "0.75");
        if (mode == EncoderMode::Automatic) o.set("allow_sw", "1");
        if (mode == EncoderMode::HardwareOnly) o.set("allow_sw", "0");
        if (mode == EncoderMode::SoftwareOnly) o.set("require_sw", "1");
        if (spec.constant_bitrate) o.set("constant_bit_rate", "1");
    } else if (s.software) {
        o.set("preset", spec.codec.value == VideoCodec::H264 ? "veryfast" : "fast");
        if (spec.fast_decode) o.set("tune", "fastdecode");
    }
}

tl::expected<CodecPtr, MediaError> open_video_encoder(const Setup& s, const EncodeSpec& spec, EncoderMode mode,
                                                      bool global_headers) {
    const auto fail = [](int r) { return tl::make_unexpected(err("The video encoder didn't start", av_error(r))); };
    CodecPtr ctx(avcodec_alloc_context3(s.codec));
    if (!ctx) return fail(AVERROR(ENOMEM));
    AVCodecContext* c = ctx.get();
    const bool vt = is_videotoolbox(spec.codec) && !s.software;
    describe_video(c, s, spec, vt);
    if (global_headers) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    DictOwner o;
    video_encoder_options(o, s, spec, mode, vt);
    bool quality_mode = spec.crf && (s.software || spec.codec.value == VideoCodec::Vp9);
    if (quality_mode) {
        o.set("crf", fmt::format("{}", *spec.crf).c_str());
        c->bit_rate = 0;
    }
    if (!av_codec_is_encoder(s.codec)) return fail(AVERROR_ENCODER_NOT_FOUND);
    if (int r = avcodec_open2(c, s.codec, &o.d); r < 0) return fail(r);
    return ctx;
}

}  // namespace

std::int64_t usable_dts(std::int64_t pts, std::int64_t dts, std::optional<std::int64_t> last_dts,
                        std::int64_t frames_sent) {
    // Compared without subtracting `dts`: an undefined one may be anywhere in the range.
    const bool usable =
        dts != AV_NOPTS_VALUE && dts <= pts && dts >= pts - frames_sent && (!last_dts || dts > *last_dts);
    if (usable) return dts;
    return last_dts ? *last_dts + 1 : pts - frames_sent;
}

std::pair<std::int32_t, std::int32_t> rate_fraction(double fps) {
    for (std::int32_t num : {24'000, 30'000, 60'000})
        if (std::abs(fps - num / 1001.0) < 0.001) return {num, 1001};
    return {static_cast<std::int32_t>(std::round(fps * 1000)), 1000};
}

bool can_encode(VideoCodec codec) {
    if (avcodec_find_encoder_by_name(std::string(codec.encoder_name()).c_str()) != nullptr) return true;
    return is_videotoolbox(codec) && avcodec_find_encoder_by_name(software_fallback(codec)) != nullptr;
}

struct VideoWriter::Impl {
    Output out;
    std::vector<Sound> tracks;
    std::string encoder_name;
    std::optional<Sound> sound;
    SwsPtr scaler;       // from RGBA
    SwsPtr bgrx_scaler;  // from the screen grabbers' BGRx, made with the first such picture
    FramePtr frame;      // in the encoder's format
    FramePtr source;     // borrows the caller's RGBA bytes during a conversion
    CodecPtr encoder;
    AVStream* stream = nullptr;
    std::int64_t counter = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    yuv::Space space;
    PacketPtr packet;
    std::optional<std::int64_t> last_dts;  // of the last packet written, in frame ticks

    tl::expected<void, MediaError> drain() {
        for (;;) {
            int r = avcodec_receive_packet(encoder.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return tl::make_unexpected(err("Encoding", av_error(r)));
            packet->stream_index = stream->index;
            if (packet->pts != AV_NOPTS_VALUE) {
                packet->dts = usable_dts(packet->pts, packet->dts, last_dts, counter);
                last_dts = packet->dts;
            }
            // Every frame lasts one tick of the frame rate; without it the muxer gives the last frame no time.
            if (packet->duration <= 0) packet->duration = 1;
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            r = out.write(packet.get());
            if (r < 0) return tl::make_unexpected(out.failed("Writing the video", r));
        }
    }
};

VideoWriter::VideoWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoWriter::VideoWriter(VideoWriter&&) noexcept = default;
VideoWriter& VideoWriter::operator=(VideoWriter&&) noexcept = default;
VideoWriter::~VideoWriter() = default;

namespace {

using Step = tl::expected<void, MediaError>;

// The frame size and rate an encoder can take.
bool spec_usable(const EncodeSpec& spec) {
    return spec.fps_num > 0 && spec.fps_den > 0 && spec.width > 0 && spec.height > 0 && spec.width <= 16384 &&
           spec.height <= 16384;
}

const char* muxer_of(Container c) {
    if (c == Container::Mov) return "mov";
    if (c == Container::WebM) return "webm";
    return "mp4";
}

// The encoder for the codec asked for, or its software stand-in where the platform has no VideoToolbox.
tl::expected<Setup, MediaError> choose_encoder(const EncodeSpec& spec) {
    Setup setup;
    setup.alpha = spec.alpha && honours_alpha(spec.codec);
    setup.codec = avcodec_find_encoder_by_name(std::string(spec.codec.encoder_name()).c_str());
    if (setup.codec == nullptr && is_videotoolbox(spec.codec)) {
        setup.codec = avcodec_find_encoder_by_name(software_fallback(spec.codec));
        setup.software = setup.codec != nullptr;
    }
    if (setup.codec == nullptr) {
        return tl::make_unexpected(plain(fmt::format("This computer has no {} encoder", spec.codec.encoder_name())));
    }
    setup.format = pixel_format(spec.codec, setup.alpha, setup.software);
    return setup;
}

// Opens the encoder in the mode the user prefers, falling back to the automatic mode when that fails.
tl::expected<CodecPtr, MediaError> open_preferred_encoder(const Setup& setup, const EncodeSpec& spec,
                                                          bool global_headers) {
    const std::uint8_t pref = ENCODER_PREFERENCE.load();
    tl::expected<CodecPtr, MediaError> enc = tl::make_unexpected(MediaError{});
    if (pref == 1 || pref == 2) {
        enc = open_video_encoder(setup, spec, pref == 1 ? EncoderMode::HardwareOnly : EncoderMode::SoftwareOnly,
                                 global_headers);
    }
    if (!enc) enc = open_video_encoder(setup, spec, EncoderMode::Automatic, global_headers);
    return enc;
}

// The video track, described from the open encoder.
tl::expected<AVStream*, MediaError> add_video_stream(AVFormatContext* oc, const Setup& setup,
                                                     const AVCodecContext* encoder, const EncodeSpec& spec) {
    AVStream* stream = avformat_new_stream(oc, setup.codec);
    if (stream == nullptr) return tl::make_unexpected(err("Video track", av_error(AVERROR(ENOMEM))));
    if (int r = avcodec_parameters_from_context(stream->codecpar, encoder); r < 0) {
        return tl::make_unexpected(err("Video track", av_error(r)));
    }
    stream->time_base = AVRational{spec.fps_den, spec.fps_num};
    if (spec.codec.value == VideoCodec::Hevc || spec.codec.value == VideoCodec::Hevc10) {
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    return stream;
}

// The attached cover picture's track, when the container takes one; null when there is no cover.
tl::expected<AVStream*, MediaError> add_cover_stream(AVFormatContext* oc, const EncodeSpec& spec) {
    if (spec.container == Container::WebM || !spec.cover) return nullptr;
    if (avcodec_find_encoder(AV_CODEC_ID_MJPEG) == nullptr) return tl::make_unexpected(plain("No JPEG writer"));
    AVStream* cover = avformat_new_stream(oc, nullptr);
    if (cover == nullptr) return tl::make_unexpected(err("The cover", av_error(AVERROR(ENOMEM))));
    cover->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    cover->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    cover->codecpar->width = static_cast<int>(spec.cover_width);
    cover->codecpar->height = static_cast<int>(spec.cover_height);
    cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
    return cover;
}

// Writes the cover's JPEG bytes as the one packet of its track.
Step write_cover(AVFormatContext* oc, AVStream* cover, AVPacket* packet, const std::string& bytes) {
    if (int r = av_new_packet(packet, static_cast<int>(bytes.size())); r < 0) {
        return tl::make_unexpected(err("The cover", av_error(r)));
    }
    std::copy(bytes.begin(), bytes.end(), packet->data);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = cover->index;
    if (int r = av_interleaved_write_frame(oc, packet); r < 0) {
        return tl::make_unexpected(err("The cover", av_error(r)));
    }
    return {};
}

// The RGBA to encoder-format conversion into `space`.
tl::expected<SwsPtr, MediaError> make_scaler(int width, int height, AVPixelFormat source, AVPixelFormat format,
                                             const yuv::Space& space) {
    SwsPtr scaler(sws_alloc_context());
    if (!scaler) return tl::make_unexpected(err("Colour conversion", av_error(AVERROR(ENOMEM))));
    SwsContext* sc = scaler.get();
    av_opt_set_int(sc, "srcw", width, 0);
    av_opt_set_int(sc, "srch", height, 0);
    av_opt_set_int(sc, "src_format", source, 0);
    av_opt_set_int(sc, "dstw", width, 0);
    av_opt_set_int(sc, "dsth", height, 0);
    av_opt_set_int(sc, "dst_format", format, 0);
    av_opt_set_int(sc, "sws_flags", detail::WRITE_SCALE_FLAGS, 0);
    // The conversion runs on the caller's thread between encoder calls: large frames are split over threads so
    // that it does not hold up the encoder's own threads.
    av_opt_set_int(sc, "threads", std::int64_t{width} * height >= 1280 * 720 ? CONVERT_THREADS : 1, 0);
    if (int r = sws_init_context(sc, nullptr, nullptr); r < 0) {
        return tl::make_unexpected(err("Colour conversion", av_error(r)));
    }
    detail::set_matrix(sc, space, detail::YuvSide::Destination);
    return scaler;
}

// The frame each picture is converted into before it is sent to the encoder.
tl::expected<FramePtr, MediaError> make_encoder_frame(const AVCodecContext* encoder) {
    auto frame = new_frame();
    if (!frame) return tl::make_unexpected(err("Colour conversion", frame.error()));
    AVFrame* f = frame->get();
    f->format = encoder->pix_fmt;
    f->width = encoder->width;
    f->height = encoder->height;
    f->color_range = encoder->color_range;
    f->color_primaries = encoder->color_primaries;
    f->color_trc = encoder->color_trc;
    f->colorspace = encoder->colorspace;
    if (int r = av_frame_get_buffer(f, 32); r < 0) return tl::make_unexpected(err("Colour conversion", av_error(r)));
    return std::move(*frame);
}

// The sound tracks: the mix, then one stem per named track. ProRes masters in MOV keep their sound
// uncompressed; WebM takes Opus; everything else AAC.
Step add_sound(VideoWriter::Impl& w, const EncodeSpec& spec) {
    if (!spec.sound) return {};
    const bool prores = spec.codec.value >= VideoCodec::ProRes;
    const char* name =
        spec.container == Container::WebM ? "opus" : (prores && spec.container == Container::Mov ? "pcm" : "aac");
    const Headers headers = w.out.global_headers ? Headers::Global : Headers::InStream;
    auto mix = Sound::open(w.out, spec.sound->rate, spec.sound->channels, headers, name);
    if (!mix) return tl::make_unexpected(mix.error());
    w.sound = std::move(*mix);
    if (spec.track_names.empty()) return {};
    w.sound->set_title("Mix");
    for (const std::string& track : spec.track_names) {
        auto stem = Sound::open(w.out, spec.sound->rate, spec.sound->channels, headers, name);
        if (!stem) return tl::make_unexpected(stem.error());
        stem->set_title(track);
        w.tracks.push_back(std::move(*stem));
    }
    return {};
}

}  // namespace

tl::expected<VideoWriter, MediaError> VideoWriter::create(const std::filesystem::path& path, const EncodeSpec& spec) {
    probe::init();
    if (!spec_usable(spec))
        return tl::make_unexpected(err("The video encoder didn't start", av_error(AVERROR(EINVAL))));
    auto out = Output::create(path, muxer_of(spec.container));
    if (!out) return tl::make_unexpected(out.error());
    auto w = std::make_unique<Impl>();
    w->out = std::move(*out);
    w->width = spec.width;
    w->height = spec.height;
    AVFormatContext* oc = w->out.ctx.get();

    auto setup = choose_encoder(spec);
    if (!setup) return tl::make_unexpected(setup.error());
    auto enc = open_preferred_encoder(*setup, spec, w->out.global_headers);
    if (!enc) return tl::make_unexpected(enc.error());
    w->encoder = std::move(*enc);
    w->encoder_name = setup->codec->name;

    auto stream = add_video_stream(oc, *setup, w->encoder.get(), spec);
    if (!stream) return tl::make_unexpected(stream.error());
    w->stream = *stream;
    if (auto s = add_sound(*w, spec); !s) return tl::make_unexpected(s.error());
    auto cover = add_cover_stream(oc, spec);
    if (!cover) return tl::make_unexpected(cover.error());

    AVDictionary* header_options = nullptr;
    if (spec.fragmented && spec.container != Container::WebM) {
        // The index waits for the first fragment: by then the encoder's reordering delay is known and goes into
        // an edit list, so the file starts with its first picture rather than that delay later.
        av_dict_set(&header_options, "movflags", "+frag_keyframe+empty_moov+default_base_moof+delay_moov", 0);
        // Each fragment reaches the disk as soon as it is written, not when the output's buffer fills.
        oc->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    }
    const int header = avformat_write_header(oc, &header_options);
    av_dict_free(&header_options);
    if (header < 0) return tl::make_unexpected(w->out.failed("The file's header", header));
    auto packet = new_packet();
    if (!packet) return tl::make_unexpected(err("Encoding", packet.error()));
    w->packet = std::move(*packet);
    if (*cover != nullptr) {
        if (auto c = write_cover(oc, *cover, w->packet.get(), *spec.cover); !c) return tl::make_unexpected(c.error());
    }

    w->space = space_written(spec);
    auto scaler = make_scaler(static_cast<int>(spec.width), static_cast<int>(spec.height), AV_PIX_FMT_RGBA,
                              setup->format, w->space);
    if (!scaler) return tl::make_unexpected(scaler.error());
    w->scaler = std::move(*scaler);
    auto frame = make_encoder_frame(w->encoder.get());
    if (!frame) return tl::make_unexpected(frame.error());
    w->frame = std::move(*frame);
    return VideoWriter(std::move(w));
}

tl::expected<void, MediaError> VideoWriter::push_frame(std::span<const std::uint8_t> rgba) {
    if (!impl_) return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    if (rgba.size() != std::size_t{impl_->width} * impl_->height * 4) {
        return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    }
    return push_pixels(rgba, std::size_t{impl_->width} * 4, PixelOrder::Rgba);
}

tl::expected<void, MediaError> VideoWriter::push_pixels(std::span<const std::uint8_t> pixels, std::size_t stride,
                                                        PixelOrder order) {
    if (!impl_) return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    Impl& w = *impl_;
    if (!w.encoder || w.width == 0 || w.height == 0)
        return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    const std::size_t row = std::size_t{w.width} * 4;
    if (stride < row || stride > std::size_t{INT_MAX} || pixels.size() < stride * (w.height - 1) + row) {
        return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    }
    SwsPtr* scaler = &w.scaler;
    if (order == PixelOrder::Bgrx) {
        if (!w.bgrx_scaler) {
            auto made = make_scaler(static_cast<int>(w.width), static_cast<int>(w.height), AV_PIX_FMT_BGR0,
                                    static_cast<AVPixelFormat>(w.frame->format), w.space);
            if (!made) return tl::make_unexpected(made.error());
            w.bgrx_scaler = std::move(*made);
        }
        scaler = &w.bgrx_scaler;
    }
    // The encoder may still hold the previous frame's buffers; then a fresh buffer is taken.
    if (int r = av_frame_make_writable(w.frame.get()); r < 0) {
        return tl::make_unexpected(err("Colour conversion", av_error(r)));
    }
    // The caller's rows are the scaler's source as they are: the frame borrows them for the conversion.
    if (!w.source) w.source.reset(av_frame_alloc());
    if (!w.source) return tl::make_unexpected(err("Colour conversion", av_error(AVERROR(ENOMEM))));
    AVFrame* src = w.source.get();
    av_frame_unref(src);
    auto* data = const_cast<std::uint8_t*>(pixels.data());
    src->buf[0] = av_buffer_create(
        data, pixels.size(), [](void*, std::uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    if (src->buf[0] == nullptr) return tl::make_unexpected(err("Colour conversion", av_error(AVERROR(ENOMEM))));
    src->data[0] = data;
    src->linesize[0] = static_cast<int>(stride);
    src->width = static_cast<int>(w.width);
    src->height = static_cast<int>(w.height);
    src->format = order == PixelOrder::Bgrx ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGBA;
    int converted = sws_scale_frame(scaler->get(), w.frame.get(), src);
    av_frame_unref(src);
    if (converted < 0) return tl::make_unexpected(err("Colour conversion", av_error(converted)));
    w.frame->pts = w.counter++;
    if (int r = avcodec_send_frame(w.encoder.get(), w.frame.get()); r < 0) {
        return tl::make_unexpected(err("Encoding", av_error(r)));
    }
    return w.drain();
}

bool VideoWriter::takes_planes() const {
    if (!impl_ || !impl_->encoder || !impl_->frame) return false;
    return impl_->frame->format == AV_PIX_FMT_YUV420P || impl_->frame->format == AV_PIX_FMT_NV12;
}

namespace {

// 8-bit 4:2:0 planes of a writer's size: the first byte of each plane and its bytes a row.
struct PlaneRows {
    std::array<const std::uint8_t*, 3> data{};
    std::array<std::size_t, 3> stride{};
};

// The planes of packed 4:2:0 bytes (Y, then U, then V), as `decode::Planes` holds them.
PlaneRows packed_rows(const std::uint8_t* bytes, std::size_t width, std::size_t height) {
    const std::size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    return {{bytes, bytes + width * height, bytes + width * height + cw * ch}, {width, cw, cw}};
}

// Copies 4:2:0 planes into the writer's own frame (interleaving the chroma for an NV12 encoder) and encodes it.
Step copy_and_send(VideoWriter::Impl& w, const PlaneRows& in) {
    if (int r = av_frame_make_writable(w.frame.get()); r < 0) return tl::make_unexpected(err("Encoding", av_error(r)));
    AVFrame* f = w.frame.get();
    const std::size_t width = w.width, height = w.height, cw = (width + 1) / 2, ch = (height + 1) / 2;
    const auto out_row = [&](int plane, std::size_t y) {
        return f->data[plane] + y * static_cast<std::size_t>(f->linesize[plane]);
    };
    for (std::size_t y = 0; y < height; ++y) std::memcpy(out_row(0, y), in.data[0] + y * in.stride[0], width);
    for (std::size_t y = 0; y < ch; ++y) {
        const std::uint8_t* u = in.data[1] + y * in.stride[1];
        const std::uint8_t* v = in.data[2] + y * in.stride[2];
        if (f->format == AV_PIX_FMT_NV12) {
            std::uint8_t* row = out_row(1, y);
            for (std::size_t x = 0; x < cw; ++x) {
                row[2 * x] = u[x];
                row[2 * x + 1] = v[x];
            }
        } else {
            std::memcpy(out_row(1, y), u, cw);
            std::memcpy(out_row(2, y), v, cw);
        }
    }
    w.frame->pts = w.counter++;
    if (int r = avcodec_send_frame(w.encoder.get(), w.frame.get()); r < 0) {
        return tl::make_unexpected(err("Encoding", av_error(r)));
    }
    return w.drain();
}

// Encodes `f`, whose buffers and planes are set, as the writer's next frame: the writer's own frame's tags, its size
// and format, the next time. The encoder reads the planes in place.
Step send_in_place(VideoWriter::Impl& w, AVFrame* f) {
    if (int r = av_frame_copy_props(f, w.frame.get()); r < 0) return tl::make_unexpected(err("Encoding", av_error(r)));
    f->format = w.frame->format;
    f->width = w.frame->width;
    f->height = w.frame->height;
    f->pts = w.counter++;
    if (int r = avcodec_send_frame(w.encoder.get(), f); r < 0) return tl::make_unexpected(err("Encoding", av_error(r)));
    return w.drain();
}

}  // namespace

tl::expected<void, MediaError> VideoWriter::push_planes(std::span<const std::uint8_t> yuv) {
    if (!takes_planes()) return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    Impl& w = *impl_;
    const std::size_t width = w.width, height = w.height, cw = (width + 1) / 2, ch = (height + 1) / 2;
    if (yuv.size() != width * height + 2 * cw * ch)
        return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    return copy_and_send(w, packed_rows(yuv.data(), width, height));
}

tl::expected<void, MediaError> VideoWriter::push_planes(std::shared_ptr<const std::vector<std::uint8_t>> yuv) {
    if (!yuv || !takes_planes()) return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    Impl& w = *impl_;
    if (w.frame->format != AV_PIX_FMT_YUV420P) return push_planes(std::span<const std::uint8_t>(*yuv));
    const std::size_t width = w.width, height = w.height, cw = (width + 1) / 2, ch = (height + 1) / 2;
    if (yuv->size() != width * height + 2 * cw * ch)
        return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    FramePtr frame(av_frame_alloc());
    if (!frame) return tl::make_unexpected(err("Encoding", av_error(AVERROR(ENOMEM))));
    AVFrame* f = frame.get();
    // The frame's one buffer holds a share of the bytes, released with the encoder's last reference.
    auto* held = new std::shared_ptr<const std::vector<std::uint8_t>>(std::move(yuv));
    auto* data = const_cast<std::uint8_t*>((*held)->data());
    f->buf[0] = av_buffer_create(
        data, (*held)->size(),
        [](void* opaque, std::uint8_t*) {
            delete static_cast<std::shared_ptr<const std::vector<std::uint8_t>>*>(opaque);
        },
        held, AV_BUFFER_FLAG_READONLY);
    if (f->buf[0] == nullptr) {
        delete held;
        return tl::make_unexpected(err("Encoding", av_error(AVERROR(ENOMEM))));
    }
    const PlaneRows rows = packed_rows(data, width, height);
    for (int p = 0; p < 3; ++p) {
        f->data[p] = const_cast<std::uint8_t*>(rows.data[p]);
        f->linesize[p] = static_cast<int>(rows.stride[p]);
    }
    return send_in_place(w, f);
}

tl::expected<void, MediaError> VideoWriter::finish() {
    // The writer is released afterwards in every case.
    std::unique_ptr<Impl> w = std::move(impl_);
    if (!w || !w->encoder) return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    tl::expected<void, MediaError> first;
    if (w->sound) {
        if (auto r = w->sound->finish(w->out); !r) first = r;
    }
    for (Sound& t : w->tracks) {
        if (auto r = t.finish(w->out); !r && first) first = r;
    }
    if (!first) return first;
    if (int r = avcodec_send_frame(w->encoder.get(), nullptr); r < 0) {
        return tl::make_unexpected(err("Encoding", av_error(r)));
    }
    if (auto r = w->drain(); !r) return r;
    if (int r = av_write_trailer(w->out.ctx.get()); r < 0) {
        return tl::make_unexpected(w->out.failed("Closing the file", r));
    }
    return {};
}

const yuv::Space& VideoWriter::space() const { return impl_->space; }
Output& VideoWriter::output() { return impl_->out; }
Sound* VideoWriter::sound() { return impl_->sound ? &*impl_->sound : nullptr; }
std::span<Sound> VideoWriter::tracks() { return impl_->tracks; }
const std::string& VideoWriter::encoder_name() const { return impl_->encoder_name; }

}  // namespace kavro_media::encode

namespace kavro_media::detail {

tl::expected<void, MediaError> push_picture(encode::VideoWriter& writer, const AVFrame& picture) {
    using encode::VideoWriter;
    if (!writer.takes_planes()) return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    VideoWriter::Impl& w = writer.impl();
    if (picture.format != AV_PIX_FMT_YUV420P || picture.width != static_cast<int>(w.width) ||
        picture.height != static_cast<int>(w.height) || picture.hw_frames_ctx != nullptr)
        return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    if (w.frame->format != AV_PIX_FMT_YUV420P) {
        encode::PlaneRows rows;
        for (int p = 0; p < 3; ++p) {
            rows.data[p] = picture.data[p];
            rows.stride[p] = static_cast<std::size_t>(picture.linesize[p]);
        }
        return encode::copy_and_send(w, rows);
    }
    // A frame of its own with only the picture's planes: the decoder's other fields (its picture type, side data)
    // would steer the encoder.
    FramePtr frame(av_frame_alloc());
    if (!frame) return tl::make_unexpected(err("Encoding", av_error(AVERROR(ENOMEM))));
    AVFrame* f = frame.get();
    for (std::size_t b = 0; b < std::size(picture.buf) && picture.buf[b] != nullptr; ++b) {
        f->buf[b] = av_buffer_ref(picture.buf[b]);
        if (f->buf[b] == nullptr) return tl::make_unexpected(err("Encoding", av_error(AVERROR(ENOMEM))));
    }
    if (f->buf[0] == nullptr) return tl::make_unexpected(err("Encoding", av_error(AVERROR(EINVAL))));
    for (int p = 0; p < 3; ++p) {
        f->data[p] = picture.data[p];
        f->linesize[p] = picture.linesize[p];
    }
    return encode::send_in_place(w, f);
}

}  // namespace kavro_media::detail
