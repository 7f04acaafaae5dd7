#include "kavro_export/stabilize.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_export/cover.h"
#include "kavro_render/frames.h"
#include "support/media.h"
#include "support/project.h"

namespace {

namespace fs = std::filesystem;
namespace motion = kavro_render::colour::motion;
namespace stab = kavro_render::colour::stabilize;
using kavro_export::stabilize::analyze_clip;

// Three seconds of the moving test pattern at 30 fps, looked at through a window that jumps about by up to six
// pixels sideways and four up and down every frame: a hand-held camera. Fixed expressions, so every run makes the
// same file.
fs::path shaky() {
    return media_test::make("stab-shaky.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3", "-vf",
                                               "crop=288:162:16+6*sin(n*1.3):9+4*cos(n*1.9),scale=320:180", "-c:v",
                                               "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// The summed frame-to-frame shake of pictures (in their own pixels), measured as the analysis measures it.
double shake_of(const std::vector<kavro_export::cover::Picture>& frames) {
    double total = 0;
    std::vector<std::uint8_t> earlier;
    for (const auto& f : frames) {
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(f.width) * f.height);
        for (std::size_t i = 0; i < grey.size(); ++i) {
            const auto* p = &f.rgba[i * 4];
            grey[i] = static_cast<std::uint8_t>((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8);
        }
        if (!earlier.empty()) {
            const auto m = motion::estimate_motion(earlier, grey, f.width, f.height);
            total += std::abs(m.dx) + std::abs(m.dy);
        }
        earlier = std::move(grey);
    }
    return total;
}

TEST(AnalyzeClip, AShakyClipsPathSteadiesItsDrawnFrames) {
    std::vector<double> shares;
    const std::atomic<bool> cancel{false};
    const auto path = analyze_clip(
        shaky(), 0, 180, [&](double s) { shares.push_back(s); }, cancel);
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(path->fps, 30);
    EXPECT_EQ(path->t0, 0);
    EXPECT_EQ(path->w, 128);
    EXPECT_EQ(path->h, 72);
    // Samples from 0 to the clip's end at 30 a second: 91 (the last one lands on the last frame), 90 motions.
    EXPECT_EQ(path->m.size(), 90U * 4);
    ASSERT_EQ(shares.size(), 91U);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1);

    // The clip drawn as it is and stabilised, frame by frame; the drawn shake drops well below the clip's own.
    const fs::path folder = media_test::scratch() / "stab";
    fs::create_directories(folder / "media");
    fs::copy_file(shaky(), folder / "media" / "shaky.mp4", fs::copy_options::overwrite_existing);
    const kavro_core::json::Object settings = stab::stabilize_json(stab::Stabilize{100, *path});
    const std::string keys = fmt::format(R"(,"stabilize":{})", kavro_core::json::to_text(settings));
    std::vector<double> times;
    for (int i = 0; i < 75; ++i) times.push_back((i + 0.5) / 30);
    kavro_render::frames::FrameDrawer drawer(160, 90);
    double shakes[2] = {};
    for (const int steadied : {0, 1}) {
        frames_test::ProjectSpec p;
        p.duration = 3;
        p.items = frames_test::cut(0, 0, 3, "media/shaky.mp4", steadied ? keys : "");
        p.options = R"("frameRate":30,)";
        const auto doc = frames_test::open(p, folder);
        shakes[steadied] = shake_of(kavro_export::cover::frames_at(doc, times, drawer));
    }
    RecordProperty("shake_drawn", std::to_string(shakes[0]));
    RecordProperty("shake_steadied", std::to_string(shakes[1]));
    EXPECT_GT(shakes[0], 100);  // about 2.4 + 1.6 analysis pixels a frame, at 160 × 90
    EXPECT_LT(shakes[1], shakes[0] * 0.4) << "as drawn " << shakes[0] << ", steadied " << shakes[1];
}

TEST(AnalyzeClip, RatesSpansAndRefusals) {
    using kavro_export::stabilize::sample_rate;
    EXPECT_EQ(sample_rate(23.976), 24);
    EXPECT_EQ(sample_rate(120), 60);
    EXPECT_EQ(sample_rate(12), 24);
    EXPECT_EQ(sample_rate(29.97), 30);
    EXPECT_EQ(sample_rate(0), 30);
    EXPECT_EQ(sample_rate(std::numeric_limits<double>::quiet_NaN()), 30);
    EXPECT_EQ(sample_rate(std::numeric_limits<double>::infinity()), 30);

    const std::atomic<bool> go{false};
    // A span of no length still takes two samples; a start past the end is held at the end.
    const auto none = analyze_clip(shaky(), 1, 0, {}, go);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->m.size(), 4U);
    EXPECT_EQ(none->t0, 1);
    const auto late = analyze_clip(shaky(), 50, 10, {}, go);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->m.size(), 4U);
    EXPECT_EQ(late->t0, 3);

    const std::atomic<bool> stop{true};
    int calls = 0;
    const auto stopped = analyze_clip(
        shaky(), 0, 3, [&](double) { ++calls; }, stop);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().message, "Stabilize was stopped.");
    EXPECT_EQ(calls, 0);
    const fs::path junk = media_test::scratch() / "junk.mp4";
    media_test::write(junk, "not a video at all");
    for (const fs::path& bad : {junk, media_test::scratch() / "missing.mp4"}) {
        const auto unread = analyze_clip(bad, 0, 3, {}, go);
        ASSERT_FALSE(unread) << bad;
        EXPECT_EQ(unread.error().message, "This clip can’t be read here.");
    }
}

}  // namespace
