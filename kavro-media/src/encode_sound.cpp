// The sound stream encoder and sound-only files.
#include "detail/output.h"
#include "kavro_media/encode.h"
#include "kavro_media/probe.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavro_media::encode {

using namespace kavro_media::detail;

// Encodes float samples, one span per channel, into one stream of an FFmpeg output, and writes
// whole sound-only files. Samples pass from push into the queues, are cut into frames by send, and
// leave as packets through drain and Output::write. Calls have a fixed order: open adds the stream
// before the container's header is written, pushes follow the header, and finish comes before the
// trailer; write_sound runs that sequence from start to end. The stream belongs to the Output's
// context and is only borrowed here, so the Output must outlive the Sound.
struct Sound::Impl {
    CodecPtr encoder;
    AVStream* stream = nullptr;
    std::int32_t rate = 48'000;
    int frame_size = 1024;
    std::uint16_t channels = 1;
    std::int64_t samples_sent = 0;
    bool s16 = false;
    // Per channel: samples waiting to be encoded, from `read` on; compacted when half the space is spent.
    std::vector<std::vector<float>> queues;
    // One offset serves all queues, which works because push leaves them equally long; that is
    // also why queued() may measure the first queue alone.
    std::size_t read = 0;

    [[nodiscard]] std::size_t queued() const { return queues.empty() ? 0 : queues[0].size() - read; }

    // EAGAIN means the encoder wants more input and EOF that it is fully flushed; both end the
    // loop as success. One packet serves every round, since the interleaved write takes over its
    // data and leaves it blank.
    tl::expected<void, MediaError> drain(Output& out) {
        auto pkt = new_packet();
        if (!pkt) return tl::make_unexpected(err("Writing the sound", pkt.error()));
        for (;;) {
            int r = avcodec_receive_packet(encoder.get(), pkt->get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return tl::make_unexpected(err("Sound", av_error(r)));
            (*pkt)->stream_index = stream->index;
            // Writing the header may change the stream's time base, so it can differ from the
            // encoder's. With 1/48000 against 1/1000, a pts of 1024 becomes 21.
            av_packet_rescale_ts(pkt->get(), encoder->time_base, stream->time_base);
            r = out.write(pkt->get());
            if (r < 0) return tl::make_unexpected(out.failed("Writing the sound", r));
        }
    }

    // Needs n to be no more than queued(), as the copies below don't check it.
    tl::expected<void, MediaError> send(Output& out, std::size_t n) {
        auto frame = new_frame();
        if (!frame) return tl::make_unexpected(err("Sound", frame.error()));
        AVFrame* f = frame->get();
        f->nb_samples = static_cast<int>(n);
        f->format = encoder->sample_fmt;
        f->sample_rate = rate;
        if (int r = av_channel_layout_copy(&f->ch_layout, &encoder->ch_layout); r < 0) {
            return tl::make_unexpected(err("Sound", av_error(r)));
        }
        // The sample count, format and layout must be set before this call, which sizes the
        // buffers from them.
        if (int r = av_frame_get_buffer(f, 0); r < 0) return tl::make_unexpected(err("Sound", av_error(r)));
        // 16-bit samples are interleaved in a single plane (L R L R), while the float format has
        // one plane per channel.
        if (s16) {
            auto* dst = reinterpret_cast<std::int16_t*>(f->data[0]);
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t c = 0; c < channels; ++c) {
                    float x = queues[c][read + i];
                    // NaN passes through clamp, and lround has no defined result for it, so it
                    // becomes silence first. 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
                    // 16384.
                    double v = std::isnan(x) ? 0.0 : std::clamp(static_cast<double>(x), -1.0, 1.0);
                    *dst++ = static_cast<std::int16_t>(std::lround(v * 32767.0));
                }
            }
        } else {
            for (std::size_t c = 0; c < channels; ++c) {
                std::memcpy(f->extended_data[c], queues[c].data() + read, n * sizeof(float));
            }
        }
        read += n;
        // Waiting for the halfway point means an erase never moves more samples than it drops.
        // With 3000 queued and frames of 1024, the first send leaves read at 1024; the second
        // reaches 2048, erases those and keeps 952.
        if (read * 2 >= queues[0].size()) {
            for (auto& q : queues) q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(read));
            read = 0;
        }
        // The pts counts samples per channel in units of 1/rate, so full frames of 1024 start at
        // 0, 1024, 2048.
        f->pts = samples_sent;
        samples_sent += static_cast<std::int64_t>(n);
        if (int r = avcodec_send_frame(encoder.get(), f); r < 0) return tl::make_unexpected(err("Sound", av_error(r)));
        return drain(out);
    }
};

namespace {

struct SoundChoice {
    const AVCodec* codec = nullptr;
    AVSampleFormat format = AV_SAMPLE_FMT_S16;
    std::int64_t bitrate = 0;
    const char* missing = "";
};

// A name not listed falls through to 16-bit PCM instead of failing. A null codec means this FFmpeg
// build lacks the encoder, and a bitrate of 0 leaves the encoder's own default in place.
SoundChoice choose(std::string_view name) {
    SoundChoice c;
    if (name == "aac") {
        c.bitrate = 192'000;
        c.missing = "No AAC encoder";
        // Apple's AudioToolbox encoder exists only in some builds. It is used with the default S16
        // format, while FFmpeg's own AAC encoder needs planar float, hence the early return.
        c.codec = avcodec_find_encoder_by_name("aac_at");
        if (c.codec != nullptr) return c;
        c.codec = avcodec_find_encoder_by_name("aac");
        c.format = AV_SAMPLE_FMT_FLTP;
    } else if (name == "mp3") {
        c = {avcodec_find_encoder_by_name("libmp3lame"), AV_SAMPLE_FMT_FLTP, 192'000, "No MP3 encoder"};
    } else if (name == "flac") {
        c = {avcodec_find_encoder_by_name("flac"), AV_SAMPLE_FMT_S16, 0, "No FLAC encoder"};
    } else if (name == "opus") {
        c = {avcodec_find_encoder_by_name("libopus"), AV_SAMPLE_FMT_S16, 128'000, "No Opus encoder"};
    } else {
        c = {avcodec_find_encoder_by_name("pcm_s16le"), AV_SAMPLE_FMT_S16, 0, "No WAV encoder"};
    }
    return c;
}

}  // namespace

Sound::Sound(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here, where Impl is complete, as unique_ptr needs that
// to delete it. A moved-from Sound has no Impl and must not be used.
Sound::Sound(Sound&&) noexcept = default;
Sound& Sound::operator=(Sound&&) noexcept = default;
Sound::~Sound() = default;

tl::expected<Sound, MediaError> Sound::open(Output& out, std::int32_t rate, std::uint16_t channels, Headers headers,
                                            std::string_view format) {
    SoundChoice choice = choose(format);
    if (choice.codec == nullptr) return tl::make_unexpected(plain(std::string(choice.missing)));
    auto s = std::make_unique<Impl>();
    s->stream = avformat_new_stream(out.ctx.get(), nullptr);
    if (s->stream == nullptr) return tl::make_unexpected(err("Sound track", av_error(AVERROR(ENOMEM))));
    s->encoder.reset(avcodec_alloc_context3(choice.codec));
    if (!s->encoder) return tl::make_unexpected(err("Sound encoder", av_error(AVERROR(ENOMEM))));
    AVCodecContext* e = s->encoder.get();
    e->sample_rate = rate;
    // Any count but 1 becomes stereo, so 6 channels are encoded as 2.
    av_channel_layout_default(&e->ch_layout, channels == 1 ? 1 : 2);
    e->sample_fmt = choice.format;
    if (choice.bitrate > 0) e->bit_rate = choice.bitrate;
    e->time_base = AVRational{1, rate};
    // Containers such as MP4 keep the codec's setup data in their header, not in the packets; the
    // encoder must know this before it is opened.
    if (headers == Headers::Global) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int r = avcodec_open2(e, choice.codec, nullptr); r < 0) {
        return tl::make_unexpected(err("Sound encoder", av_error(r)));
    }
    // Copied only after opening, because that is when the encoder fills in its setup data.
    if (int r = avcodec_parameters_from_context(s->stream->codecpar, e); r < 0) {
        return tl::make_unexpected(err("Sound track", av_error(r)));
    }
    s->stream->time_base = AVRational{1, rate};
    s->rate = rate;
    // PCM encoders report 0, meaning any frame length will do.
    s->frame_size = e->frame_size > 0 ? e->frame_size : 1024;
    s->channels = static_cast<std::uint16_t>(e->ch_layout.nb_channels);
    s->s16 = choice.format == AV_SAMPLE_FMT_S16;
    s->queues.assign(s->channels, {});
    return Sound(std::move(s));
}

tl::expected<void, MediaError> Sound::push(Output& out, std::span<const std::span<const float>> channels) {
    Impl& s = *impl_;
    if (channels.empty()) return {};
    for (std::size_t c = 0; c < s.channels; ++c) {
        // A missing channel repeats the first one, so mono input fills both sides of a stereo
        // stream; channels beyond the encoder's count are ignored.
        std::span<const float> slice = c < channels.size() ? channels[c] : channels[0];
        s.queues[c].insert(s.queues[c].end(), slice.begin(), slice.end());
    }
    // Channels pushed with different lengths are evened out with silence, so that every frame is whole.
    std::size_t longest = 0;
    for (const auto& q : s.queues) longest = std::max(longest, q.size());
    for (auto& q : s.queues) q.resize(longest, 0.0f);
    // Only whole frames leave here: 2500 queued samples with a frame size of 1024 send two frames
    // and keep 452 for the next push or finish.
    while (s.queued() >= static_cast<std::size_t>(s.frame_size)) {
        if (auto r = s.send(out, static_cast<std::size_t>(s.frame_size)); !r) return r;
    }
    return {};
}

tl::expected<void, MediaError> Sound::finish(Output& out) {
    Impl& s = *impl_;
    // The remainder goes out as one short frame, which encoders accept only as the last.
    if (std::size_t n = s.queued(); n > 0) {
        if (auto r = s.send(out, n); !r) return r;
    }
    // A null frame starts the flush, after which the encoder takes no more sound, so this runs
    // once, after the last push.
    if (int r = avcodec_send_frame(s.encoder.get(), nullptr); r < 0) {
        return tl::make_unexpected(err("Sound", av_error(r)));
    }
    return s.drain(out);
}

int Sound::frame_size() const { return impl_->frame_size; }

void Sound::set_title(std::string_view title) {
    std::string t(title);
    // av_dict_set copies both strings, so the local t may go away afterwards.
    av_dict_set(&impl_->stream->metadata, "title", t.c_str(), 0);
    av_dict_set(&impl_->stream->metadata, "handler_name", t.c_str(), 0);
}

MediaError Output::failed(std::string_view stage, int r) const {
    // FFmpeg gives system errors as their negated numbers: a folder the file may not go in, or a full disk, is said
    // as every refused write is.
    if (auto refused = write_refusal(folder, -r)) return std::move(*refused);
    return err(stage, av_error(r));
}

int Output::write(AVPacket* packet) {
    // A format context can't be written from two threads at once, so writers of different streams
    // take turns on this mutex.
    const std::lock_guard lock(*writing);
    return av_interleaved_write_frame(ctx.get(), packet);
}

tl::expected<Output, MediaError> Output::create(const std::filesystem::path& path, const char* muxer) {
    AVFormatContext* raw = nullptr;
    // The prefix keeps a colon in the path from being read as the end of a protocol name.
    std::string url = "file:" + path.string();
    int r = avformat_alloc_output_context2(&raw, nullptr, muxer, url.c_str());
    if (r < 0 || raw == nullptr) return tl::make_unexpected(err("The file", av_error(r < 0 ? r : AVERROR(ENOMEM))));
    Output out;
    out.ctx.reset(raw);
    // Set before the file is opened, because failed() reads it if opening is refused.
    out.folder = path.parent_path();
    if ((raw->oformat->flags & AVFMT_NOFILE) == 0) {
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        r = avio_open2(&raw->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &opts);
        // avio_open2 leaves unused options in the dictionary, so it is freed before the result is
        // checked, on both paths.
        av_dict_free(&opts);
        if (r < 0) return tl::make_unexpected(out.failed("The file", r));
    }
    out.global_headers = (raw->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    return out;
}

tl::expected<void, MediaError> write_sound(const std::filesystem::path& path, std::string_view kind,
                                           const std::vector<std::vector<float>>& channels, std::int32_t rate) {
    probe::init();
    // FFmpeg's M4A muxer is named "ipod". The kind "wav" matches no case here or in choose(), so
    // both defaults meet: a WAV file with 16-bit PCM.
    const char* muxer = kind == "flac" ? "flac" : kind == "m4a" ? "ipod" : kind == "mp3" ? "mp3" : "wav";
    auto out = Output::create(path, muxer);
    if (!out) return tl::make_unexpected(out.error());
    // No channels at all counts as mono; push then returns at once and the file holds no samples.
    auto count = static_cast<std::uint16_t>(std::clamp<std::size_t>(channels.size(), 1, 2));
    std::string_view format = kind == "m4a" ? "aac" : kind;
    auto sound = Sound::open(*out, rate, count, out->global_headers ? Headers::Global : Headers::InStream, format);
    if (!sound) return tl::make_unexpected(sound.error());
    if (int r = avformat_write_header(out->ctx.get(), nullptr); r < 0) {
        return tl::make_unexpected(out->failed("The file's header", r));
    }
    std::vector<std::span<const float>> slices;
    // These are views into the caller's vectors; push copies the samples into its queues.
    for (std::size_t c = 0; c < std::min<std::size_t>(channels.size(), 2); ++c) slices.emplace_back(channels[c]);
    if (auto r = sound->push(*out, slices); !r) return r;
    if (auto r = sound->finish(*out); !r) return r;
    // Runs after finish, since it flushes packets still held for interleaving and completes the
    // container.
    if (int r = av_write_trailer(out->ctx.get()); r < 0) {
        return tl::make_unexpected(out->failed("Closing the file", r));
    }
    return {};
}

}  // namespace kavro_media::encode
