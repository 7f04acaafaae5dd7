#include "kavro_media/encode.h"

#include "detail/output.h"
#include "kavro_media/audio.h"
#include "kavro_media/decode.h"
#include "kavro_media/probe.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"
#include "support/media.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace fs = std::filesystem;
using namespace kavro_media::encode;

namespace {

constexpr std::uint32_t W = 256, H = 144;
constexpr int FPS = 30;

// A moving gradient with a bright square: smooth enough to compress, different in every frame.
std::vector<std::uint8_t> frame_rgba(int n) {
    std::vector<std::uint8_t> px(std::size_t{W} * H * 4);
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            std::uint8_t* p = &px[(std::size_t{y} * W + x) * 4];
            p[0] = static_cast<std::uint8_t>((x + 2 * n) % 256);
            p[1] = static_cast<std::uint8_t>(y * 255 / H);
            p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y + 3 * n) / 40.0));
            bool square = x >= 40u + n && x < 80u + n && y >= 40 && y < 80;
            if (square) p[0] = p[1] = p[2] = 235;
            p[3] = 255;
        }
    }
    return px;
}

std::vector<float> sine(double hz, double seconds, int rate = 48'000, double amp = 0.5) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * hz * i / rate));
    return s;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double se = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue;
        double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
        ++n;
    }
    double mse = se / static_cast<double>(std::max<std::size_t>(n, 1));
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Signal-to-noise ratio of `got` against `want` over half a second in the middle, at the lag within ±2048
// samples (encoders may shift the start) where a short stretch of the two differs least.
double snr_db(const std::vector<float>& want, const std::vector<float>& got) {
    const std::size_t from = 24'000, len = 24'000, probe = 1'024;
    if (got.size() < from + len + 2'048) return -1e9;
    int best_lag = 0;
    double best = 1e300;
    for (int lag = -2048; lag <= 2048; ++lag) {
        double err = 0;
        for (std::size_t i = from; i < from + probe; ++i) {
            double d = got[i + lag] - want[i];
            err += d * d;
        }
        if (err < best) {
            best = err;
            best_lag = lag;
        }
    }
    double sig = 0, noise = 0;
    for (std::size_t i = from; i < from + len; ++i) {
        double d = got[i + best_lag] - want[i];
        sig += static_cast<double>(want[i]) * want[i];
        noise += d * d;
    }
    return 10 * std::log10(sig / std::max(noise, 1e-12));
}

struct StreamFacts {
    std::string codec;
    std::string title;
    std::string handler;
    std::int64_t bit_rate = 0;
    bool cover = false;
    std::uint32_t tag = 0;
};

std::vector<StreamFacts> streams_of(const fs::path& p) {
    AVFormatContext* in = nullptr;
    std::vector<StreamFacts> out;
    if (avformat_open_input(&in, p.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(in, nullptr);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* s = in->streams[i];
        StreamFacts f;
        f.codec = avcodec_get_name(s->codecpar->codec_id);
        if (auto* t = av_dict_get(s->metadata, "title", nullptr, 0)) f.title = t->value;
        if (auto* t = av_dict_get(s->metadata, "handler_name", nullptr, 0)) f.handler = t->value;
        f.bit_rate = s->codecpar->bit_rate;
        f.cover = (s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        f.tag = s->codecpar->codec_tag;
        out.push_back(f);
    }
    avformat_close_input(&in);
    return out;
}

// Indexes of the video packets that are key frames.
std::vector<int> key_frames(const fs::path& p) {
    AVFormatContext* in = nullptr;
    std::vector<int> keys;
    if (avformat_open_input(&in, p.c_str(), nullptr, nullptr) < 0) return keys;
    avformat_find_stream_info(in, nullptr);
    int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* pkt = av_packet_alloc();
    int n = 0;
    while (av_read_frame(in, pkt) >= 0) {
        if (pkt->stream_index == v) {
            if (pkt->flags & AV_PKT_FLAG_KEY) keys.push_back(n);
            ++n;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&in);
    return keys;
}

EncodeSpec spec_of(Container c, VideoCodec codec, bool sound = true) {
    EncodeSpec s;
    s.width = W;
    s.height = H;
    s.fps_num = FPS;
    s.fps_den = 1;
    s.bitrate = 4'000'000;
    s.container = c;
    s.codec = codec;
    if (sound) s.sound = SoundSpec{48'000, 2};
    return s;
}

void write_clip(const fs::path& path, const EncodeSpec& spec, int frames, const std::vector<float>& left,
                const std::vector<float>& right) {
    auto w = VideoWriter::create(path, spec);
    ASSERT_TRUE(w.has_value()) << w.error().text;
    for (int n = 0; n < frames; ++n) {
        auto px = frame_rgba(n);
        auto r = w->push_frame(px);
        ASSERT_TRUE(r.has_value()) << r.error().text;
        if (w->sound() != nullptr) {
            // The sound arrives in pieces of one video frame, as the export mixes it.
            std::size_t per = 48'000 / FPS, at = static_cast<std::size_t>(n) * per;
            std::span<const float> l(left.data() + at, per), rr(right.data() + at, per);
            std::vector<std::span<const float>> chans{l, rr};
            auto s = w->sound()->push(w->output(), chans);
            ASSERT_TRUE(s.has_value()) << s.error().text;
            for (auto& stem : w->tracks()) ASSERT_TRUE(stem.push(w->output(), chans).has_value());
        }
    }
    auto done = w->finish();
    ASSERT_TRUE(done.has_value()) << done.error().text;
}

}  // namespace

TEST(VideoCodec, FromExportIds) {
    const std::pair<const char*, VideoCodec::Value> cases[] = {
        {"avc", VideoCodec::H264},
        {"", VideoCodec::H264},
        {"whatever", VideoCodec::H264},
        {"hevc", VideoCodec::Hevc},
        {"hevc10", VideoCodec::Hevc10},
        {"vp9", VideoCodec::Vp9},
        {"av1", VideoCodec::Av1},
        {"prores", VideoCodec::ProRes},
        {"prores_hq", VideoCodec::ProResHq},
        {"prores_4444", VideoCodec::ProRes4444},
    };
    for (auto [id, v] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(VideoCodec::from_id(id).value, v);
    }
    EXPECT_EQ(VideoCodec{VideoCodec::H264}.encoder_name(), "h264_videotoolbox");
    EXPECT_EQ(VideoCodec{VideoCodec::ProResHq}.encoder_name(), "prores_ks");
    EXPECT_EQ(encoder_preference_of("hardware"), 1);
    EXPECT_EQ(encoder_preference_of("software"), 2);
    EXPECT_EQ(encoder_preference_of("auto"), 0);
}

TEST(VideoWriter, RoundTripsPictureAndSound) {
    struct Case {
        const char* name;
        Container container;
        VideoCodec::Value codec;
        const char* video_codec;
        const char* sound_codec;
        double min_psnr;
        double min_snr;
    };
    const Case cases[] = {
        {"rt.mp4", Container::Mp4, VideoCodec::H264, "h264", "aac", 34, 15},
        {"rt.webm", Container::WebM, VideoCodec::Vp9, "vp9", "opus", 30, 15},
        {"rt.mov", Container::Mov, VideoCodec::ProRes, "prores", "pcm_s16le", 36, 60},
    };
    const int frames = 2 * FPS;
    auto left = sine(440, 2.0), right = sine(660, 2.0);
    fs::path dir = media_test::scratch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path out = dir / c.name;
        write_clip(out, spec_of(c.container, {c.codec}), frames, left, right);

        auto facts = kavro_media::probe::probe(out);
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(std::make_pair(facts->width, facts->height), std::make_pair(W, H));
        EXPECT_TRUE(facts->audio);
        EXPECT_NEAR(*facts->duration, 2.0, 0.1);
        EXPECT_NEAR(*facts->fps, 30.0, 0.01);
        auto streams = streams_of(out);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].codec, c.video_codec);
        EXPECT_EQ(streams[1].codec, c.sound_codec);

        auto reader = kavro_media::decode::VideoReader::open(out, W, H, kavro_media::decode::Decoding::Preferred);
        ASSERT_TRUE(reader.has_value());
        double worst = 99;
        for (int n : {0, 1, 17, 31, 45, frames - 1}) {
            const auto* f = reader->frame_at(n / static_cast<double>(FPS));
            ASSERT_NE(f, nullptr);
            EXPECT_NEAR(f->time, n / static_cast<double>(FPS), 1e-3);
            worst = std::min(worst, psnr(frame_rgba(n), f->rgba));
        }
        EXPECT_GT(worst, c.min_psnr);

        auto sound = kavro_media::audio::decode_sound_track(out, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(sound.has_value() && sound->has_value());
        const auto& chans = (*sound)->channels;
        ASSERT_EQ(chans.size(), 2u);
        EXPECT_NEAR(static_cast<double>(chans[0].size()) / 48'000, 2.0, 0.05);
        EXPECT_GT(snr_db(left, chans[0]), c.min_snr);
        EXPECT_GT(snr_db(right, chans[1]), c.min_snr);
    }
}

TEST(VideoWriter, StemsCoverAndHevcTag) {
    fs::path dir = media_test::scratch();
    auto cover =
        kavro_media::probe::thumbnail_data_url(media_test::picture("p400.png", 400, 300),
                                               *kavro_media::probe::probe(media_test::picture("p400.png", 400, 300)));
    auto jpeg = kavro_media::probe::data_url_bytes(*cover);
    EncodeSpec s = spec_of(Container::Mp4, {VideoCodec::H264});
    s.track_names = {"Voice", "Music"};
    s.cover = std::string(jpeg->begin(), jpeg->end());
    s.cover_width = 320;
    s.cover_height = 240;
    auto left = sine(440, 1.0);
    write_clip(dir / "stems.mp4", s, 10, left, left);
    auto streams = streams_of(dir / "stems.mp4");
    ASSERT_EQ(streams.size(), 5u);
    // MP4 keeps a track's name as its handler name.
    EXPECT_EQ(streams[1].handler, "Mix");
    EXPECT_EQ(streams[2].handler, "Voice");
    EXPECT_EQ(streams[3].handler, "Music");
    EXPECT_TRUE(streams[4].cover);
    EXPECT_EQ(streams[4].codec, "mjpeg");

    EncodeSpec webm = spec_of(Container::WebM, {VideoCodec::Vp9});
    webm.cover = s.cover;
    webm.cover_width = 320;
    webm.cover_height = 240;
    write_clip(dir / "cover.webm", webm, 5, left, left);
    auto ws = streams_of(dir / "cover.webm");
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_EQ(ws[1].codec, "opus");

    EncodeSpec hevc = spec_of(Container::Mp4, {VideoCodec::Hevc}, false);
    auto w = VideoWriter::create(dir / "hevc.mp4", hevc);
    ASSERT_TRUE(w.has_value()) << w.error().text;
    EXPECT_EQ(w->encoder_name(), "libx265");
    ASSERT_TRUE(w->push_frame(frame_rgba(0)).has_value());
    const auto finished = w->finish();
    ASSERT_TRUE(finished.has_value()) << finished.error().text;
    EXPECT_EQ(streams_of(dir / "hevc.mp4")[0].tag, MKTAG('h', 'v', 'c', '1'));
}

// A packet keeps its decoding time when the muxer can take it; an undefined one (as libx265 gives for an encode
// shorter than its B-frame delay) is replaced by one that keeps the times rising and not after the picture's own.
TEST(VideoWriter, UnusableDecodeTimesAreReplaced) {
    constexpr std::int64_t NONE = AV_NOPTS_VALUE;
    struct Case {
        const char* what;
        std::int64_t pts, dts;
        std::optional<std::int64_t> last;
        std::int64_t sent, want;
    } cases[] = {
        {"usable, B-frame delay", 0, -2, std::nullopt, 8, -2},
        {"usable, after the last", 5, 3, 2, 8, 3},
        {"undefined, far below (first packet)", 0, -39'582'418'609'664, std::nullopt, 1, -1},
        {"undefined, the lowest value", 0, std::numeric_limits<std::int64_t>::min() + 1, std::nullopt, 1, -1},
        {"after its own picture", 1, 4, 0, 3, 1},
        {"not after the last", 3, 2, 2, 4, 3},
        {"unset", 2, NONE, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(usable_dts(c.pts, c.dts, c.last, c.sent), c.want);
    }
    // A whole short encode whose decoding times are all undefined comes out rising and never after the picture.
    std::optional<std::int64_t> last;
    for (const std::int64_t pts : {0, 3, 1, 2}) {
        const std::int64_t dts = usable_dts(pts, -7'000'000'000'000 + pts, last, 4);
        EXPECT_LE(dts, pts);
        if (last) {
            EXPECT_GT(dts, *last);
        }
        last = dts;
    }
}

TEST(VideoWriter, KeyFrameDistanceFollowsTheRate) {
    fs::path dir = media_test::scratch();
    EncodeSpec s = spec_of(Container::Mp4, {VideoCodec::H264}, false);
    s.fps_num = 30000;
    s.fps_den = 1001;
    auto w = VideoWriter::create(dir / "gop.mp4", s);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->encoder_name(), "libx264");
    for (int n = 0; n < 130; ++n) ASSERT_TRUE(w->push_frame(frame_rgba(n % 20)).has_value());
    ASSERT_TRUE(w->finish().has_value());
    EXPECT_EQ(key_frames(dir / "gop.mp4"), (std::vector<int>{0, 60, 120}));

    s.fps_num = 1;
    s.fps_den = 1;
    s.keyframe_seconds = 0.2;
    auto every = VideoWriter::create(dir / "every.mp4", s);
    ASSERT_TRUE(every.has_value());
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(every->push_frame(frame_rgba(n)).has_value());
    ASSERT_TRUE(every->finish().has_value());
    EXPECT_EQ(key_frames(dir / "every.mp4"), (std::vector<int>{0, 1, 2}));
}

TEST(VideoWriter, RefusalsAreSentences) {
    fs::path dir = media_test::scratch();
    auto no_folder = VideoWriter::create(dir / "missing" / "x.mp4", spec_of(Container::Mp4, {VideoCodec::H264}));
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_EQ(no_folder.error(), (kavro_media::MediaError{AVERROR(ENOENT), "The file: No such file or directory"}));

    ENCODER_PREFERENCE = 1;  // hardware asked, none here: the writer still opens
    auto w = VideoWriter::create(dir / "x.mp4", spec_of(Container::Mp4, {VideoCodec::H264}));
    ENCODER_PREFERENCE = 0;
    ASSERT_TRUE(w.has_value());
    auto short_frame = w->push_frame(std::vector<std::uint8_t>(10));
    ASSERT_FALSE(short_frame.has_value());
    EXPECT_EQ(short_frame.error().text, "Encoding: Invalid argument");
    ASSERT_TRUE(w->finish().has_value());
}

// The screen grabbers' pictures (blue, green, red, unused; rows padded) come out as the same picture given in
// RGBA, also with the encoder on several threads; pixels that don't fill the picture are refused.
TEST(VideoWriter, TakesScreenPixelsAsTheyCome) {
    fs::path dir = media_test::scratch();
    const std::size_t row = std::size_t{W} * 4;
    const std::size_t stride = row + 32;
    std::vector<std::vector<std::uint8_t>> rgba, bgrx;
    for (int n = 0; n < 3; ++n) {
        rgba.push_back(frame_rgba(n));
        std::vector<std::uint8_t> b(stride * H, 7);
        for (std::uint32_t y = 0; y < H; ++y) {
            for (std::uint32_t x = 0; x < W; ++x) {
                const std::uint8_t* from = &rgba.back()[y * row + x * 4];
                std::uint8_t* to = &b[y * stride + x * 4];
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = 0;  // unused
            }
        }
        bgrx.push_back(std::move(b));
    }
    EncodeSpec spec = spec_of(Container::Mp4, {VideoCodec::H264}, false);
    {
        auto w = VideoWriter::create(dir / "rgba.mp4", spec);
        ASSERT_TRUE(w.has_value());
        for (const auto& f : rgba) ASSERT_TRUE(w->push_frame(f).has_value());
        ASSERT_TRUE(w->finish().has_value());
    }
    spec.threads = 2;
    {
        auto w = VideoWriter::create(dir / "bgrx.mp4", spec);
        ASSERT_TRUE(w.has_value());
        for (const auto& f : bgrx) ASSERT_TRUE(w->push_pixels(f, stride, PixelOrder::Bgrx).has_value());
        EXPECT_EQ(w->push_pixels(bgrx[0], row - 4, PixelOrder::Bgrx).error().text, "Encoding: Invalid argument");
        EXPECT_FALSE(w->push_pixels(std::span(bgrx[0]).first(stride * (H - 1)), stride, PixelOrder::Bgrx));
        ASSERT_TRUE(w->finish().has_value());
    }
    using kavro_media::decode::Decoding;
    using kavro_media::decode::VideoReader;
    auto a = VideoReader::open(dir / "rgba.mp4", W, H, Decoding::SoftwareOnly);
    auto b = VideoReader::open(dir / "bgrx.mp4", W, H, Decoding::SoftwareOnly);
    ASSERT_TRUE(a && b);
    for (const double t : {0.0, 0.05}) {
        SCOPED_TRACE(t);
        const auto* fa = a->frame_at(t);
        ASSERT_NE(fa, nullptr);
        const std::vector<std::uint8_t> first = fa->rgba;
        const auto* fb = b->frame_at(t);
        ASSERT_NE(fb, nullptr);
        ASSERT_EQ(fb->rgba.size(), first.size());
        double diff = 0;
        for (std::size_t i = 0; i < first.size(); ++i) diff += std::abs(int(first[i]) - int(fb->rgba[i]));
        EXPECT_LT(diff / double(first.size()), 1.5);
        const std::size_t at = (std::size_t{60} * W + 60) * 4;  // inside the bright square
        EXPECT_NEAR(fb->rgba[at], rgba[t > 0 ? 1 : 0][at], 12);
        EXPECT_NEAR(fb->rgba[at + 2], rgba[t > 0 ? 1 : 0][at + 2], 12);
    }
}

TEST(WriteSound, KindsChannelsAndClipping) {
    fs::path dir = media_test::scratch();
    ASSERT_TRUE(write_sound(dir / "c.wav", "wav", {{1.5f, -1.5f, 0.5f, 0.0f}}, 48'000).has_value());
    const std::string wav = kavro_os::read_all(dir / "c.wav").value_or(std::string{});
    ASSERT_GE(wav.size(), 8u);
    const char* data = wav.data() + wav.size() - 8;
    auto sample = [&](int i) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(data[2 * i]) |
                                         (static_cast<std::uint8_t>(data[2 * i + 1]) << 8));
    };
    EXPECT_EQ(sample(0), 32767);
    EXPECT_EQ(sample(1), -32767);
    EXPECT_EQ(sample(2), 16384);

    auto tone = sine(440, 1.5);
    struct Case {
        const char* name;
        const char* kind;
        std::vector<std::vector<float>> channels;
        std::size_t out_channels;
        const char* codec;
    };
    const Case cases[] = {
        {"three.wav", "wav", {tone, tone, tone}, 2, "pcm_s16le"},
        {"mono.m4a", "m4a", {tone}, 1, "aac"},
        {"s.mp3", "mp3", {tone, tone}, 2, "mp3"},
        {"s.flac", "flac", {tone, tone}, 2, "flac"},
        {"other.bin", "ogg", {tone}, 1, "pcm_s16le"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_sound(dir / c.name, c.kind, c.channels, 48'000).has_value());
        auto streams = streams_of(dir / c.name);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].codec, c.codec);
        auto back = kavro_media::audio::decode_sound_track(dir / c.name, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(back.has_value() && back->has_value());
        EXPECT_EQ((*back)->channels.size(), c.out_channels);
        EXPECT_NEAR(static_cast<double>((*back)->channels[0].size()) / 48'000, 1.5, 0.06);
        EXPECT_GT(snr_db(tone, (*back)->channels[0]), 15);
    }
}

TEST(VideoWriter, OtherCodecsAndAlpha) {
    struct Case {
        const char* name;
        Container container;
        VideoCodec::Value codec;
        bool alpha;
        const char* encoder;
    };
    const Case cases[] = {
        {"av1.mp4", Container::Mp4, VideoCodec::Av1, false, "libsvtav1"},
        {"alpha.webm", Container::WebM, VideoCodec::Vp9, true, "libvpx-vp9"},
        {"alpha.mov", Container::Mov, VideoCodec::ProRes4444, true, "prores_ks"},
        {"hq.mov", Container::Mov, VideoCodec::ProResHq, false, "prores_ks"},
        {"ten.mp4", Container::Mp4, VideoCodec::Hevc10, false, "libx265"},
    };
    fs::path dir = media_test::scratch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeSpec s = spec_of(c.container, {c.codec}, false);
        s.alpha = c.alpha;
        auto w = VideoWriter::create(dir / c.name, s);
        ASSERT_TRUE(w.has_value()) << w.error().text;
        EXPECT_EQ(w->encoder_name(), c.encoder);
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(w->push_frame(frame_rgba(n)).has_value());
        ASSERT_TRUE(w->finish().has_value());
        auto r =
            kavro_media::decode::VideoReader::open(dir / c.name, W, H, kavro_media::decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(r.has_value());
        const auto* f = r->frame_at(0);
        ASSERT_NE(f, nullptr);
        EXPECT_GT(psnr(frame_rgba(0), f->rgba), 28);
    }
}

// A recording is written in fragments so that a file cut short (the program killed mid-way, the disk full) still
// opens and plays up to its last whole fragment; a file written with one index at the end would be lost whole.
TEST(EncodeFragmented, AFileCutShortStillOpensAndPlaysWhatCameBefore) {
    kavro_os::folders::TempFolder temp("kavro-frag");
    const fs::path* dir = &temp.path();
    struct Case {
        const char* name;
        bool fragmented;
    };
    for (const Case c : {Case{"fragments", true}, Case{"one index", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path whole = *dir / fmt::format("{}.mp4", c.fragmented ? "frag" : "plain");
        EncodeSpec spec;
        spec.width = W;
        spec.height = H;
        spec.fps_num = FPS;
        spec.keyframe_seconds = 0.5;
        spec.fragmented = c.fragmented;
        auto w = VideoWriter::create(whole, spec);
        ASSERT_TRUE(w.has_value()) << w.error().text;
        for (int n = 0; n < 3 * FPS; ++n) ASSERT_TRUE(w->push_frame(frame_rgba(n)).has_value());
        ASSERT_TRUE(w->finish().has_value());
        const auto facts = kavro_media::probe::probe(whole);
        ASSERT_TRUE(facts.has_value());
        ASSERT_TRUE(facts->duration.has_value());
        EXPECT_NEAR(*facts->duration, 3.0, 0.05);

        // The last 40 % of the file is gone, as if the writer had died there.
        const fs::path cut = *dir / fmt::format("{}-cut.mp4", c.fragmented ? "frag" : "plain");
        fs::copy_file(whole, cut);
        fs::resize_file(cut, fs::file_size(whole) * 6 / 10);
        const auto cut_facts = kavro_media::probe::probe(cut);
        if (!c.fragmented) {
            EXPECT_FALSE(cut_facts.has_value());
            continue;
        }
        ASSERT_TRUE(cut_facts.has_value());
        ASSERT_TRUE(cut_facts->duration.has_value());
        EXPECT_GT(*cut_facts->duration, 0.9);
        EXPECT_LT(*cut_facts->duration, 3.0);
        auto reader = kavro_media::decode::VideoReader::open(cut, W, H, kavro_media::decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(reader.has_value()) << reader.error().text;
        for (const double t : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(t);
            const auto* f = reader->frame_at(t);
            ASSERT_NE(f, nullptr);
            EXPECT_GT(psnr(f->rgba, frame_rgba(static_cast<int>(std::lround(t * FPS)))), 25);
        }
    }
}
