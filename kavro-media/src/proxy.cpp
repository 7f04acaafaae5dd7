#include "kavro_media/proxy.h"
#include "kavro_os/fs.h"

#include "detail/av.h"
#include "detail/clip_sound.h"
#include "detail/in_place.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/work/channel.h"
#include "kavro_media/decode.h"
#include "kavro_media/encode.h"
#include "kavro_media/probe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace kavro_media::proxy {
namespace {

using namespace kavro_media::detail;

std::uint32_t even(std::uint32_t v) { return std::max<std::uint32_t>(v & ~1u, 2); }

/// Frames decoded ahead of the encoder at most.
constexpr std::size_t READ_AHEAD = 4;

// One decoded frame for the encoder: the decoder's own 4:2:0 picture in the copy's own space, or RGBA; or the frame
// that could not be read.
struct Decoded {
    FramePtr picture;
    std::vector<std::uint8_t> rgba;
    bool unreadable = false;
};

// The copy's size: the clip's rounded to even, or for a small copy scaled so its short side is `short_side`.
std::pair<std::uint32_t, std::uint32_t> copy_size(std::uint32_t w, std::uint32_t h, bool small,
                                                  std::uint32_t short_side) {
    if (!small) return {even(w), even(h)};
    const double u = static_cast<double>(short_side) / std::max<std::uint32_t>(std::min(w, h), 1);
    return {std::max<std::uint32_t>(2 * static_cast<std::uint32_t>(std::llround(u * w / 2)), 2),
            std::max<std::uint32_t>(2 * static_cast<std::uint32_t>(std::llround(u * h / 2)), 2)};
}

using DecodedChannel = kavro_core::work::Channel<Decoded>;
using SpareChannel = kavro_core::work::Channel<std::vector<std::uint8_t>>;

// The reading thread's work: each frame as 4:2:0 planes when the decoder gives them at the copy's size, else as RGBA
// into a spare buffer; it stops after a frame that can't be read.
void read_copy_frames(decode::VideoReader& reader, std::size_t frames, double fps, bool planes, yuv::Space space,
                      std::uint32_t out_w, std::uint32_t out_h, DecodedChannel& decoded, SpareChannel& spare) {
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / fps;
        Decoded d;
        if (planes) {
            if (FramePtr picture = planes_frame_at(reader, t, space);
                picture && picture->width == static_cast<int>(out_w) && picture->height == static_cast<int>(out_h)) {
                d.picture = std::move(picture);
                if (!decoded.send(std::move(d))) return;
                continue;
            }
        }
        auto frame = reader.take_at(t, spare.try_receive().value_or(std::vector<std::uint8_t>{}));
        const bool unreadable = !frame || frame->width != out_w || frame->height != out_h;
        d.unreadable = unreadable;
        if (!unreadable) d.rgba = std::move(frame->rgba);
        if (!decoded.send(std::move(d)) || unreadable) return;
    }
    decoded.close();
}

// Encodes the frames as they come, giving RGBA buffers back for reuse.
tl::expected<void, MediaError> encode_copy_frames(encode::VideoWriter& writer, std::size_t frames,
                                                  DecodedChannel& decoded, SpareChannel& spare,
                                                  const ProgressFn& progress, const std::atomic<bool>& cancel) {
    for (std::size_t i = 0; i < frames; ++i) {
        if (cancel.load()) return tl::make_unexpected(plain(std::string(STOPPED)));
        auto d = decoded.receive();
        if (!d || d->unreadable) return tl::make_unexpected(plain("A frame of the clip couldn't be read."));
        if (d->picture) {
            if (auto pushed = push_picture(writer, *d->picture); !pushed) return tl::make_unexpected(pushed.error());
            d->picture.reset();
        } else {
            if (auto pushed = writer.push_frame(d->rgba); !pushed) return tl::make_unexpected(pushed.error());
            spare.send(std::move(d->rgba));
        }
        if (progress && i % 10 == 0) progress(static_cast<double>(i) / static_cast<double>(frames));
    }
    return {};
}

tl::expected<void, MediaError> write_copy(const std::filesystem::path& source, const std::filesystem::path& copy,
                                          bool small, std::uint32_t short_side, const ProgressFn& progress,
                                          double key_seconds, const std::atomic<bool>& cancel) {
    auto reader = decode::VideoReader::open(source, 8192, 8192, decode::Decoding::Preferred);
    if (!reader) return tl::make_unexpected(plain("The clip has no picture."));
    const double length = reader->duration();
    if (!(length > 0)) return tl::make_unexpected(plain("The clip has no length."));
    const auto size = copy_size(reader->out_width(), reader->out_height(), small, short_side);
    const std::uint32_t out_w = size.first;
    const std::uint32_t out_h = size.second;
    reader->set_out_size(out_w, out_h);
    const double fps = reader->fps();
    encode::EncodeSpec spec = copy_spec({out_w, out_h, fps, 0.12, 1'000'000.0, 40'000'000.0, key_seconds});
    // A copy is only ever decoded by the preview, frame after frame and from key frames: its pictures are encoded
    // for fast decoding. A 60 s 1080p copy then decodes in 3.9 s on one thread against 8.4 s, a key frame and the 14
    // frames after it in 35 ms against 79 ms, its encoding costs 7 % less processor time, and it stays 44.4 dB from
    // its source (45.7 dB before).
    spec.fast_decode = true;
    auto writer = encode::VideoWriter::create(copy, spec);
    if (!writer) return tl::make_unexpected(writer.error());
    const std::size_t frames = static_cast<std::size_t>(kavro_core::frame_grid::copy_frames(length, fps));
    // A frame the decoder gives as 4:2:0 planes in the copy's own space at its size goes to the encoder as it is,
    // without the two colour conversions through RGBA, and without a copy: the encoder reads the decoder's picture.
    const bool planes = writer->takes_planes();
    const yuv::Space space = writer->space();
    // The frames are decoded on a thread of their own, a few ahead of the encoder, which takes them here.
    DecodedChannel decoded(READ_AHEAD);
    SpareChannel spare;  // RGBA buffers the encoder is done with
    std::jthread reading([&] { read_copy_frames(*reader, frames, fps, planes, space, out_w, out_h, decoded, spare); });
    const auto written = encode_copy_frames(*writer, frames, decoded, spare, progress, cancel);
    decoded.stop();
    reading.join();
    if (!written) return written;
    if (auto finished = writer->finish(); !finished) return tl::make_unexpected(finished.error());
    if (progress) progress(1.0);
    return {};
}

}  // namespace

std::optional<PlayFacts> play_facts(const std::filesystem::path& path) {
    probe::init();
    auto input = open_input(path);
    if (!input) return std::nullopt;
    AVFormatContext* in = input->get();
    const int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0) return std::nullopt;
    const AVStream* st = in->streams[v];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr) return std::nullopt;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return std::nullopt;
    ctx->max_pixels = MAX_PIXELS;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return std::nullopt;
    PlayFacts facts;
    facts.codec = avcodec_get_name(st->codecpar->codec_id);
    facts.width = static_cast<std::uint32_t>(std::max(ctx->width, 0));
    facts.height = static_cast<std::uint32_t>(std::max(ctx->height, 0));
    if (const unsigned r = rotation_of(in, v); r == 90 || r == 270) std::swap(facts.width, facts.height);
    const double length = in->duration >= 1 ? static_cast<double>(in->duration) / 1'000'000.0
                                            : static_cast<double>(st->duration) * av_q2d(st->time_base);

    auto packet = new_packet();
    if (!packet) return std::nullopt;
    std::vector<double> keys;
    bool to_the_end = false;
    Damage damage;
    const auto read = [&] { input->progress(); };
    while (keys.size() < KEY_TIMES_READ) {
        const int got = next_packet(in, packet->get(), v, damage, read);
        if (got != 0) {
            to_the_end = got == AVERROR_EOF;
            break;
        }
        const AVPacket& p = **packet;
        if ((p.flags & AV_PKT_FLAG_KEY) != 0) {
            const std::int64_t ticks = p.pts != AV_NOPTS_VALUE ? p.pts : p.dts;
            if (ticks != AV_NOPTS_VALUE) keys.push_back(static_cast<double>(ticks) * av_q2d(st->time_base));
        }
        av_packet_unref(packet->get());
    }
    if (keys.empty()) {
        facts.key_gap = std::max(length, 0.0);
        return facts;
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 1; i < keys.size(); ++i) facts.key_gap = std::max(facts.key_gap, keys[i] - keys[i - 1]);
    if (to_the_end) facts.key_gap = std::max(facts.key_gap, length - keys.back());
    return facts;
}

tl::expected<void, MediaError> make_copy(const std::filesystem::path& source, const std::filesystem::path& copy,
                                         bool small, std::uint32_t short_side, const ProgressFn& progress,
                                         double key_seconds, const std::atomic<bool>& cancel) {
    auto made = write_copy(source, copy, small, short_side, progress, key_seconds, cancel);
    if (!made) kavro_os::remove_quietly(copy);
    return made;
}

}  // namespace kavro_media::proxy
