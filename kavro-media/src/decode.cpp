#include "kavro_media/decode.h"

#include "detail/av.h"
#include "detail/convert.h"
#include "detail/decoded_frames.h"
#include "detail/in_place.h"
#include "kavro_media/probe.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace kavro_media::decode {

using namespace kavro_media::detail;

namespace {

// Software decoding of small pictures (first frames, probing, thumbnails) runs on the reader's own thread:
// such readers are short-lived and run side by side on their callers' workers, and setting up frame threads
// for the few frames each decodes costs more than it gives (60 film-strip thumbnails of a 1080p clip: 1.1 s
// with one thread against 2.1 s with four, on 8 workers).
constexpr int SMALL_DECODE_THREADS = 1;
// A key frame decoded alone for a stand-in runs on the reader's own thread: slice threads help only streams cut into
// slices, and frame threads hold the picture back until each has a packet (a 1080p key frame alone: 8 to 14 ms; the
// first picture of the frame-threaded decoder after a seek: 12 to 35 ms, on 15 cores).
constexpr int STILL_DECODE_THREADS = 1;
// Slice threads of the colour conversion of large pictures.
constexpr int SCALE_THREADS = 4;
// A jump ahead seeks to a key frame between the current picture and the time asked when that key frame is at least
// this many seconds after the current picture: the frames before it need not be decoded, which outweighs the flush
// of the decoder's frame threads a seek costs.
constexpr double KEY_JUMP = 0.5;
// A reader that keeps its pictures decodes every frame of this many seconds before the time asked (frames nothing
// refers to included): about 40 % more decoding over that stretch, and seeks back into it (a step back, a second
// look) decode nothing.
constexpr double KEPT_WHOLE = 0.5;
// A picture this far ahead of the current one (a few frames) is decoded in about the time a stand-in takes to show:
// it needs none.
constexpr double STAND_IN_AHEAD = 0.1;

// Numbers of decoded pictures, unique in the process: a picture answered from a shared cache keeps the number it was
// decoded with, so a reader tells pictures apart (and reuses a conversion) whichever reader decoded them.
std::atomic<std::uint64_t> PICTURE_NUMBERS{0};

}  // namespace

namespace {

AVPixelFormat pick_videotoolbox(AVCodecContext* ctx, const AVPixelFormat* offered) {
    for (const AVPixelFormat* p = offered; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == AV_PIX_FMT_VIDEOTOOLBOX) return *p;
    }
    return avcodec_default_get_format(ctx, offered);
}

// A decoder for the stream, set up by `setup` (threads, hardware) before it is opened.
tl::expected<CodecPtr, MediaError> open_decoder(const AVStream* st, const std::function<void(AVCodecContext*)>& setup) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr) return tl::make_unexpected(av_error(AVERROR_DECODER_NOT_FOUND));
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c) return tl::make_unexpected(av_error(AVERROR(ENOMEM)));
    if (const int e = avcodec_parameters_to_context(c.get(), st->codecpar); e < 0)
        return tl::make_unexpected(av_error(e));
    c->pkt_timebase = st->time_base;
    c->max_pixels = MAX_PIXELS;
    setup(c.get());
    if (const int e = avcodec_open2(c.get(), codec, nullptr); e < 0) return tl::make_unexpected(av_error(e));
    return c;
}

void rotate(const std::uint8_t* src, std::uint32_t w, std::uint32_t h, unsigned rotation, std::uint8_t* dst) {
    auto* s = reinterpret_cast<const std::uint32_t*>(src);
    auto* d = reinterpret_cast<std::uint32_t*>(dst);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t px;
            std::memcpy(&px, s + std::size_t{y} * w + x, 4);
            std::size_t at = 0;
            if (rotation == 90)
                at = std::size_t{x} * h + (h - 1 - y);
            else if (rotation == 180)
                at = std::size_t{h - 1 - y} * w + (w - 1 - x);
            else
                at = std::size_t{w - 1 - x} * h + y;
            std::memcpy(d + at, &px, 4);
        }
    }
}

}  // namespace

struct VideoReader::Impl {
    Input input;
    CodecPtr decoder;
    BufferPtr hw_device;
    PacketPtr packet;
    int stream = 0;
    double time_base = 0;
    double start = 0;
    double fps = 30;
    double duration = 0;
    std::uint32_t display_width = 0;
    std::uint32_t display_height = 0;
    std::uint32_t out_width = 1;
    std::uint32_t out_height = 1;
    std::uint16_t rotation = 0;
    std::uint64_t picture_counter = 0;
    bool at_end = false;
    bool pending = false;  // `packet` was refused until the decoder's frames are taken out; it is sent again first
    Slot current;
    Slot next;
    // The picture the last call positioned on and the one after it (none when not decoded yet): the decoder's own
    // slots, or pictures lent by the cache of decoded pictures.
    const Slot* shown = nullptr;
    const Slot* after = nullptr;
    Slot lent;
    Slot lent_after;
    // Keeping decoded pictures: the cache, whether this pass of the decoder started at a key frame (pictures before
    // it may lack what they refer to), the ticks of the last picture kept in this pass, and the times of packets
    // sent while frames nothing refers to were being skipped that have not come out as pictures.
    std::shared_ptr<DecodedFrames> kept;
    bool pass_keyed = false;
    std::optional<std::int64_t> last_kept;
    std::set<std::int64_t> skippable;
    // Whether frames nothing refers to may be passed over on the way to a later time.
    bool skip_on_the_way = true;
    std::optional<Frame> cached;
    std::uint64_t cached_key = 0;
    std::optional<Frame> next_picture;
    std::uint64_t next_key = 0;
    SwsPtr scaler;
    Scaling scaling = Scaling::Full;
    int scaler_width = 0;
    int scaler_height = 0;
    int scaler_format = AV_PIX_FMT_NONE;
    yuv::Space scaler_space;
    FramePtr spare;                     // a freed frame, reused for the next decode
    FramePtr dst_frame;                 // describes the bytes the scaler writes into
    std::vector<std::uint8_t> scratch;  // scaled picture before rotation
    std::vector<std::uint8_t> reuse;    // bytes of the previous cached picture
    std::uint64_t decoded = 0;          // pictures the decoder gave so far
    CodecPtr still;                     // decodes a key frame alone for a stand-in (made for the first)
    bool sought = false;                // `current` is a key frame decoded alone; the decoder goes on from it
    std::function<bool()> stop;         // decoding towards a time gives up when it answers true
    bool stopped = false;               // the last call gave up
    bool flush_due = false;             // the decoder holds frames of before the last seek until it is flushed

    void clear_slots() {
        current = Slot{};
        next = Slot{};
    }

    FramePtr take_frame() {
        if (spare) return std::move(spare);
        return FramePtr(av_frame_alloc());
    }

    void give_back(FramePtr f) {
        if (!f) return;
        av_frame_unref(f.get());
        spare = std::move(f);
    }

    // Seeks the input to the key frame at or before `t`. The decoder is flushed now, or with `Flush::Later` just before
    // it is next used: flushing waits for the frames its threads are still decoding (8 to 13 ms after a decode that
    // was stopped, on 15 cores), which can go on meanwhile.
    enum class Flush : std::uint8_t { Now, Later };
    void seek(double t, Flush flush = Flush::Now) {
        seek_to(input.get(), t + start);
        flush_due = flush == Flush::Later;
        if (!flush_due) avcodec_flush_buffers(decoder.get());
        at_end = false;
        if (pending) av_packet_unref(packet.get());
        pending = false;
        pass_keyed = false;
        sought = false;
        last_kept.reset();
        skippable.clear();
        give_back(std::move(current.frame));
        give_back(std::move(next.frame));
        clear_slots();
    }

    // Sends the decoder the next packet of the stream, or the end of the stream once the file has no more;
    // false when nothing more can be sent. Damaged packets are skipped (noted in `damage`); a packet the decoder
    // refuses until its frames are taken out stays pending and goes first next time.
    bool feed(double g, Damage& damage) {
        for (;;) {
            if (pending) {
                const int again = avcodec_send_packet(decoder.get(), packet.get());
                // A decoder refusing input while it has no frame to give would break FFmpeg's rules; counted, so
                // that it cannot go on for good.
                if (answer_of(again) == Answer::Again) return damage.note(again);
                pending = false;
                av_packet_unref(packet.get());
                if (answer_of(again) == Answer::Done) return true;
                if (answer_of(again) == Answer::Damaged && damage.note(again)) continue;
                at_end = true;
                return false;
            }
            const int r = next_packet(input.get(), packet.get(), stream, damage, [this] { input.progress(); });
            if (r < 0) {
                // The end of the file, or reading failed for good: the decoder gives out the frames it still
                // holds, and the reader shows the last of them from then on.
                av_packet_unref(packet.get());
                at_end = true;
                return answer_of(avcodec_send_packet(decoder.get(), nullptr)) == Answer::Done;
            }
            // Frames nothing refers to are skipped on the way to a later time. A reader that keeps its pictures
            // decodes the last stretch before that time whole, so that a seek back into it is answered from the
            // cache.
            const double ahead = kept ? KEPT_WHOLE : static_cast<double>(2 * packet->duration) * time_base;
            bool early = skip_on_the_way && packet->pts != AV_NOPTS_VALUE && packet->duration > 0 &&
                         static_cast<double>(packet->pts) * time_base - start + ahead <= g;
            decoder->skip_frame = early ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            if (early && kept) skippable.insert(packet->pts);
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            switch (answer_of(sent)) {
                case Answer::Done:
                    av_packet_unref(packet.get());
                    return true;
                case Answer::Again:
                    pending = true;
                    return true;
                case Answer::End:
                    av_packet_unref(packet.get());
                    at_end = true;
                    return true;
                case Answer::Damaged:
                    av_packet_unref(packet.get());
                    if (damage.note(sent)) continue;
                    at_end = true;
                    return false;
                case Answer::Failed:
                    // The decoder cannot go on: reading ends here.
                    av_packet_unref(packet.get());
                    at_end = true;
                    return false;
            }
        }
    }

    // Receives the next decoded frame into `next`, reading packets as needed; false when the input is done or
    // the decoder failed for good. The decoder's answers are told apart: "needs more input" reads the next
    // packet, the end of the stream ends, damaged data is passed over (MAX_BAD_READS in a row at most), and any
    // other failure ends reading.
    bool obtain_next(double g) {
        if (std::exchange(flush_due, false)) avcodec_flush_buffers(decoder.get());
        FramePtr f = take_frame();
        if (!f) return false;
        Damage damage;
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), f.get());
            const Answer a = answer_of(r);
            if (a == Answer::Done) break;
            if (a == Answer::Again && !at_end && feed(g, damage)) continue;
            if (a == Answer::Damaged && damage.note(r)) continue;
            give_back(std::move(f));
            return false;
        }
        const std::int64_t ticks = frame_ticks(f.get());
        next.time = static_cast<double>(ticks) * time_base - start;
        next.number = ++PICTURE_NUMBERS;
        ++decoded;
        if (kept) keep(f.get(), ticks, next.number);
        next.frame = std::move(f);
        return true;
    }

    // Hands a decoded picture to the cache, linked to the one this pass decoded before it. A pass is kept from its
    // first key frame on. Pictures come out in time order, so a skipped packet whose time lies between the two
    // linked pictures did not become a picture: the link says so, and the cache does not answer across it.
    void keep(const AVFrame* f, std::int64_t ticks, std::uint64_t number) {
        if (!pass_keyed) {
            if (f->key_frame == 0) return;
            pass_keyed = true;
            last_kept.reset();
        }
        if (last_kept && ticks <= *last_kept) last_kept.reset();
        bool gap = false;
        if (last_kept) {
            const auto skipped = skippable.upper_bound(*last_kept);
            gap = skipped != skippable.end() && *skipped < ticks;
        }
        skippable.erase(skippable.begin(), skippable.upper_bound(ticks));
        kept->impl().put(f, ticks, number, last_kept, gap);
        last_kept = ticks;
    }

    void decode_forward(double g) {
        for (;;) {
            if (next.empty()) {
                if (stop && stop()) {
                    stopped = true;
                    return;
                }
                if (!obtain_next(g)) return;
            }
            if (next.time > g) return;
            give_back(std::move(current.frame));
            current = std::move(next);
            next = Slot{};
            sought = false;
        }
    }

    // Seeks to the key frame at or before `t` and decodes that picture alone into `current`, on a decoder of its own:
    // a frame-threaded decoder gives its first picture only once each of its threads has a packet. The key frame's
    // packet stays pending for the main decoder, which decodes on from it with no second seek and is flushed only
    // then, so that the frames it still decodes for an earlier time hold nothing up. False (the reader stands at the
    // key frame, with nothing decoded) when the first packet is no key frame or does not decode alone.
    bool key_alone(double t) {
        seek(t, Flush::Later);
        Damage damage;
        if (next_packet(input.get(), packet.get(), stream, damage, [this] { input.progress(); }) < 0) {
            av_packet_unref(packet.get());
            return false;
        }
        pending = true;
        decoder->skip_frame = AVDISCARD_DEFAULT;
        if ((packet->flags & AV_PKT_FLAG_KEY) == 0 || !open_still()) return false;
        FramePtr f = take_frame();
        if (!f) return false;
        const bool alone = answer_of(avcodec_send_packet(still.get(), packet.get())) == Answer::Done &&
                           answer_of(avcodec_send_packet(still.get(), nullptr)) == Answer::Done &&
                           answer_of(avcodec_receive_frame(still.get(), f.get())) == Answer::Done;
        avcodec_flush_buffers(still.get());
        if (!alone) {
            give_back(std::move(f));
            return false;
        }
        current = Slot{static_cast<double>(frame_ticks(f.get())) * time_base - start, ++PICTURE_NUMBERS, std::move(f)};
        sought = true;
        ++decoded;
        return true;
    }

    bool open_still() {
        if (still) return true;
        auto made = open_decoder(input->streams[stream], [](AVCodecContext* c) {
            c->thread_count = STILL_DECODE_THREADS;
            c->thread_type = FF_THREAD_SLICE;
        });
        if (!made) return false;
        still = std::move(*made);
        return true;
    }

    // The picture a call shows at `t` (g = t + 1 ms): the current one as it stands (the input has ended after it),
    // one reached by seeking, or one reached by decoding on from where the decoder stands.
    struct Route {
        bool seek = false;
        bool shown_now = false;
    };
    [[nodiscard]] Route route(double t, double g) const;

    // Ticks of the stream as seconds of the clip.
    [[nodiscard]] double time_of(std::int64_t ticks) const { return static_cast<double>(ticks) * time_base - start; }

    // A picture handed to the caller: the converted one the reader holds for this slot, else converted into
    // `buffer` (reused when it has the picture's size).
    std::optional<Frame> hand_over(const Slot& slot, std::vector<std::uint8_t> buffer) {
        if (!buffer.empty()) reuse = std::move(buffer);
        if (cached && cached_key == slot.number) {
            std::optional<Frame> out = std::move(cached);
            cached.reset();
            return out;
        }
        return picture_of(slot);
    }

    // Decodes up to the picture shown at `t` (seeking when that is far) and gives its slot; null when none, or when
    // `stop` ended decoding first.
    const Slot* position(double t);
    // The decoder's picture `planes_at(t, space)` copies out, or null.
    const AVFrame* planes_in(double t, const yuv::Space& space);
    [[nodiscard]] std::optional<double> key_before(double g) const;
    [[nodiscard]] std::optional<double> key_after(double from, double g) const;

    bool make_scaler(const AVFrame* f, int width, int height) {
        auto format = static_cast<AVPixelFormat>(f->format);
        const yuv::Space space = detail::space_of(f, decoder.get());
        if (scaler && scaler_format == format && scaler_space == space && scaler_width == f->width &&
            scaler_height == f->height)
            return true;
        SwsPtr s(sws_alloc_context());
        if (!s) return false;
        SwsContext* c = s.get();
        av_opt_set_int(c, "srcw", f->width, 0);
        av_opt_set_int(c, "srch", f->height, 0);
        av_opt_set_int(c, "src_format", format, 0);
        av_opt_set_int(c, "dstw", width, 0);
        av_opt_set_int(c, "dsth", height, 0);
        av_opt_set_int(c, "dst_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(
            c, "sws_flags",
            scaling == Scaling::Preview ? detail::preview_scale_flags(width) : detail::read_scale_flags(width), 0);
        // Large pictures are converted in slices on several threads; small ones are cheaper on one.
        av_opt_set_int(c, "threads", std::int64_t{width} * height >= 1280 * 720 ? SCALE_THREADS : 1, 0);
        if (sws_init_context(c, nullptr, nullptr) < 0) return false;
        detail::set_matrix(c, space, detail::YuvSide::Source);
        scaler = std::move(s);
        scaler_format = format;
        scaler_space = space;
        scaler_width = f->width;
        scaler_height = f->height;
        return true;
    }

    // Scales a decoded frame into `target` (packed RGBA rows of `width` × `height`).
    bool scale_into(const AVFrame* f, std::uint8_t* target, std::uint32_t width, std::uint32_t height) {
        if (!dst_frame) dst_frame.reset(av_frame_alloc());
        if (!dst_frame) return false;
        AVFrame* d = dst_frame.get();
        av_frame_unref(d);
        std::size_t bytes = std::size_t{width} * height * 4;
        // The frame borrows our buffer: the scaler writes straight into the picture's bytes.
        d->buf[0] = av_buffer_create(
            target, static_cast<std::size_t>(bytes), [](void*, std::uint8_t*) {}, nullptr, 0);
        if (d->buf[0] == nullptr) return false;
        d->data[0] = target;
        d->linesize[0] = static_cast<int>(width * 4);
        d->width = static_cast<int>(width);
        d->height = static_cast<int>(height);
        d->format = AV_PIX_FMT_RGBA;
        int r = sws_scale_frame(scaler.get(), d, f);
        av_frame_unref(d);
        return r >= 0;
    }

    // Converts a slot into a new picture.
    std::optional<Frame> picture_of(const Slot& slot) {
        if (slot.empty()) return std::nullopt;
        const AVFrame* f = slot.frame.get();
        FramePtr downloaded;
        if (f->hw_frames_ctx != nullptr) {
            downloaded.reset(av_frame_alloc());
            if (!downloaded || av_hwframe_transfer_data(downloaded.get(), f, 0) < 0) return std::nullopt;
            f = downloaded.get();
        }
        bool quarter = rotation == 90 || rotation == 270;
        std::uint32_t sw = quarter ? out_height : out_width;
        std::uint32_t sh = quarter ? out_width : out_height;
        if (!make_scaler(f, static_cast<int>(sw), static_cast<int>(sh))) return std::nullopt;
        std::size_t bytes = std::size_t{sw} * sh * 4;
        std::vector<std::uint8_t> out = std::move(reuse);
        reuse.clear();
        out.resize(bytes);
        std::uint8_t* target = out.data();
        if (rotation != 0) {
            scratch.resize(bytes);
            target = scratch.data();
        }
        if (!scale_into(f, target, sw, sh)) {
            reuse = std::move(out);
            return std::nullopt;
        }
        if (rotation != 0) rotate(scratch.data(), sw, sh, rotation, out.data());
        ++picture_counter;
        return Frame{std::move(out), slot.time, picture_counter, out_width, out_height};
    }
};

VideoReader::VideoReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;
VideoReader::~VideoReader() = default;

tl::expected<VideoReader, MediaError> VideoReader::open(const std::filesystem::path& path, std::uint32_t max_width,
                                                        std::uint32_t max_height, Decoding decoding) {
    probe::init();
    auto input = open_input(path);
    if (!input) return tl::make_unexpected(input.error());
    auto r = std::make_unique<Impl>();
    r->input = std::move(*input);
    int stream = av_find_best_stream(r->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return tl::make_unexpected(av_error(stream));
    r->stream = stream;
    AVStream* st = r->input->streams[stream];
    r->time_base = av_q2d(st->time_base);
    auto rate_of = [](AVRational q) { return q.den > 0 ? static_cast<double>(q.num) / q.den : 0.0; };
    double avg = rate_of(st->avg_frame_rate);
    double base = rate_of(st->r_frame_rate);
    r->fps = std::isfinite(avg) && avg > 1 ? avg : (std::isfinite(base) && base > 1 ? base : 30.0);
    r->start = st->start_time != AV_NOPTS_VALUE ? static_cast<double>(st->start_time) * r->time_base : 0.0;
    r->duration = r->input->duration > 0 ? static_cast<double>(r->input->duration) / 1'000'000.0
                                         : static_cast<double>(std::max<std::int64_t>(st->duration, 0)) * r->time_base;
    r->rotation = static_cast<std::uint16_t>(rotation_of(r->input.get(), stream));

    auto decoder = open_decoder(st, [&](AVCodecContext* c) {
        bool hardware = false;
        if (decoding == Decoding::Preferred) {
            AVBufferRef* device = nullptr;
            if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VIDEOTOOLBOX, nullptr, nullptr, 0) >= 0) {
                r->hw_device.reset(device);
                c->hw_device_ctx = av_buffer_ref(device);
                c->get_format = pick_videotoolbox;
                hardware = c->hw_device_ctx != nullptr;
            }
        }
        if (!hardware) {
            // Without a hardware decoder, software decoding is the main path of playback and export: it gets one
            // frame thread per core (FFmpeg's automatic count); four threads leave most of a large machine idle.
            // Small software-only readers decode on one thread (above).
            c->thread_count = decoding == Decoding::SoftwareOnly ? SMALL_DECODE_THREADS : 0;
            c->thread_type = FF_THREAD_FRAME;
        }
    });
    if (!decoder) return tl::make_unexpected(decoder.error());
    r->decoder = std::move(*decoder);
    auto packet = new_packet();
    if (!packet) return tl::make_unexpected(packet.error());
    r->packet = std::move(*packet);

    std::uint32_t w = static_cast<std::uint32_t>(std::max(r->decoder->width, 0));
    std::uint32_t h = static_cast<std::uint32_t>(std::max(r->decoder->height, 0));
    if (r->rotation == 90 || r->rotation == 270) std::swap(w, h);
    r->display_width = w;
    r->display_height = h;
    double s = std::min(
        {static_cast<double>(max_width) / std::max(w, 1u), static_cast<double>(max_height) / std::max(h, 1u), 1.0});
    r->out_width = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::round(s * w)), 1);
    r->out_height = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::round(s * h)), 1);
    return VideoReader(std::move(r));
}

// The time of the last key frame at or before `g` that the file's index lists.
std::optional<double> VideoReader::Impl::key_before(double g) const {
    const AVStream* st = input->streams[stream];
    const double ticks = (g + start) / time_base;
    if (!std::isfinite(ticks) || ticks > 9e18) return std::nullopt;
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(
        const_cast<AVStream*>(st), static_cast<std::int64_t>(ticks), AVSEEK_FLAG_BACKWARD);
    if (key == nullptr || (key->flags & AVINDEX_KEYFRAME) == 0) return std::nullopt;
    return time_of(key->timestamp);
}

// The last key frame at or before `g`, when it lies at least KEY_JUMP after `from`: decoding from there is cheaper
// than decoding every frame from `from`.
std::optional<double> VideoReader::Impl::key_after(double from, double g) const {
    const auto at = key_before(g);
    return at && *at >= from + KEY_JUMP ? at : std::nullopt;
}

VideoReader::Impl::Route VideoReader::Impl::route(double t, double g) const {
    // Back, far ahead, or ahead past a key frame well after the current picture: seek (to the key frame at or
    // before t); a short way ahead: decode forward. A key frame decoded alone is where the decoder starts anyway.
    auto general = [&] {
        return g < current.time || (t > current.time + 2 && !sought) || key_after(current.time, g).has_value();
    };
    if (next.empty() && at_end) {
        if (current.empty()) return {t > 2, false};
        if (current.time <= g) return {false, true};
        return {general(), false};
    }
    if (current.empty()) return {t > 2, false};
    return {general(), false};
}

const Slot* VideoReader::Impl::position(double t) {
    Impl& r = *this;
    if (!(t >= 0)) t = 0;
    double g = t + 0.001;
    r.shown = nullptr;
    r.after = nullptr;
    r.stopped = false;
    const Route way = r.route(t, g);
    if (!way.shown_now) {
        // Pictures kept from an earlier pass answer a time the decoder would have to decode towards; the decoder
        // stays where it is.
        const bool ready = !way.seek && !r.current.empty() && r.current.time <= g && !r.next.empty() && r.next.time > g;
        if (!ready && r.kept) {
            const auto to_time = [&](std::int64_t ticks) { return r.time_of(ticks); };
            if (r.kept->impl().find(g, to_time, r.lent, r.lent_after)) {
                r.shown = &r.lent;
                r.after = &r.lent_after;
                return r.shown;
            }
        }
        r.input.progress();
        if (way.seek) r.seek(t);
        r.decode_forward(g);
        if (r.stopped) return nullptr;
    }
    if (!r.current.empty()) {
        r.shown = &r.current;
        r.after = r.next.empty() ? nullptr : &r.next;
    } else if (!r.next.empty()) {
        r.shown = &r.next;
    }
    return r.shown;
}

const Frame* VideoReader::frame_at(double t) {
    Impl& r = *impl_;
    const Slot* slot = r.position(t);
    if (slot == nullptr) return nullptr;
    if (r.cached && r.cached_key == slot->number) return &*r.cached;
    std::uint64_t key = slot->number;
    auto picture = r.picture_of(*slot);
    if (!picture) return nullptr;
    if (r.cached) r.reuse = std::move(r.cached->rgba);
    r.cached = std::move(picture);
    r.cached_key = key;
    return &*r.cached;
}

std::optional<Frame> VideoReader::take_at(double t, std::vector<std::uint8_t> buffer) {
    Impl& r = *impl_;
    const Slot* slot = r.position(t);
    if (slot == nullptr) return std::nullopt;
    return r.hand_over(*slot, std::move(buffer));
}

std::optional<Frame> VideoReader::stand_in(double t, std::vector<std::uint8_t> buffer) {
    Impl& r = *impl_;
    if (!(t >= 0)) t = 0;
    const double g = t + 0.001;
    const Impl::Route way = r.route(t, g);
    const auto to_time = [&](std::int64_t ticks) { return r.time_of(ticks); };
    // The exact picture comes as quickly: it is decoded, kept, or a few frames on.
    const bool on_from_current = !way.seek && !r.current.empty() && r.current.time <= g;
    if (way.shown_now ||
        (on_from_current && ((!r.next.empty() && r.next.time > g) || t - r.current.time <= STAND_IN_AHEAD)) ||
        (r.kept && r.kept->impl().answers(g, to_time)))
        return std::nullopt;
    r.shown = nullptr;
    r.after = nullptr;
    // The nearest picture ready: the current one when decoding goes on from it, or a kept one at least as near and
    // not before the key frame (a picture of an earlier stretch is further away than that key frame).
    const Slot* ready = on_from_current ? &r.current : nullptr;
    if (const auto key = r.key_before(g); key && r.kept) {
        const double since = ready != nullptr ? std::max(ready->time, *key) : *key;
        if (r.kept->impl().nearest(g, since, to_time, r.lent)) ready = &r.lent;
    }
    if (ready == nullptr) {
        r.input.progress();
        if (!r.key_alone(t)) return std::nullopt;
        ready = &r.current;
    }
    return r.hand_over(*ready, std::move(buffer));
}

// The decoder's picture shown at `t` when it is the same picture as 4:2:0 planes in `space` (see `planes_at`).
const AVFrame* VideoReader::Impl::planes_in(double t, const yuv::Space& space) {
    const Slot* slot = position(t);
    if (slot == nullptr) return nullptr;
    const AVFrame* f = slot->frame.get();
    if (f->hw_frames_ctx != nullptr || f->format != AV_PIX_FMT_YUV420P || rotation != 0) return nullptr;
    if (f->width != static_cast<int>(out_width) || f->height != static_cast<int>(out_height)) return nullptr;
    if (detail::space_of(f, decoder.get()) != space) return nullptr;
    return f;
}

std::optional<Planes> VideoReader::planes_at(double t, const yuv::Space& space, std::vector<std::uint8_t>&& buffer) {
    Impl& r = *impl_;
    const AVFrame* f = r.planes_in(t, space);
    if (f == nullptr) return std::nullopt;
    const auto w = static_cast<std::size_t>(f->width), h = static_cast<std::size_t>(f->height);
    const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    Planes p;
    p.bytes = std::move(buffer);
    p.bytes.resize(w * h + 2 * cw * ch);
    std::uint8_t* out = p.bytes.data();
    const std::size_t widths[3] = {w, cw, cw}, heights[3] = {h, ch, ch};
    for (int plane = 0; plane < 3; ++plane) {
        for (std::size_t y = 0; y < heights[plane]; ++y) {
            std::memcpy(out, f->data[plane] + y * static_cast<std::size_t>(f->linesize[plane]), widths[plane]);
            out += widths[plane];
        }
    }
    p.time = r.shown->time;
    p.width = r.out_width;
    p.height = r.out_height;
    return p;
}

std::optional<std::pair<Frame, std::optional<Frame>>> VideoReader::pair_at(double t) {
    const Frame* f = frame_at(t);
    if (f == nullptr) return std::nullopt;
    Frame copy = *f;
    Impl& r = *impl_;
    if (r.after == nullptr) return std::make_pair(std::move(copy), std::optional<Frame>());
    if (!r.next_picture || r.next_key != r.after->number) {
        auto following = r.picture_of(*r.after);
        if (!following) return std::nullopt;
        r.next_picture = std::move(following);
        r.next_key = r.after->number;
    }
    return std::make_pair(std::move(copy), std::optional<Frame>(*r.next_picture));
}

void VideoReader::stop_when(std::function<bool()> stop) { impl_->stop = std::move(stop); }

void VideoReader::keep_in(std::shared_ptr<DecodedFrames> kept) {
    Impl& r = *impl_;
    r.kept = std::move(kept);
    // The pass so far was not kept: the next picture kept starts a pass of its own.
    r.pass_keyed = false;
    r.last_kept.reset();
    r.skippable.clear();
}

void VideoReader::skip_on_the_way(bool skip) { impl_->skip_on_the_way = skip; }

void VideoReader::set_out_size(std::uint32_t width, std::uint32_t height) {
    Impl& r = *impl_;
    // A display side of 0 (a decoder that reports no size) leaves a range of 1 only.
    width = std::max(1u, std::min(width, r.display_width));
    height = std::max(1u, std::min(height, r.display_height));
    if (width == r.out_width && height == r.out_height) return;
    r.out_width = width;
    r.out_height = height;
    r.scaler.reset();
    r.cached.reset();
    r.next_picture.reset();
}

void VideoReader::set_scaling(Scaling scaling) {
    Impl& r = *impl_;
    if (scaling == r.scaling) return;
    r.scaling = scaling;
    r.scaler.reset();
    r.cached.reset();
    r.next_picture.reset();
}

void VideoReader::skip_deblocking() {
    // Read by the decoder's frame threads with each packet, as `skip_frame` is.
    if (impl_->decoder) impl_->decoder->skip_loop_filter = AVDISCARD_ALL;
}

double VideoReader::fps() const { return impl_->fps; }
std::uint64_t VideoReader::decoded() const { return impl_->decoded; }
double VideoReader::duration() const { return impl_->duration; }
double VideoReader::start() const { return impl_->start; }
double VideoReader::time_base() const { return impl_->time_base; }
std::uint32_t VideoReader::display_width() const { return impl_->display_width; }
std::uint32_t VideoReader::display_height() const { return impl_->display_height; }
std::uint32_t VideoReader::out_width() const { return impl_->out_width; }
std::uint32_t VideoReader::out_height() const { return impl_->out_height; }
std::uint16_t VideoReader::rotation() const { return impl_->rotation; }

}  // namespace kavro_media::decode

namespace kavro_media::detail {

FramePtr planes_frame_at(decode::VideoReader& reader, double t, const yuv::Space& space) {
    const AVFrame* f = reader.impl().planes_in(t, space);
    if (f == nullptr) return nullptr;
    FramePtr ref(av_frame_alloc());
    if (!ref || av_frame_ref(ref.get(), f) < 0) return nullptr;
    return ref;
}

}  // namespace kavro_media::detail
