// One reading of Y'CbCr codes: by the file's tags where it has them, by its size where it does not, with its range
// kept; the writer writes in the space a reader takes a file of its size to be in, and tags it so.
#include "kavro_media/yuv.h"

#include "kavro_media/decode.h"
#include "kavro_media/encode.h"
#include "support/media.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

namespace fs = std::filesystem;
namespace yuv = kavro_media::yuv;
namespace decode = kavro_media::decode;
namespace encode = kavro_media::encode;

constexpr yuv::Space BT601{yuv::Matrix::Bt601, yuv::Range::Limited};
constexpr yuv::Space BT709{yuv::Matrix::Bt709, yuv::Range::Limited};

// A clip of 0.2 s whose every pixel has the codes y, cb, cr (losslessly coded), with extra ffmpeg arguments that
// tag it or convert it.
fs::path coded(std::string_view name, std::uint32_t w, std::uint32_t h, std::array<int, 3> codes,
               const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"-f",       "lavfi",
                                     "-i",       fmt::format("color=black:s={}x{}:r=30:d=0.2", w, h),
                                     "-vf",      fmt::format("geq=lum={}:cb={}:cr={}", codes[0], codes[1], codes[2]),
                                     "-c:v",     "libx264",
                                     "-qp",      "0",
                                     "-preset",  "ultrafast",
                                     "-pix_fmt", "yuv420p"};
    args.insert(args.end(), extra.begin(), extra.end());
    return media_test::make(name, args);
}

// The RGB a reader gives for the middle pixel.
std::array<int, 3> middle_rgb(const fs::path& file) {
    auto reader = decode::VideoReader::open(file, 4096, 4096, decode::Decoding::SoftwareOnly);
    EXPECT_TRUE(reader);
    if (!reader) return {};
    const decode::Frame* f = reader->frame_at(0.1);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    const std::uint8_t* px = f->rgba.data() + (std::size_t{f->height / 2} * f->width + f->width / 2) * 4;
    return {px[0], px[1], px[2]};
}

void expect_near(std::array<int, 3> got, std::array<int, 3> want, int by) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], by) << "channel " << c;
}

// Full red (81, 90, 240 in BT.601's limited codes, what ffmpeg's pattern sources give) reads as red only in BT.601;
// read as BT.709 the same codes lie outside RGB (red above white, blue below black) and the reader clips them.
TEST(YuvSpace, PicturesAreReadByTheirTagsElseByTheirSize) {
    struct Case {
        const char* name;
        fs::path file;
        std::array<int, 3> rgb;
    };
    const std::array<int, 3> red{255, 0, 0}, red_as_709{255, 24, 0}, bar{191, 0, 0};
    const Case cases[] = {
        {"standard definition, untagged: BT.601", coded("yuv-sd.mp4", 640, 360, {81, 90, 240}, {}), red},
        {"high definition, untagged: BT.709", coded("yuv-hd.mp4", 1280, 720, {81, 90, 240}, {}), red_as_709},
        {"wider than 1024, untagged: BT.709", coded("yuv-wide.mp4", 1200, 500, {81, 90, 240}, {}), red_as_709},
        {"high definition tagged BT.601",
         coded("yuv-hd-601.mp4", 1280, 720, {81, 90, 240}, {"-colorspace", "smpte170m"}), red},
        // 75 % red in BT.709's limited codes.
        {"standard definition tagged BT.709",
         coded("yuv-sd-709.mp4", 640, 360, {51, 109, 212}, {"-colorspace", "bt709"}), bar},
        // 75 % red in BT.709's full-range codes.
        {"full range tagged",
         coded("yuv-hd-full.mp4", 1280, 720, {41, 106, 224}, {"-colorspace", "bt709", "-color_range", "pc"}), bar},
        // Full red, turned into full-range (JPEG) codes by ffmpeg.
        {"full range by pixel format", coded("yuv-sd-jpeg.mp4", 640, 360, {81, 90, 240}, {"-pix_fmt", "yuvj420p"}),
         red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(middle_rgb(c.file), c.rgb, 2);
    }
}

// Codes outside the range of RGB (super-white, sub-black, saturated chroma) come back from RGB levels unchanged in
// every space: nothing is clipped on the way.
TEST(YuvSpace, ConversionsThereAndBackKeepCodesOutsideRgb) {
    const std::array<float, 3> codes[] = {{81, 90, 240}, {250, 128, 128}, {4, 128, 128}, {128, 16, 240}, {16, 240, 16}};
    for (const yuv::Space space : {BT601, BT709, yuv::Space{yuv::Matrix::Bt2020, yuv::Range::Full}}) {
        const yuv::Conversion convert(space);
        for (const auto& c : codes) {
            SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
            const auto rgb = convert.to_rgb(c[0], c[1], c[2]);
            const auto back = convert.to_codes(rgb[0], rgb[1], rgb[2]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c[k], 1e-3);
        }
    }
    // And the levels are those of the space: white, black and BT.709's red.
    const yuv::Conversion bt709(BT709);
    const auto white = bt709.to_rgb(235, 128, 128), black = bt709.to_rgb(16, 128, 128);
    const auto red = bt709.to_codes(255, 0, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(white[k], 255, 1e-3);
        EXPECT_NEAR(black[k], 0, 1e-3);
    }
    EXPECT_NEAR(red[0], 63, 0.5);
    EXPECT_NEAR(red[1], 102, 0.5);
    EXPECT_NEAR(red[2], 240, 0.5);
}

// The colour-space tags of a file's video stream.
std::pair<AVColorSpace, AVColorRange> tags_of(const fs::path& p) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, p.c_str(), nullptr, nullptr) < 0) return {AVCOL_SPC_NB, AVCOL_RANGE_NB};
    avformat_find_stream_info(in, nullptr);
    const int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    std::pair<AVColorSpace, AVColorRange> out{AVCOL_SPC_NB, AVCOL_RANGE_NB};
    if (v >= 0) out = {in->streams[v]->codecpar->color_space, in->streams[v]->codecpar->color_range};
    avformat_close_input(&in);
    return out;
}

// A file written at a size is in the space a reader takes an untagged file of that size to be in, and says so: a
// reader that goes by the tags and one that goes by the size read the same colours, and the writer's planes
// come back as the reader's own.
TEST(VideoWriter, WritesInTheSpaceOfItsSizeAndTagsIt) {
    struct Case {
        std::uint32_t w, h;
        yuv::Space space;
        AVColorSpace tag;
    };
    for (const Case& c : {Case{854, 480, BT601, AVCOL_SPC_SMPTE170M}, Case{1280, 720, BT709, AVCOL_SPC_BT709}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        encode::EncodeSpec spec;
        spec.width = c.w;
        spec.height = c.h;
        spec.fps_num = 30;
        spec.fps_den = 1;
        spec.bitrate = 20'000'000;
        spec.codec = {encode::VideoCodec::H264};
        const fs::path out = media_test::scratch() / fmt::format("space-{}.mp4", c.w);
        auto writer = encode::VideoWriter::create(out, spec);
        ASSERT_TRUE(writer) << writer.error().text;
        EXPECT_EQ(writer->space(), c.space);
        ASSERT_TRUE(writer->takes_planes());
        // A frame of 75 % red in RGBA, then the same red as planes in the writer's codes.
        std::vector<std::uint8_t> rgba(std::size_t{c.w} * c.h * 4, 0);
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 191, rgba[i + 3] = 255;
        const auto codes = yuv::Conversion(c.space).to_codes(191, 0, 0);
        std::vector<std::uint8_t> planes(std::size_t{c.w} * c.h, static_cast<std::uint8_t>(std::lround(codes[0])));
        planes.resize(planes.size() + std::size_t{c.w} * c.h / 4, static_cast<std::uint8_t>(std::lround(codes[1])));
        planes.resize(planes.size() + std::size_t{c.w} * c.h / 4, static_cast<std::uint8_t>(std::lround(codes[2])));
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(writer->push_frame(rgba));
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(writer->push_planes(planes));
        // Bytes the writer may hold are read in place, and let go once the encoder is done with them.
        const auto held = std::make_shared<const std::vector<std::uint8_t>>(planes);
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(writer->push_planes(held));
        ASSERT_TRUE(writer->finish());
        EXPECT_EQ(held.use_count(), 1);

        EXPECT_EQ(tags_of(out), std::make_pair(c.tag, AVCOL_RANGE_MPEG));
        auto reader = decode::VideoReader::open(out, c.w, c.h, decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(reader);
        for (const double t : {0.05, 0.15, 0.25}) {
            SCOPED_TRACE(t);
            const auto read = reader->planes_at(t, c.space);
            ASSERT_TRUE(read) << "read in the space it was written in";
            const std::size_t at = std::size_t{c.h / 2} * c.w + c.w / 2;
            const std::size_t chroma = std::size_t{c.w} * c.h + std::size_t{c.h / 4} * (c.w / 2) + c.w / 4;
            EXPECT_NEAR(read->bytes[at], codes[0], 1);
            EXPECT_NEAR(read->bytes[chroma], codes[1], 1);
            EXPECT_NEAR(read->bytes[chroma + std::size_t{c.w} * c.h / 4], codes[2], 1);
            const decode::Frame* f = reader->frame_at(t);
            ASSERT_NE(f, nullptr);
            expect_near({f->rgba[at * 4], f->rgba[at * 4 + 1], f->rgba[at * 4 + 2]}, {191, 0, 0}, 2);
        }
    }
}

}  // namespace
