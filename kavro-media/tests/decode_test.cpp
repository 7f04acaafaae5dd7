#include "kavro_media/decode.h"

#include "support/media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using namespace kavro_media::decode;

namespace {

// 6 s at 30 fps, 64x48, key frames every 15 frames, lossless: frame n is grey with luma 16 + 3n mod 180.
fs::path counting() {
    return media_test::make("count.mp4", {"-f", "lavfi", "-i", "color=black:s=64x48:r=30:d=6", "-vf",
                                          "geq=lum='16+3*mod(N\\,60)':cb=128:cr=128", "-c:v", "libx264", "-qp", "0",
                                          "-preset", "ultrafast", "-g", "15", "-pix_fmt", "yuv420p"});
}

// The frame number (mod 60) a counting frame shows.
int index_of(const Frame& f) {
    double r = f.rgba[0];
    return static_cast<int>(std::lround(r * 219.0 / 255.0 / 3.0));
}

VideoReader open(const fs::path& p, std::uint32_t box = 4096) {
    auto r = VideoReader::open(p, box, box, Decoding::Preferred);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return std::move(*r);
}

}  // namespace

TEST(VideoReader, ShowsTheLastFrameNotAfterTheTime) {
    VideoReader r = open(counting());
    EXPECT_EQ(r.fps(), 30);
    EXPECT_NEAR(r.duration(), 6.0, 0.05);
    // Forward steps, a jump past 2 s, a step back, the end and beyond, jumps ahead past key frames (to just before
    // one, onto one, and a short one over one), and times that count as 0.
    const double times[] = {0,   0.0333, 0.034, 0.5,    1.9, 2.0, 4.5,
                            1.0, 1.0005, 5.5,   5.99,   7,   100, -1,
                            0.7, 3.1,    3.0,   3.9667, 5.0, 5.4, std::numeric_limits<double>::quiet_NaN()};
    for (double t : times) {
        SCOPED_TRACE(t);
        const Frame* f = r.frame_at(t);
        ASSERT_NE(f, nullptr);
        double u = std::isnan(t) ? 0 : std::max(t, 0.0);
        int n = std::min(static_cast<int>(std::floor((u + 0.001) * 30)), 179);
        EXPECT_EQ(index_of(*f), n % 60);
        EXPECT_NEAR(f->time, n / 30.0, 1e-6);
        EXPECT_EQ(std::make_pair(f->width, f->height), std::make_pair(64u, 48u));
    }
}

TEST(VideoReader, ReusesThePictureWithinOneFrame) {
    VideoReader r = open(counting());
    const Frame* a = r.frame_at(1.0);
    ASSERT_NE(a, nullptr);
    std::uint64_t serial = a->serial;
    const Frame* b = r.frame_at(1.0005);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->serial, serial);
    const Frame* c = r.frame_at(1.0 - 0.0005);  // slightly before the current frame's time: still that frame
    EXPECT_EQ(c->serial, serial);
    const Frame* d = r.frame_at(1.04);
    EXPECT_EQ(d->serial, serial + 1);
}

TEST(VideoReader, TakeAtHandsOverThePictureFrameAtGives) {
    VideoReader r = open(counting());
    VideoReader reference = open(counting());
    std::vector<std::uint8_t> buffer(std::size_t{64} * 48 * 4, 1);
    for (const double t : {0.0, 0.5, 0.5333, 2.2, 1.0}) {
        SCOPED_TRACE(t);
        const std::uint8_t* given = buffer.data();
        auto taken = r.take_at(t, std::move(buffer));
        const Frame* want = reference.frame_at(t);
        ASSERT_TRUE(taken && want);
        EXPECT_EQ(taken->rgba, want->rgba);
        EXPECT_EQ(taken->time, want->time);
        EXPECT_EQ(taken->rgba.data(), given) << "converted into the buffer handed in";
        buffer = std::move(taken->rgba);
    }
    // A picture the reader already converted is moved out, and converted again when asked once more.
    const Frame* kept = r.frame_at(1.5);
    ASSERT_NE(kept, nullptr);
    const auto serial = kept->serial;
    const auto moved = r.take_at(1.5);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->serial, serial);
    const Frame* again = r.frame_at(1.5);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rgba, moved->rgba);
    EXPECT_GT(again->serial, serial);
}

TEST(VideoReader, PairsGiveTheFollowingFrame) {
    VideoReader r = open(counting());
    auto p = r.pair_at(0.5);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(index_of(p->first), 15);
    ASSERT_TRUE(p->second.has_value());
    EXPECT_EQ(index_of(*p->second), 16);
    EXPECT_NEAR(p->second->time, 16 / 30.0, 1e-6);

    r.set_out_size(32, 24);
    auto q = r.pair_at(0.5);
    ASSERT_TRUE(q.has_value() && q->second.has_value());
    EXPECT_EQ(std::make_pair(q->first.width, q->first.height), std::make_pair(32u, 24u));
    EXPECT_EQ(std::make_pair(q->second->width, q->second->height), std::make_pair(32u, 24u));
    EXPECT_EQ(q->second->rgba.size(), 32u * 24u * 4u);

    auto last = r.pair_at(5.99);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(index_of(last->first), 179 % 60);
    EXPECT_FALSE(last->second.has_value());
}

TEST(VideoReader, OutputSizeNeverEnlarges) {
    VideoReader r = open(media_test::h264_aac(), 1920);
    EXPECT_EQ(std::make_pair(r.out_width(), r.out_height()), std::make_pair(320u, 240u));
    VideoReader small = open(media_test::h264_aac(), 64);
    EXPECT_EQ(std::make_pair(small.out_width(), small.out_height()), std::make_pair(64u, 48u));
    small.set_out_size(4000, 4000);
    EXPECT_EQ(std::make_pair(small.out_width(), small.out_height()), std::make_pair(320u, 240u));
    small.set_out_size(0, 18);
    EXPECT_EQ(std::make_pair(small.out_width(), small.out_height()), std::make_pair(1u, 18u));
    const Frame* f = small.frame_at(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rgba.size(), 1u * 18u * 4u);
}

TEST(VideoReader, TurnsRotatedVideosUpright) {
    // A white band down the left edge of a black 64x48 picture.
    fs::path band = media_test::make("band.mp4", {"-f", "lavfi", "-i", "color=black:s=64x48:r=30:d=0.2", "-vf",
                                                  "drawbox=x=0:y=0:w=16:h=48:color=white:t=fill", "-c:v", "libx264",
                                                  "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
    struct Case {
        int degrees;
        std::uint32_t width, height;
        int white_x, white_y;  // a pixel inside the band once upright
        int black_x, black_y;
    };
    const Case cases[] = {
        {0, 64, 48, 2, 24, 60, 24},
        {90, 48, 64, 24, 2, 24, 60},   // quarter turn clockwise: the left edge is on top
        {180, 64, 48, 61, 24, 2, 24},  // upside down: the left edge is on the right
        {270, 48, 64, 24, 61, 24, 2},  // quarter turn counter-clockwise: the left edge at the bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        VideoReader r = open(c.degrees == 0 ? band : media_test::rotated(band, c.degrees));
        EXPECT_EQ(r.rotation(), c.degrees);
        EXPECT_EQ(std::make_pair(r.display_width(), r.display_height()), std::make_pair(c.width, c.height));
        const Frame* f = r.frame_at(0);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::make_pair(f->width, f->height), std::make_pair(c.width, c.height));
        auto red = [&](int x, int y) { return f->rgba[(static_cast<std::size_t>(y) * f->width + x) * 4]; };
        EXPECT_GT(red(c.white_x, c.white_y), 200);
        EXPECT_LT(red(c.black_x, c.black_y), 50);
    }
}

TEST(VideoReader, UprightBoxFitsTheTurnedPicture) {
    VideoReader r = open(media_test::rotated(media_test::h264_aac(), 90), 160);
    EXPECT_EQ(std::make_pair(r.display_width(), r.display_height()), std::make_pair(240u, 320u));
    EXPECT_EQ(std::make_pair(r.out_width(), r.out_height()), std::make_pair(120u, 160u));
    const Frame* f = r.frame_at(0.5);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rgba.size(), 120u * 160u * 4u);
}

TEST(VideoReader, VariableFrameRateKeepsFrameTimes) {
    // Frames 0, 3, 6, 9, 10, 11, 12, 15 … of a 30 fps source.
    VideoReader r = open(media_test::vfr());
    const std::pair<double, double> cases[] = {{0.0, 0.0},        {0.05, 0.0},       {0.2, 0.2},
                                               {0.25, 0.2},       {0.34, 10 / 30.0}, {0.37, 11 / 30.0},
                                               {0.45, 12 / 30.0}, {1.0, 1.0},        {0.1, 0.1}};
    for (auto [t, shown] : cases) {
        SCOPED_TRACE(t);
        const Frame* f = r.frame_at(t);
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(f->time, shown, 1e-3);
    }
}

TEST(VideoReader, ReadsEveryCodecToTheEnd) {
    const fs::path clips[] = {media_test::vp9_opus(), media_test::hevc(), media_test::prores_pcm(), media_test::av1(),
                              media_test::gif()};
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.filename().string());
        VideoReader r = open(clip, 128);
        const Frame* first = r.frame_at(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->rgba.size(), std::size_t{first->width} * first->height * 4);
        const Frame* last = r.frame_at(r.duration() + 1);
        ASSERT_NE(last, nullptr);
        EXPECT_GT(last->time, r.duration() - 0.2);
    }
}

TEST(VideoReader, OpenReportsFfmpegErrors) {
    fs::path dir = media_test::scratch();
    media_test::write(dir / "text.mp4", "plain text, not a video\n");
    auto text = VideoReader::open(dir / "text.mp4", 64, 64, Decoding::SoftwareOnly);
    ASSERT_FALSE(text.has_value());
    EXPECT_LT(text.error().code, 0);
    EXPECT_FALSE(text.error().text.empty());
    auto sound = VideoReader::open(media_test::tone_wav(), 64, 64, Decoding::SoftwareOnly);
    ASSERT_FALSE(sound.has_value());
    EXPECT_EQ(sound.error().text, "Stream not found");
    EXPECT_FALSE(VideoReader::open(dir / "missing.mp4", 64, 64, Decoding::SoftwareOnly).has_value());
}

TEST(VideoReader, SurvivesTheFileShrinkingAndVanishing) {
    fs::path dir = media_test::scratch();
    fs::copy_file(counting(), dir / "shrinks.mp4");
    fs::copy_file(counting(), dir / "vanishes.mp4");
    VideoReader shrinks = open(dir / "shrinks.mp4");
    VideoReader vanishes = open(dir / "vanishes.mp4");
    ASSERT_NE(shrinks.frame_at(0.1), nullptr);
    fs::resize_file(dir / "shrinks.mp4", fs::file_size(dir / "shrinks.mp4") / 4);
    fs::remove(dir / "vanishes.mp4");
    // Reads go on as far as the data lasts; past it the last decoded frame stays; nothing crashes.
    for (double t : {0.2, 3.0, 5.9, 1.0, 4.4}) {
        SCOPED_TRACE(t);
        const Frame* f = shrinks.frame_at(t);
        if (f != nullptr) {
            EXPECT_EQ(f->rgba.size(), 64u * 48u * 4u);
        }
        const Frame* g = vanishes.frame_at(t);  // the open file stays readable
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(index_of(*g), static_cast<int>(std::floor((t + 0.001) * 30)) % 60);
    }
}

namespace {

// Converts limited-range BT.709 4:2:0 planes to RGB the plain way, to compare with the reader's own conversion.
std::vector<int> rgb_of_planes(const Planes& p) {
    std::vector<int> out;
    const std::size_t w = p.width, h = p.height, cw = (w + 1) / 2;
    const std::uint8_t* y = p.bytes.data();
    const std::uint8_t* u = y + w * h;
    const std::uint8_t* v = u + cw * ((h + 1) / 2);
    for (std::size_t r = 0; r < h; ++r)
        for (std::size_t c = 0; c < w; ++c) {
            const double Y = (y[r * w + c] - 16) * 255.0 / 219, U = (u[r / 2 * cw + c / 2] - 128) * 255.0 / 224,
                         V = (v[r / 2 * cw + c / 2] - 128) * 255.0 / 224;
            out.push_back(static_cast<int>(std::lround(Y + 1.5748 * V)));
            out.push_back(static_cast<int>(std::lround(Y - 0.1873 * U - 0.4681 * V)));
            out.push_back(static_cast<int>(std::lround(Y + 1.8556 * U)));
        }
    return out;
}

}  // namespace

TEST(VideoReader, PlanesOnlyWhenThePictureIsUnchanged) {
    const fs::path hd = media_test::make(
        "hd709.mp4", {"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=1", "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "tv"});
    const kavro_media::yuv::Space bt709{kavro_media::yuv::Matrix::Bt709, kavro_media::yuv::Range::Limited};
    auto reader = VideoReader::open(hd, 1280, 720, Decoding::Preferred);
    ASSERT_TRUE(reader);
    const auto planes = reader->planes_at(0.5, bt709);
    ASSERT_TRUE(planes);
    EXPECT_EQ(planes->width, 1280U);
    EXPECT_EQ(planes->bytes.size(), 1280U * 720 * 3 / 2);
    EXPECT_NEAR(planes->time, 0.5, 0.02);
    // The same picture as `frame_at` gives, within the rounding of the colour conversion (mean error).
    const Frame* frame = reader->frame_at(0.5);
    ASSERT_NE(frame, nullptr);
    const auto rgb = rgb_of_planes(*planes);
    double error = 0;
    for (std::size_t i = 0, k = 0; i < frame->rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c, ++k) error += std::abs(std::clamp(rgb[k], 0, 255) - frame->rgba[i + c]);
    EXPECT_LT(error / static_cast<double>(rgb.size()), 2.0);

    struct Case {
        const char* name;
        fs::path file;
        std::uint32_t box;
        kavro_media::yuv::Space space;
    };
    const Case others[] = {
        {"scaled down", hd, 640, bt709},
        {"standard definition, read as BT.601", media_test::h264_aac(), 4096, bt709},
        {"asked in another space", hd, 4096, {kavro_media::yuv::Matrix::Bt601, kavro_media::yuv::Range::Limited}},
        {"asked in full range", hd, 4096, {kavro_media::yuv::Matrix::Bt709, kavro_media::yuv::Range::Full}},
        {"turned", media_test::rotated(media_test::h264_aac(), 90), 4096, bt709},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.name);
        auto r = VideoReader::open(c.file, c.box, c.box, Decoding::Preferred);
        ASSERT_TRUE(r);
        // The buffer offered is the caller's still, to use for the picture it reads instead.
        std::vector<std::uint8_t> buffer(1000, 7);
        EXPECT_FALSE(r->planes_at(0.5, c.space, std::move(buffer)));
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(1000, 7));
        EXPECT_NE(r->frame_at(0.5), nullptr);
    }
}

namespace {

// 6 s at 30 fps, 64x48, near lossless, key frames every 30 frames and three B-frames between references, most of
// which nothing refers to (those are skipped on the way to a later time): frame n is grey with luma 16 + 3n mod 180.
fs::path counting_b_frames() {
    return media_test::make("count-b2.mp4", {"-f",           "lavfi",
                                             "-i",           "color=black:s=64x48:r=30:d=6",
                                             "-vf",          "geq=lum='16+3*mod(N\\,60)':cb=128:cr=128",
                                             "-c:v",         "libx264",
                                             "-qp",          "4",
                                             "-preset",      "veryfast",
                                             "-g",           "30",
                                             "-bf",          "3",
                                             "-x264-params", "b-adapt=0",
                                             "-pix_fmt",     "yuv420p"});
}

}  // namespace

TEST(DecodedFrames, AnswersOnlyWithThePictureTheFileShows) {
    // Seeks near each other, back over frames skipped on the way to a later time, back over frames decoded, and
    // forward again; the same times asked of a second reader sharing the cache.
    const double times[] = {2.95, 2.1,  2.2333, 2.3, 2.0667, 2.4, 2.5,  2.45, 2.0, 1.2, 2.4667, 2.2,   2.51,
                            0.7,  2.88, 2.8,    4.1, 2.5,    4.0, 3.95, 4.2,  5.9, 5.1, 5.3667, 5.0333};
    const auto kept = std::make_shared<DecodedFrames>(64ULL << 20);
    VideoReader first = open(counting_b_frames());
    VideoReader second = open(counting_b_frames());
    first.keep_in(kept);
    second.keep_in(kept);
    for (VideoReader* r : {&first, &second}) {
        for (double t : times) {
            SCOPED_TRACE(t);
            const int n = static_cast<int>(std::floor((t + 0.001) * 30));
            const Frame* f = r->frame_at(t);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(index_of(*f), n % 60);
            EXPECT_NEAR(f->time, n / 30.0, 1e-6);
            const auto pair = r->pair_at(t);
            ASSERT_TRUE(pair && pair->second);
            EXPECT_EQ(index_of(*pair->second), (n + 1) % 60) << "the frame after it, for frame blending";
        }
    }
    EXPECT_GT(kept->hits(), 10U) << "times near ones already decoded are answered from the cache";
    EXPECT_GT(kept->size(), 30U);
}

TEST(DecodedFrames, ASeekBackByLessThanHalfASecondDecodesNothing) {
    const auto kept = std::make_shared<DecodedFrames>(64ULL << 20);
    VideoReader r = open(counting_b_frames());
    r.keep_in(kept);
    ASSERT_NE(r.frame_at(2.9), nullptr);
    // The frames of the last half second before 2.9 s are answered from the cache, frames nothing refers to
    // included (2.9 s itself is the picture the reader stands on).
    for (int n = 86; n >= 73; --n) {
        SCOPED_TRACE(n);
        const std::uint64_t hits = kept->hits();
        const Frame* f = r.frame_at(n / 30.0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(index_of(*f), n % 60);
        EXPECT_EQ(kept->hits(), hits + 1);
    }
}

TEST(DecodedFrames, ReadBackwardsInChunksEachFrameIsDecodedOnce) {
    // As a reverse reads: chunks of two thirds of a second from the end, each in rising time. Without the frames
    // nothing refers to decoded on the way, a chunk starting well after its key frame left out the frames before
    // it, and the next chunk decoded that stretch again.
    const auto kept = std::make_shared<DecodedFrames>(64ULL << 20);
    VideoReader r = open(counting_b_frames());
    r.keep_in(kept);
    r.skip_on_the_way(false);
    for (int chunk = 160; chunk >= 0; chunk -= 20) {
        for (int n = chunk; n < chunk + 20; ++n) {
            SCOPED_TRACE(n);
            const Frame* f = r.frame_at(n / 30.0);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(index_of(*f), n % 60);
        }
    }
    EXPECT_LE(r.decoded(), 180U + 6U) << "each of the 180 frames once, and a few after a chunk's end";
}

TEST(DecodedFrames, StaysWithinItsBudget) {
    const auto kept = std::make_shared<DecodedFrames>(64ULL << 20);
    VideoReader r = open(counting_b_frames());
    r.keep_in(kept);
    ASSERT_NE(r.frame_at(0.9), nullptr);
    const std::size_t all = kept->size();
    const std::size_t each = kept->bytes() / all;
    ASSERT_GT(all, 20U);

    kept->set_budget(each * 5);
    EXPECT_LE(kept->bytes(), each * 5);
    EXPECT_GE(kept->size(), 4U) << "the most recent pictures stay";
    ASSERT_NE(r.frame_at(2.9), nullptr);
    EXPECT_LE(kept->bytes(), each * 5) << "decoding more keeps it within the budget";
    const Frame* f = r.frame_at(2.85);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(index_of(*f), 85 % 60);

    kept->clear();
    EXPECT_EQ(kept->size(), 0U);
    EXPECT_EQ(kept->bytes(), 0U);
    kept->set_budget(0);
    ASSERT_NE(r.frame_at(4.5), nullptr);
    EXPECT_EQ(kept->size(), 0U) << "a budget of 0 keeps nothing";
}

// The budget holds what the pictures take: each counts every plane of its 4:2:0 picture, with no more than the
// decoder's row and edge padding beside it.
TEST(DecodedFrames, CountsEveryPlaneOfEachPicture) {
    const fs::path clip = media_test::make("count-640.mp4", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=1", "-c:v",
                                                             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const auto kept = std::make_shared<DecodedFrames>(64ULL << 20);
    VideoReader r = open(clip);
    r.keep_in(kept);
    ASSERT_NE(r.frame_at(0.5), nullptr);
    ASSERT_GT(kept->size(), 10U);
    const std::size_t each = kept->bytes() / kept->size();
    const std::size_t planes = 640 * 360 * 3 / 2;
    EXPECT_GE(each, planes);
    EXPECT_LE(each, planes * 5 / 4);
}

TEST(VideoReader, EveryColumnOfWidthsThatAreNotMultiplesOfSixteen) {
    // The colour conversion's fast path is right only for widths that are a multiple of 16: at 854 it left the
    // last six columns of every row unwritten (transparent black), at 360 it wrote past the picture.
    for (const auto& [width, scaling] : {std::pair{854, Scaling::Full},
                                         {360, Scaling::Full},
                                         {336, Scaling::Full},
                                         {854, Scaling::Preview},
                                         {360, Scaling::Preview}}) {
        SCOPED_TRACE(testing::Message() << width << (scaling == Scaling::Preview ? " preview" : ""));
        const std::string size = std::to_string(width) + "x64";
        const fs::path clip = media_test::make(
            "grey" + size + ".mp4", {"-f", "lavfi", "-i", "color=c=0x808080:s=" + size + ":r=30:d=1", "-c:v", "libx264",
                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        auto reader = VideoReader::open(clip, static_cast<std::uint32_t>(width), 64, Decoding::SoftwareOnly);
        ASSERT_TRUE(reader);
        reader->set_scaling(scaling);
        const Frame* frame = reader->frame_at(0.5);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->width, static_cast<std::uint32_t>(width));
        int wrong = 0;
        for (std::size_t i = 0; i < frame->rgba.size(); i += 4)
            wrong +=
                frame->rgba[i + 3] != 255 || std::abs(frame->rgba[i] - 128) > 3 || frame->rgba[i] != frame->rgba[i + 2];
        EXPECT_EQ(wrong, 0);
    }
}

TEST(VideoReader, PreviewScalingSharesChromaAndStaysCloseToTheFullPicture) {
    // Colour bars and gradients scaled to under half their size, as a player reads them.
    const fs::path clip = media_test::make("bars.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=1", "-c:v",
                                                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    for (const std::uint32_t width : {144u, 136u}) {
        SCOPED_TRACE(width);
        VideoReader full = open(clip, width), preview = open(clip, width);
        preview.set_scaling(Scaling::Preview);
        const auto a = full.take_at(0.5), b = preview.take_at(0.5);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(std::make_pair(b->width, b->height), std::make_pair(a->width, a->height));
        ASSERT_EQ(b->width, width);
        ASSERT_EQ(a->rgba.size(), b->rgba.size());
        double squares = 0;
        std::size_t shown = 0;
        for (std::size_t i = 0; i < a->rgba.size(); i += 4) {
            shown += b->rgba[i + 3] == 255;
            for (std::size_t c = 0; c < 3; ++c) squares += std::pow(a->rgba[i + c] - b->rgba[i + c], 2);
        }
        EXPECT_EQ(shown, a->rgba.size() / 4) << "every pixel written";
        ASSERT_GT(squares, 0) << "the preview's chroma is its own";
        // Measured 25 and 27 dB: the saturated bars' edges of this small picture are where the chroma differs (a
        // 1080p frame read at 848 × 477: 32 dB); a shifted or miscoloured picture scores far below.
        const double psnr = 10 * std::log10(255.0 * 255.0 * 3.0 * static_cast<double>(shown) / squares);
        EXPECT_GT(psnr, 22.0);
        // Back to full scaling: the full picture again.
        preview.set_scaling(Scaling::Full);
        const auto again = preview.take_at(0.5);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->rgba, a->rgba);
    }
}

TEST(VideoReader, StandInIsTheNearestPictureReadyThenTheExactOneFollows) {
    // Walks over the clip with its key frames every second: after each stand-in (or none, when the exact picture
    // comes as quickly) the exact picture is read, decoded on from where the stand-in left the reader.
    struct Step {
        double t;
        std::optional<int> stand_in;  // the frame number shown at once; none: the exact picture is as quick
    };
    struct Walk {
        const char* name;
        bool keep;
        std::vector<Step> steps;
    };
    const Walk walks[] = {
        {"plain",
         false,
         {{2.5, 60},     // a fresh reader seeks: the key frame before, decoded alone
          {2.5333, {}},  // the next frame
          {2.9, 76},     // on in the same stretch: the current picture
          {4.5, 120},    // ahead past a key frame
          {1.5, 30},     // back
          {0.2, 0},      // back to the start
          {5.9, 150},    // far ahead
          {5.9, {}},     // the picture already shown
          {100, 150}}},  // past the end: the last key frame, then the last frame
        {"kept",
         true,
         {{2.9, 60},
          {0.5, 0},
          {2.8, {}},     // decoded whole before 2.9 s and kept
          {2.99, 88}}},  // kept, though not known to be the picture shown at 2.99 s
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        VideoReader r = open(counting_b_frames());
        if (walk.keep) r.keep_in(std::make_shared<DecodedFrames>(64ULL << 20));
        for (const Step& step : walk.steps) {
            SCOPED_TRACE(step.t);
            const auto stand_in = r.stand_in(step.t);
            ASSERT_EQ(stand_in.has_value(), step.stand_in.has_value());
            if (stand_in) {
                EXPECT_EQ(index_of(*stand_in), *step.stand_in % 60);
                EXPECT_NEAR(stand_in->time, *step.stand_in / 30.0, 1e-6);
                EXPECT_EQ(std::make_pair(stand_in->width, stand_in->height), std::make_pair(64u, 48u));
            }
            const int n = std::min(static_cast<int>(std::floor((step.t + 0.001) * 30)), 179);
            const Frame* f = r.frame_at(step.t);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(index_of(*f), n % 60);
            EXPECT_NEAR(f->time, n / 30.0, 1e-6);
        }
    }
}

TEST(VideoReader, StopWhenGivesUpAndLeavesTheReaderReadyForAnyTime) {
    VideoReader r = open(counting_b_frames());
    int asked = 0;
    r.stop_when([&] { return ++asked > 4; });
    EXPECT_EQ(r.frame_at(2.9), nullptr) << "stopped on the way from the key frame at 2 s";
    EXPECT_EQ(asked, 5) << "asked before each picture decoded";
    r.stop_when(nullptr);
    const auto where = r.stand_in(2.9);
    ASSERT_TRUE(where.has_value());
    EXPECT_GE(where->time, 2.0) << "the picture it stopped at stands in";
    EXPECT_LT(where->time, 2.9);
    // On from where it stopped, back over it, back before its key frame, and far ahead.
    for (const double t : {2.9, 2.1, 1.5, 5.5}) {
        SCOPED_TRACE(t);
        const int n = static_cast<int>(std::floor((t + 0.001) * 30));
        const Frame* f = r.frame_at(t);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(index_of(*f), n % 60);
    }
}
