// The player draws a project at its picture's size, smaller than the project's: an engine effect drawn there must
// look as it does in the full-size frame the export draws, its radii and sizes following the picture. A frame drawn
// at a half and a quarter of 1080p is compared with the 1080p frame averaged down to the same size.

#include "support/cpu_frames.h"
#include "support/engine_library.h"
#include "support/media.h"
#include "support/project.h"

#include "kavro_render/frames.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace preview_size_test {
namespace {

constexpr std::uint32_t FULL_W = 1920, FULL_H = 1080;

// The full-size picture averaged over blocks of `n` × `n` pixels.
std::vector<std::uint8_t> averaged(const std::vector<std::uint8_t>& rgba, std::uint32_t n) {
    const std::uint32_t w = FULL_W / n, h = FULL_H / n;
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                std::uint32_t sum = 0;
                for (std::uint32_t dy = 0; dy < n; ++dy) {
                    for (std::uint32_t dx = 0; dx < n; ++dx) {
                        sum += rgba[((std::size_t{y} * n + dy) * FULL_W + x * n + dx) * 4 + c];
                    }
                }
                out[(std::size_t{y} * w + x) * 4 + c] = static_cast<std::uint8_t>((sum + n * n / 2) / (n * n));
            }
        }
    }
    return out;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
            ++n;
        }
    }
    const double mse = sum / double(std::max<std::size_t>(n, 1));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::string preset(std::string_view id, std::string_view layers) {
    return fmt::format(R"({{"kind": "effect", "name": "{}", "appId": "qm:{}", "data": {{"preset": {{"id": "{}",)"
                       R"( "category": "trending", "controls": [], "layers": [{}]}}}}}})",
                       id, id, id, layers);
}

// Puts a 1 s 1080p test pattern at "media/clip.mp4" in `folder`.
void with_clip(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "media");
    std::filesystem::copy_file(
        media_test::make("preview-size-1080.mp4",
                         {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=1", "-c:v", "libx264",
                          "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"}),
        folder / "media" / "clip.mp4", std::filesystem::copy_options::overwrite_existing);
}

TEST(PreviewSize, AnEngineEffectDrawnSmallerLooksAsTheFullFrameDoesScaledDown) {
    struct Case {
        const char* id;
        const char* layers;
    };
    // The playback benchmark's blur under a vignette, a glow (drawn at a half and a quarter of the frame inside),
    // and a wide blur past the sizes the engine draws smaller.
    const std::vector<Case> cases = {
        {"soft-glow", R"({"use": "blur", "with": {"radius": 0.02}}, {"use": "vignette", "with": {"amount": 0.4}})"},
        {"glow", R"({"use": "glow", "with": {"intensity": 1.2, "radius": 0.05, "threshold": 0.5}})"},
        {"wide-blur", R"({"use": "blur", "with": {"radius": 0.06}})"},
    };
    std::vector<std::string> items;
    for (const Case& c : cases) items.push_back(preset(c.id, c.layers));
    const frames_test::EngineLibrary library(items);

    const auto folder = media_test::scratch() / "preview-size";
    with_clip(folder);

    const auto draw = [&](const std::string& effect, std::uint32_t w, std::uint32_t h) {
        frames_test::ProjectSpec p;
        p.duration = 1;
        p.items = frames_test::cut(0, 0, 1, "media/clip.mp4");
        if (!effect.empty()) {
            p.extra = fmt::format(R"("effects":[{{"id":"e1","lane":0,"start":0,"end":1,"effect":"{}",)"
                                  R"("intensity":100,"speed":100,"applyTo":"all"}}],)",
                                  effect);
        }
        p.options = R"("frameRate":30,)";
        const auto doc = frames_test::open(p, folder);
        kavro_render::frames::FrameDrawer drawer(w, h);
        auto drawn = drawer.draw(kavro_render::frames::Project::of(doc), 12, 30);
        EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().message);
        return drawn && drawn->rgba ? *drawn->rgba : std::vector<std::uint8_t>{};
    };

    for (const Case& c : cases) {
        const std::string effect = fmt::format("qm:{}", c.id);
        const auto full = draw(effect, FULL_W, FULL_H);
        ASSERT_EQ(full.size(), std::size_t{FULL_W} * FULL_H * 4);
        for (const std::uint32_t n : {2u, 4u}) {
            SCOPED_TRACE(fmt::format("{} at 1/{}", c.id, n));
            const auto small = draw(effect, FULL_W / n, FULL_H / n);
            const auto plain = draw("", FULL_W / n, FULL_H / n);
            const auto want = averaged(full, n);
            const double same = psnr(small, want);
            EXPECT_GE(same, 35) << "the smaller frame is the full one scaled down (38 to 48 dB measured)";
            // Not a look that barely changes the picture: the effect itself is far from the plain frame.
            EXPECT_GT(same, psnr(plain, want) + 6);
        }
    }
}

TEST(PreviewSize, AClipLargerThanTheFrameUnderAnEffectTheCpuDrawsIsDrawnOnTheCpuAsTheGpuDrawsIt) {
    const frames_test::EngineLibrary library({preset(
        "soft-glow", R"({"use": "blur", "with": {"radius": 0.02}}, {"use": "vignette", "with": {"amount": 0.4}})")});
    const auto folder = media_test::scratch() / "preview-size-cpu";
    with_clip(folder);
    frames_test::ProjectSpec p;
    p.duration = 1;
    p.items = frames_test::cut(0, 0, 1, "media/clip.mp4");
    p.extra = R"("effects":[{"id":"e1","lane":0,"start":0,"end":1,"effect":"qm:soft-glow",)"
              R"("intensity":100,"speed":100,"applyTo":"all"}],)";
    p.options = R"("frameRate":30,)";
    const auto doc = frames_test::open(p, folder);
    // The player's sizes: at the project's shape, and a pixel off it (the clip scaled to fill the frame, on the
    // software GPU by the CPU too).
    struct Case {
        std::uint32_t w, h;
        bool cpu;
    };
    for (const Case c : {Case{848, 477, true}, Case{480, 270, true}, Case{858, 482, true}}) {
        SCOPED_TRACE(fmt::format("{}x{}", c.w, c.h));
        kavro_render::frames::FrameDrawer drawer(c.w, c.h, kavro_render::sources::Ahead::Yes);
        const auto drawn = drawer.draw(kavro_render::frames::Project::of(doc), 12, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        EXPECT_EQ(drawer.timing().cpu_frames, c.cpu ? 1 : 0);
        const auto gpu = frames_test::draw_frame(doc, folder, 12, frames_test::Way::Gpu, c.w, c.h);
        ASSERT_EQ(drawn->rgba->size(), gpu.bytes.size());
        EXPECT_GE(psnr(*drawn->rgba, gpu.bytes), 40) << "the same picture either way";
    }
}

}  // namespace
}  // namespace preview_size_test
