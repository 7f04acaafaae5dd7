#include "kavro_media/audio.h"

#include "detail/av.h"
#include "detail/text.h"
#include "kavro_media/beats.h"
#include "kavro_media/probe.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <span>

namespace kavro_media::audio {

using namespace kavro_media::detail;

namespace {

// A frame beginning this much later than the previous one ended follows packets lost to damage: silence fills the
// gap, so that the sound after it keeps its time. Smaller differences are the rounding of frame times; jumps of more
// than GAP_MAX are taken for a new clock, not for lost sound.
constexpr double GAP_MIN = 0.02;
constexpr double GAP_MAX = 600;

struct Decoder {
    Input input;
    CodecPtr codec;
    int stream = -1;
};

// Opens the input and the decoder of its chosen sound stream; stream -1 when there is none.
tl::expected<Decoder, MediaError> open_sound(const std::filesystem::path& path, std::optional<std::size_t> track) {
    probe::init();
    auto input = open_input(path);
    if (!input) return tl::make_unexpected(input.error());
    Decoder d;
    d.input = std::move(*input);
    AVFormatContext* in = d.input.get();
    if (track) {
        std::size_t skipped = 0;
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            if (in->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
            if (skipped++ == *track) {
                d.stream = static_cast<int>(i);
                break;
            }
        }
    }
    if (d.stream < 0) {
        int best = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (best < 0) return d;
        d.stream = best;
    }
    const AVStream* st = in->streams[d.stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr) return tl::make_unexpected(av_error(AVERROR_DECODER_NOT_FOUND));
    d.codec.reset(avcodec_alloc_context3(codec));
    if (!d.codec) return tl::make_unexpected(av_error(AVERROR(ENOMEM)));
    if (int r = avcodec_parameters_to_context(d.codec.get(), st->codecpar); r < 0) {
        return tl::make_unexpected(av_error(r));
    }
    d.codec->pkt_timebase = st->time_base;
    if (int r = avcodec_open2(d.codec.get(), codec, nullptr); r < 0) return tl::make_unexpected(av_error(r));
    return d;
}

// Decodes, resamples and collects the samples of one stream.
struct Collector {
    AVCodecContext* codec = nullptr;
    double tb = 0;
    double stream_start = 0;
    double end = std::numeric_limits<double>::infinity();
    int out_channels = 1;
    std::uint32_t rate = 0;
    AVChannelLayout out_layout{};
    SwrPtr swr;
    std::optional<double> first_time;
    std::optional<double> next_time;  // where the previous frame ended (seconds from the stream's start)
    // Where the stream's sound ends as its container states it (seconds from the stream's start), and the samples
    // handed on so far: the last frame's padding past that end is no sound of the file.
    double stream_end = std::numeric_limits<double>::infinity();
    std::size_t emitted = 0;
    // Receives each converted block: one pointer per output channel, `n` samples each, and the time of the
    // first decoded frame (seconds from the stream's start).
    std::function<void(const float* const* planes, std::size_t n, double first_time)> emit;

    ~Collector() { av_channel_layout_uninit(&out_layout); }

    // Appends up to `capacity` converted samples; returns how many came out, or an error code. The samples go
    // through a small reused buffer, so the (reserved) channel lists are written once and never zero-filled.
    std::vector<float> staging;
    int convert(const std::uint8_t** in, int in_samples, int capacity) {
        auto cap = static_cast<std::size_t>(capacity);
        if (staging.size() < cap * static_cast<std::size_t>(out_channels)) staging.resize(cap * out_channels);
        std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(staging.data()),
                                reinterpret_cast<std::uint8_t*>(staging.data() + cap)};
        int n = swr_convert(swr.get(), out, capacity, in, in_samples);
        const std::size_t kept = std::min(static_cast<std::size_t>(std::max(n, 0)), room());
        if (kept > 0) {
            const float* planes[2] = {staging.data(), staging.data() + cap};
            emit(planes, kept, first_time.value_or(0.0));
            emitted += kept;
        }
        return n;
    }

    // How many more samples lie before the stream's stated end.
    [[nodiscard]] std::size_t room() const {
        if (!std::isfinite(stream_end)) return std::numeric_limits<std::size_t>::max();
        const double total = std::round((stream_end - first_time.value_or(0.0)) * rate);
        const double left = total - static_cast<double>(emitted);
        return left > 0 ? static_cast<std::size_t>(left) : 0;
    }

    // A container whose clock is coarser than a sample (Matroska counts milliseconds) rounds the times of frames of
    // a fixed length: 1024 samples of AAC last 21.33 ms, stored as 21 or 22. The first frame read after a seek is
    // put back on the grid of whole frames from the stream's start where that rounding explains the difference, so
    // that a span read after a seek holds the samples a decoding from the start holds there, not ones up to half a
    // millisecond off (heard as a click where two such spans meet).
    [[nodiscard]] double on_frame_grid(double time, const AVFrame* f) const {
        if (f->nb_samples <= 0 || f->sample_rate <= 0 || !(tb * f->sample_rate > 1)) return time;
        const double frame = static_cast<double>(f->nb_samples) / f->sample_rate;
        const double snapped = std::round(time / frame) * frame;
        return std::abs(snapped - time) <= tb ? snapped : time;
    }

    // Handles one decoded frame; true when it began past the span's end (reading stops).
    tl::expected<bool, MediaError> handle(AVFrame* f) {
        double time = static_cast<double>(frame_ticks(f)) * tb - stream_start;
        if (!first_time) first_time = on_frame_grid(time, f);
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels == 0) {
            int n = std::max(f->ch_layout.nb_channels, 1);
            av_channel_layout_uninit(&f->ch_layout);
            av_channel_layout_default(&f->ch_layout, n);
        }
        if (!swr) {
            SwrContext* s = nullptr;
            int r = swr_alloc_set_opts2(&s, &out_layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(rate), &f->ch_layout,
                                        static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
            swr.reset(s);
            if (r < 0) return tl::make_unexpected(av_error(r));
            if (r = swr_init(swr.get()); r < 0) return tl::make_unexpected(av_error(r));
        }
        if (next_time && f->sample_rate > 0) {
            const double gap = time - *next_time;
            if (gap > GAP_MIN && gap < GAP_MAX) {
                const int r = swr_inject_silence(swr.get(), static_cast<int>(std::lround(gap * f->sample_rate)));
                if (r < 0) return tl::make_unexpected(av_error(r));
            }
        }
        if (f->sample_rate > 0) next_time = time + static_cast<double>(f->nb_samples) / f->sample_rate;
        int capacity = std::max(swr_get_out_samples(swr.get(), f->nb_samples), f->nb_samples) + 64;
        int n = convert(const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples, capacity);
        if (n < 0) return tl::make_unexpected(av_error(n));
        return time > end + 0.25;
    }
};

void fit_length(std::vector<float>& ch, std::int64_t skip, bool spanned, double start, double end, double rate) {
    if (skip > 0) {
        auto n = static_cast<std::size_t>(std::min<std::int64_t>(skip, static_cast<std::int64_t>(ch.size())));
        ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (skip < 0 && spanned) {
        ch.insert(ch.begin(), static_cast<std::size_t>(-skip), 0.0f);
    }
    if (std::isfinite(end)) {
        double len = std::round((end - start) * rate);
        ch.resize(len > 0 ? static_cast<std::size_t>(len) : 0, 0.0f);
    }
}

}  // namespace

namespace {

struct Shape {
    int channels = 1;
    std::optional<double> first_time;
};

// Where the stream's sound ends, in seconds from its start, when its container states it (an MP4's edit list, a
// WAV's data size, an MP3's frame count): a decoder hands out its last frame whole, so that a 45 s song in AAC at
// 48 kHz decoded to 45.013 s, 640 samples of padding past the end its file gives. Infinite when only an estimate
// from the bit rate is known.
double stated_end(const AVFormatContext* in, const AVStream* st) {
    if (in->duration_estimation_method != AVFMT_DURATION_FROM_STREAM || st->duration == AV_NOPTS_VALUE ||
        st->duration <= 0)
        return std::numeric_limits<double>::infinity();
    const double end = static_cast<double>(st->duration) * av_q2d(st->time_base);
    return std::isfinite(end) && end > 0 ? end : std::numeric_limits<double>::infinity();
}

// Decodes the chosen stream from `start` (seconds, a seek when above 0) until the input ends or a frame begins
// 0.25 s past `end`, handing every converted block to `emit`. None when the file has no sound stream.
tl::expected<std::optional<Shape>, MediaError> run(
    const std::filesystem::path& path, double start, double end, std::uint32_t rate, std::optional<std::size_t> track,
    const std::function<void(int channels, double expect_seconds)>& begin,
    std::function<void(const float* const*, std::size_t, double)> emit) {
    auto dec = open_sound(path, track);
    if (!dec) return tl::make_unexpected(dec.error());
    if (dec->stream < 0) return std::optional<Shape>();
    if (rate == 0 || rate > 1'000'000) return tl::make_unexpected(av_error(AVERROR(EINVAL)));
    AVFormatContext* in = dec->input.get();
    const AVStream* st = in->streams[dec->stream];

    Collector c;
    c.codec = dec->codec.get();
    c.tb = av_q2d(st->time_base);
    c.stream_start = st->start_time != AV_NOPTS_VALUE ? static_cast<double>(st->start_time) * c.tb : 0.0;
    c.stream_end = stated_end(in, st);
    c.out_channels = dec->codec->ch_layout.nb_channels >= 2 ? 2 : 1;
    c.rate = rate;
    c.end = end;
    c.emit = std::move(emit);
    av_channel_layout_default(&c.out_layout, c.out_channels);
    dec->input.progress();
    if (start > 0) seek_to(in, start + c.stream_start);
    double expect =
        std::isfinite(end) ? end - start : (in->duration > 0 ? static_cast<double>(in->duration) / 1e6 : 0.0);
    begin(c.out_channels, expect);

    StreamHooks hooks;
    hooks.read = [&] { dec->input.progress(); };
    hooks.take = [&](AVFrame* f) { return c.handle(f); };
    if (auto decoded = decode_stream(in, dec->stream, c.codec, hooks); !decoded) {
        return tl::make_unexpected(decoded.error());
    }
    if (c.swr) {
        while (c.convert(nullptr, 0, 4096) > 0) {
        }
    }
    return Shape{c.out_channels, c.first_time};
}

}  // namespace

tl::expected<std::optional<Sound>, MediaError> decode_sound_track(const std::filesystem::path& path,
                                                                  std::optional<Span> span, std::uint32_t rate,
                                                                  std::optional<std::size_t> track) {
    double start = 0;
    double end = std::numeric_limits<double>::infinity();
    if (span) {
        double s0 = std::isnan(span->first) ? 0.0 : span->first;
        start = std::max(s0, 0.0);
        end = span->second >= s0 ? span->second : s0;
    }
    std::vector<std::vector<float>> channels;
    auto begin = [&](int count, double expect) {
        channels.assign(static_cast<std::size_t>(count), {});
        // Room for the whole result up front, so that long files are not copied while they grow.
        if (expect > 0 && expect < 24 * 3600) {
            for (auto& ch : channels) ch.reserve(static_cast<std::size_t>(expect * rate) + 8192);
        }
    };
    auto append = [&](const float* const* planes, std::size_t n, double) {
        for (std::size_t ch = 0; ch < channels.size(); ++ch)
            channels[ch].insert(channels[ch].end(), planes[ch], planes[ch] + n);
    };
    auto shape = run(path, start, end, rate, track, begin, append);
    if (!shape) return tl::make_unexpected(shape.error());
    if (!*shape) return std::optional<Sound>();
    const auto& first = (*shape)->first_time;
    std::int64_t skip = first ? static_cast<std::int64_t>(std::llround((start - *first) * rate)) : 0;
    for (auto& ch : channels) fit_length(ch, skip, span.has_value(), start, end, rate);
    return Sound{std::move(channels), rate};
}

tl::expected<std::optional<std::uint16_t>, MediaError> stream_sound_track(const std::filesystem::path& path,
                                                                          std::uint32_t rate,
                                                                          std::optional<std::size_t> track,
                                                                          const BlockSink& sink) {
    // As `decode_sound_track` without a span: samples before the stream's time 0 (a negative first frame
    // time) are dropped; nothing is padded or cut at the end.
    std::int64_t skip = -1;  // known with the first block
    int count = 1;
    std::vector<std::span<const float>> spans;
    auto begin = [&](int n, double) { count = n; };
    auto emit = [&](const float* const* planes, std::size_t n, double first_time) {
        if (skip < 0) skip = std::max<std::int64_t>(std::llround(-first_time * rate), 0);
        std::size_t from = static_cast<std::size_t>(std::min<std::int64_t>(skip, static_cast<std::int64_t>(n)));
        skip -= static_cast<std::int64_t>(from);
        if (from == n) return;
        spans.clear();
        for (int c = 0; c < count; ++c) spans.emplace_back(planes[c] + from, n - from);
        sink(spans);
    };
    auto shape = run(path, 0, std::numeric_limits<double>::infinity(), rate, track, begin, emit);
    if (!shape) return tl::make_unexpected(shape.error());
    if (!*shape) return std::optional<std::uint16_t>();
    return static_cast<std::uint16_t>((*shape)->channels);
}

tl::expected<std::optional<peaks::Peaks>, MediaError> file_peaks(const std::filesystem::path& path, std::uint32_t rate,
                                                                 double bucket_seconds,
                                                                 std::optional<std::size_t> track) {
    peaks::PeakBuilder builder(rate, bucket_seconds);
    auto streamed = stream_sound_track(
        path, rate, track, [&](std::span<const std::span<const float>> channels) { builder.add(channels); });
    if (!streamed) return tl::make_unexpected(streamed.error());
    if (!*streamed) return std::optional<peaks::Peaks>();
    return std::move(builder).finish();
}

tl::expected<std::optional<SoundInfo>, MediaError> sound_info(const std::filesystem::path& path,
                                                              std::optional<std::size_t> track) {
    auto dec = open_sound(path, track);
    if (!dec) return tl::make_unexpected(dec.error());
    if (dec->stream < 0 || dec->codec->sample_rate <= 0) return std::optional<SoundInfo>();
    const AVStream* st = dec->input->streams[dec->stream];
    SoundInfo info;
    info.rate = static_cast<std::uint32_t>(dec->codec->sample_rate);
    info.channels = dec->codec->ch_layout.nb_channels >= 2 ? 2 : 1;
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE) {
        info.duration = static_cast<double>(st->duration) * av_q2d(st->time_base);
    } else if (dec->input->duration >= 1) {
        info.duration = static_cast<double>(dec->input->duration) / 1'000'000.0;
    }
    return info;
}

std::optional<std::vector<double>> file_beats(const std::filesystem::path& path) {
    constexpr std::uint32_t RATE = 22'050;
    // Folded to mono block by block: a long song holds one channel of samples, never its decoding as well.
    std::vector<float> mix;
    if (const auto info = sound_info(path);
        info && *info && (*info)->duration && *(*info)->duration > 0 && *(*info)->duration < 24 * 3600)
        mix.reserve(static_cast<std::size_t>(*(*info)->duration * RATE) + 8192);
    auto streamed = stream_sound_track(path, RATE, std::nullopt, [&](std::span<const std::span<const float>> block) {
        const auto count = static_cast<float>(block.size());
        const std::size_t at = mix.size();
        mix.resize(at + block.front().size(), 0.0f);
        for (const auto& ch : block)
            for (std::size_t i = 0; i < ch.size(); ++i) mix[at + i] += ch[i] / count;
    });
    if (!streamed || !*streamed || mix.empty()) return std::nullopt;
    auto found = beats::find_beats(mix, RATE);
    return beats::beat_grid(found, static_cast<double>(mix.size()) / RATE);
}

}  // namespace kavro_media::audio
