#include "kavro_render/sources.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_render/colour/looks.h"
#include "kavro_render/cutout.h"
#include "kavro_test/ffmpeg.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace plan = kavro_render::plan;
using kavro_render::sources::FrameSources;

namespace {

// Writes `file` from the lavfi graph `source` and the output options `more`; false when ffmpeg failed.
bool ffmpeg_made(const fs::path& file, const std::string& source, std::vector<std::string> more = {}) {
    std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                    "-y",     "-f",           "lavfi",     "-i",    source};
    // The extra options must follow the input and precede the file name, because ffmpeg applies
    // options to the next file named on its command line.
    cmd.insert(cmd.end(), more.begin(), more.end());
    cmd.push_back(file.string());
    const auto done = kavro_os::process::run_output(kavro_test::ffmpeg::reproducible(std::move(cmd)), 1 << 16);
    // A run that gave no result counts as a failure, just like a non-zero exit code.
    return done && done->exit_code == 0;
}

}  // namespace

TEST(FrameSources, StickersShowTheFrameOfTheirTimeAndLoopOrHold) {
    // Declared before the sources and so destroyed after them: readers still open on the files go
    // before their folder does.
    const kavro_os::folders::TempFolder folder("kavro-sticker-sources");
    const fs::path& dir = folder.path();
    const fs::path gif = dir / "blink.gif";
    // Four frames of 0.5 s: red for a second, then blue for a second.
    ASSERT_TRUE(ffmpeg_made(gif,
                            "color=c=red:s=16x16:r=2:d=1[a];color=c=blue:s=16x16:r=2:d=1[b];"
                            "[a][b]concat=n=2:v=1[out0]"));
    FrameSources sources(dir, 64, 64);
    struct Case {
        double at;
        bool once;
        bool red;
    };
    // The GIF lasts 2 s. Looping, 2.3 s wraps to 0.3 s and is red again; played once, 2.3 s is
    // past the end and holds the last frame, which is blue.
    const Case cases[] = {{0.1, false, true}, {1.2, false, false}, {2.3, false, true}, {2.3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << (c.once ? " once" : " looping"));
        const plan::Source source{plan::StickerSource{plan::Path{gif}, c.at, c.once, 0}};
        const auto pixels = sources.pixels(source, std::nullopt);
        ASSERT_TRUE(pixels.has_value());
        // The sticker comes back at its own 16 pixels, not at the 64×64 the sources were made
        // with.
        ASSERT_EQ(pixels->width, 16u);
        const std::uint8_t* px = pixels->bytes->data() + (8 * 16 + 8) * 4;  // the middle pixel
        // The encoder dithers blue between two palette entries (170 and 255), so compare channels loosely.
        const bool red = px[0] > 200 && px[2] < 100;
        const bool blue = px[0] < 100 && px[2] > 150;
        EXPECT_TRUE(c.red ? red : blue) << int{px[0]} << "," << int{px[1]} << "," << int{px[2]};
    }
    // A file that isn't there gives an empty result, which callers must test before they touch the
    // pixels.
    const plan::Source missing{plan::StickerSource{plan::Path{dir / "none.gif"}, 0, false, 0}};
    EXPECT_FALSE(sources.pixels(missing, std::nullopt).has_value());
}

TEST(FrameSources, FilterLutsComeFromTheProjectOrTheBuiltInLooks) {
    const kavro_os::folders::TempFolder project("kavro-lut-sources");
    fs::create_directories(project / "media" / "luts");
    {
        // The stream lives in a block of its own so that it is flushed and closed before the table
        // is looked up. The file's stem is what follows "own:" in the id.
        std::ofstream out(project.path() / "media" / "luts" / "00112233aabb.cube");
        // An identity table with two points per axis, so eight rows, with red changing fastest as
        // the cube format orders them.
        out << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    }
    FrameSources sources(project.path(), 64, 64);
    const auto own = sources.lut("own:00112233aabb");
    ASSERT_TRUE(own && own->table3);
    EXPECT_EQ(own->table3->size, 2u);
    EXPECT_EQ(sources.lut("kavro:noir"), kavro_render::colour::looks::builtin_lut("kavro:noir"));
    // Both an "own:" id without a file and an id with another prefix give null.
    EXPECT_EQ(sources.lut("own:ffffffffffff"), nullptr);
    EXPECT_EQ(sources.lut("qm:film"), nullptr);
}

namespace {

// Reads every clip from `to` once `ready` says so.
struct Redirect final : kavro_render::sources::ReadPaths {
    fs::path to;
    // Atomic, like the counter, so a reader on another thread could ask while the test changes it.
    std::atomic<bool> ready{false};
    std::atomic<int> asked{0};
    fs::path read_path(const fs::path& source) override {
        ++asked;
        return ready ? to : source;
    }
    // Moves from 0 to 1 together with the answer of read_path, so that whoever holds an open
    // reader can notice that the paths have changed.
    std::uint64_t generation() const override { return ready ? 1 : 0; }
};

// A second of 32×32 H.264 in one colour, five frames a second.
bool make_clip(const fs::path& file, const char* colour) {
    return ffmpeg_made(file, fmt::format("color=c={}:s=32x32:r=5:d=1", colour),
                       {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

}  // namespace

TEST(FrameSources, ClipsAreReadWhereTheReadPathsSayAndOpenedAgainWhenACopyIsReady) {
    const kavro_os::folders::TempFolder folder("kavro-read-paths");
    const fs::path red = folder.path() / "red.mp4";
    const fs::path blue = folder.path() / "blue.mp4";
    ASSERT_TRUE(make_clip(red, "red"));
    ASSERT_TRUE(make_clip(blue, "blue"));
    auto paths = std::make_shared<Redirect>();
    paths->to = blue;
    FrameSources sources(folder.path(), 32, 32);
    sources.set_read_paths(paths);
    // The source always names the red file, so a picture that isn't red can only have come from
    // the redirected path.
    const auto middle_is_red = [&](double at) {
        const plan::Source source{plan::ClipSource{plan::Path{red}, at, std::nullopt, false}};
        const auto pixels = sources.pixels(source, std::nullopt);
        EXPECT_TRUE(pixels.has_value());
        const std::uint8_t* px = pixels->bytes->data() + (16 * 32 + 16) * 4;
        return px[0] > 200 && px[2] < 80;
    };
    EXPECT_TRUE(middle_is_red(0.2));
    EXPECT_TRUE(middle_is_red(0.4)) << "the reader stays open on the clip's own file";
    // From here read_path answers with the blue file and the generation changes, which has to
    // replace the reader already open on the red one.
    paths->ready = true;
    EXPECT_FALSE(middle_is_red(0.6)) << "the copy is read once it is ready";
    // At least one question for the clip's own file and one for the copy.
    EXPECT_GE(paths->asked.load(), 2);
}

// An export closes the readers of the clips it reads no more: those kept read on without opening again, a closed one
// opens again when it is asked after all and still gives its pictures, and a still picture is not dropped with them.
TEST(FrameSources, ReadersNotKeptAreClosedAndOpenAgainWhenAsked) {
    const kavro_os::folders::TempFolder folder("kavro-close-readers");
    const fs::path red = folder.path() / "red.mp4";
    const fs::path blue = folder.path() / "blue.mp4";
    const fs::path still = folder.path() / "green.png";
    ASSERT_TRUE(make_clip(red, "red"));
    ASSERT_TRUE(make_clip(blue, "blue"));
    ASSERT_TRUE(ffmpeg_made(still, "color=c=green:s=32x32", {"-frames:v", "1"}));
    auto paths = std::make_shared<Redirect>();  // never ready: counts the readers opened
    FrameSources sources(folder.path(), 32, 32);
    sources.set_read_paths(paths);
    const auto clip = [](const fs::path& file, double at) {
        return plan::Source{plan::ClipSource{plan::Path{file}, at, std::nullopt, false}};
    };
    const plan::Source picture{plan::PictureSource{plan::Path{still}}};
    const auto middle = [&](const plan::Source& source) {
        const auto pixels = sources.pixels(source, std::nullopt);
        EXPECT_TRUE(pixels.has_value());
        const std::uint8_t* px = pixels->bytes->data() + (16 * 32 + 16) * 4;
        // One flag each for red, green and blue, with thresholds loose enough for the colour
        // shifts of lossy H.264.
        return std::array<bool, 3>{px[0] > 200, px[1] > 100, px[2] > 200};
    };
    EXPECT_EQ(middle(clip(red, 0.2)), (std::array{true, false, false}));
    EXPECT_EQ(middle(clip(blue, 0.2)), (std::array{false, false, true}));
    const auto shown = sources.pixels(picture, std::nullopt);
    ASSERT_TRUE(shown.has_value());
    // One question for each of the two clips; the still picture doesn't go through the read paths.
    EXPECT_EQ(paths->asked.load(), 2);

    // The key is taken at time 0 although the clip was read at 0.2 s: it names the reader, not the
    // moment, so any time will do.
    sources.close_readers_except({clip(red, 0).key()});
    EXPECT_EQ(middle(clip(red, 0.4)), (std::array{true, false, false}));
    EXPECT_EQ(paths->asked.load(), 2) << "the kept reader reads on";
    EXPECT_EQ(middle(clip(blue, 0.4)), (std::array{false, false, true}));
    EXPECT_EQ(paths->asked.load(), 3) << "the closed reader is opened again";
    const auto again = sources.pixels(picture, std::nullopt);
    ASSERT_TRUE(again.has_value());
    // Compares the buffers' pointers, not their contents, so an equal picture decoded a second
    // time would fail here.
    EXPECT_EQ(again->bytes, shown->bytes) << "the still picture is kept, not read again";
}

namespace {

// A stand-in cut-out: level 1 clears the left half's alpha, level 2 reports that it couldn't cut out.
bool clear_left_half(std::uint8_t* rgba, std::size_t length, std::uint32_t width, std::uint32_t height,
                     std::uint8_t level) {
    // Returns before the first write, so a refused level or a short buffer leaves the picture
    // untouched. The size is worked out in std::size_t, since 32 bits could overflow for large
    // pictures.
    if (level != 1 || length < std::size_t{width} * height * 4) return false;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Only the fourth byte of a pixel, its alpha, is cleared. At width 32 that is columns 0 to
        // 15; with an odd width the middle column stays.
        for (std::uint32_t x = 0; x < width / 2; ++x) rgba[(std::size_t{y} * width + x) * 4 + 3] = 0;
    }
    return true;
}

}  // namespace

TEST(FrameSources, ClipsWithAFrameMixAreBlendedAndCutOut) {
    const kavro_os::folders::TempFolder folder("kavro-mixed-sources");
    // Encoded with -qp 0, which is lossless in x264, so that black and white stay exact enough for
    // the narrow tolerance on the blends.
    const fs::path clip = folder.path() / "black-white.mp4";
    // Ten black frames, then ten white ones, at 10 frames a second.
    ASSERT_TRUE(ffmpeg_made(
        clip, "color=c=black:s=32x32:r=10:d=1[a];color=c=white:s=32x32:r=10:d=1[b];[a][b]concat=n=2:v=1[out0]",
        {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"}));
    kavro_render::cutout::install(&clear_left_half);
    FrameSources sources(folder.path(), 32, 32, kavro_render::sources::Ahead::Yes);
    const auto at = [&](double t, const plan::Mix& mix) {
        const plan::Source source{plan::ClipSource{plan::Path{clip}, t, mix, false}};
        auto pixels = sources.pixels(source, std::nullopt);
        EXPECT_TRUE(pixels && pixels->format == kavro_render::sources::Pixels::Format::Rgba);
        // Without a picture an empty vector is returned, which the size check in the loop turns
        // into a failure of that case before any pixel is indexed.
        return pixels ? *pixels->bytes : std::vector<std::uint8_t>{};
    };
    struct Case {
        const char* name;
        double t;
        plan::Mix mix;
        int red;         // of the right half's middle pixel, ±3
        int left_alpha;  // of the left half's middle pixel
    };
    // Frames are 0.1 s apart, the last black one at 0.9 s and the first white one at 1.0 s. At
    // 0.925 s the blend is 0.025 / 0.1 = 0.25, and 0.25 × 255 is about 64; at 0.975 s it is 0.75,
    // about 191. With blending off the earlier frame, black, is shown. The last member of the mix
    // is the level handed to the cut-out.
    const Case cases[] = {
        {"blended a quarter of the way to the first white frame", 0.925, {true, 0, 0}, 64, 255},
        {"blended three quarters", 0.975, {true, 0, 0}, 191, 255},
        {"blend off", 0.975, {false, 0, 0}, 0, 255},
        {"cut out", 0.5, {false, 0, 1}, 0, 0},
        {"the better cut-out that fails leaves the picture", 0.5, {false, 0, 2}, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto px = at(c.t, c.mix);
        ASSERT_EQ(px.size(), 32u * 32 * 4);
        // Column 24 lies in the right half, which the cut-out never touches, so its alpha stays
        // 255 in each case; column 8 lies in the half that level 1 clears.
        EXPECT_NEAR(px[(16 * 32 + 24) * 4], c.red, 3);
        EXPECT_EQ(px[(16 * 32 + 24) * 4 + 3], 255);
        EXPECT_EQ(px[(16 * 32 + 8) * 4 + 3], c.left_alpha);
    }
    // The picture key follows what was applied and the cut-out generation.
    const std::vector<std::uint8_t> grey(32 * 32 * 4, 128);
    const kavro_render::sources::MixFrame a{grey, 0, 1, 32, 32};
    const auto plain = kavro_render::sources::mixed(0, a, nullptr, {false, 0, 0});
    const auto cut = kavro_render::sources::mixed(0, a, nullptr, {false, 0, 1});
    const auto failed = kavro_render::sources::mixed(0, a, nullptr, {false, 0, 2});
    EXPECT_NE(plain.key, cut.key);
    // A cut-out that failed changed nothing, so its picture shares the key of the plain one.
    EXPECT_EQ(plain.key, failed.key);
    // A new generation must give cut-out pictures a new key, while pictures without a cut-out keep
    // theirs. The earlier keys were taken before this step, so the order matters.
    kavro_render::cutout::GENERATION.fetch_add(1);
    EXPECT_NE(kavro_render::sources::mixed(0, a, nullptr, {false, 0, 1}).key, cut.key);
    EXPECT_EQ(kavro_render::sources::mixed(0, a, nullptr, {false, 0, 0}).key, plain.key);
}
