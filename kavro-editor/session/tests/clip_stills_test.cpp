// The pictures the clip windows read on a job: frames of a video at given times, or a still file fitted into the
// asked size; a file that is missing or no picture sends nothing and still ends the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kavro_editor/editor/clip_windows.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"

namespace clip_stills_test {
namespace {

namespace fs = std::filesystem;
namespace cw = kavro_editor::editor::clip_windows;

// The extra arguments go after the input and before the output path, where ffmpeg reads them as
// output options. A failed ASSERT leaves just this function, so the callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
void make(const fs::path& out, const std::string& source, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                     "-y",     "-f",           "lavfi",     "-i",    source};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(out.string());
    const auto made = kavro_os::process::run_output(kavro_test::ffmpeg::reproducible(std::move(args)), 1 << 16);
    ASSERT_TRUE(made && made->exit_code == 0) << source;
}

// The job is finished before its pictures are taken, so a single take() gives the whole result to
// count.
std::vector<cw::StripThumb> read_all(cw::StripThumbs& thumbs) {
    thumbs.finish();
    return thumbs.take();
}

TEST(ClipStills, FramesAtTheirTimesAndStillsFittedIntoTheSize) {
    const fs::path dir = kavro_os::folders::fresh_temp_dir("kavro-stills");
    ASSERT_NO_FATAL_FAILURE(make(dir / "big.png", "color=c=0x3366cc:s=1920x1080", {"-frames:v", "1"}));
    ASSERT_NO_FATAL_FAILURE(make(dir / "small.png", "color=c=0x3366cc:s=64x36", {"-frames:v", "1"}));
    ASSERT_NO_FATAL_FAILURE(
        make(dir / "clip.mp4", "testsrc=size=320x180:rate=30:duration=2", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}));
    struct Case {
        std::string file;
        bool video;
        std::vector<double> times;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // of the pictures sent, in order
    };
    const Case cases[] = {
        {"big.png", false, {0}, {{960, 540}}},
        {"small.png", false, {0}, {{64, 36}}},  // never enlarged
        {"clip.mp4", true, {0.5, 1.5}, {{320, 180}, {320, 180}}},
        {"missing.png", false, {0}, {}},
        {"missing.mp4", true, {0.5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The asked size is 960: 1920x1080 is halved to 960x540, while 320x180 and 64x36 already
        // fit and keep their size.
        cw::StripThumbs thumbs(dir / c.file, c.video, c.times, 960, {});
        const auto got = read_all(thumbs);
        // An ASSERT, because the loop below indexes c.sizes by the pictures received.
        ASSERT_EQ(got.size(), c.sizes.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::pair(got[i].picture.width, got[i].picture.height), c.sizes[i]);
            // Four bytes a pixel with no padding between rows, so 320x180 gives 230400 bytes. The
            // first factor is widened to size_t so that the product is not worked out in 32 bits.
            EXPECT_EQ(got[i].picture.rgba.size(), std::size_t{got[i].picture.width} * got[i].picture.height * 4);
        }
        EXPECT_TRUE(thumbs.done());
    }
    // Four equal parts of 4 s last 1 s each, and the times are their middles, not their edges.
    EXPECT_EQ(cw::strip_times(4, 4), (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
    // With an error code a failed removal does not throw, so it cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace clip_stills_test
