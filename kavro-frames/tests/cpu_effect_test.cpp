// Engine effects of blurs and vignettes alone are drawn on the CPU, over graded cuts and dissolves, in 4:2:0 planes
// or in RGBA, and come out as the renderer's passes draw them; other effects stay on the GPU.
#include "kavro_render/frames/cpu_effect.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/cpu_frames.h"
#include "support/engine_library.h"
#include "support/media.h"
#include "support/project.h"

namespace {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
using frames_test::planes_of;
using frames_test::psnr;
using frames_test::Way;
using kavro_render::sources::Pixels;

constexpr const char* FILM = R"({"kind": "filter", "name": "Film", "appId": "qm:film", "data": {"preset": {
    "id": "film", "category": "film",
    "grade": {"temperature": 0.3, "contrast": 0.15, "saturation": 0.1, "curves": {"master": [[0, 0.04], [1, 0.96]]}}}}})";

std::string effect(std::string_view id, std::string_view layers) {
    return fmt::format(R"({{"kind": "effect", "name": "{0}", "appId": "qm:{0}", "data": {{"preset": {{)"
                       R"("id": "{0}", "category": "blur", "controls": [], "layers": {1}}}}}}})",
                       id, layers);
}

class CpuEffect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(media_test::scratch() / "frames-cpu-effect");
        frames_test::make_two_clips(*folder_, {"160x90", "640x360"});
    }
    static void TearDownTestSuite() { delete folder_; }

    // Two cuts under a grade, under the effect over 0-2 s (`clip_extra` added to the effect clip); no effect for an
    // empty id.
    static kavro_core::editor_doc::EditorDoc project(std::string_view id, std::string_view clip_extra = "",
                                                     std::uint32_t w = frames_test::FRAME_W,
                                                     std::uint32_t h = frames_test::FRAME_H) {
        const std::string effects =
            id.empty() ? std::string()
                       : fmt::format(R"("effects":[{{"id":"e1","lane":0,"start":0,"end":2,"effect":"qm:{}",)"
                                     R"("intensity":100,"speed":100,"applyTo":"all"{}}}],)",
                                     id, clip_extra);
        return frames_test::two_cuts(*folder_, "qm:film", effects, w, h);
    }

    static fs::path* folder_;
};
fs::path* CpuEffect::folder_ = nullptr;

TEST_F(CpuEffect, BlursAndVignettesAreDrawnOnTheCpuAsTheGpuDrawsThem) {
    struct Case {
        const char* id;
        const char* layers;
        std::uint32_t w, h;  // the frame's size
    };
    const Case cases[] = {
        {"soft-edges", R"([{"use": "blur", "with": {"radius": 0.012}}, {"use": "vignette", "with": {"amount": 0.4}}])",
         160, 90},
        // 9 pixels: worked out at half the size; at 360 rows 54 pixels, at a quarter.
        {"wide", R"([{"use": "blur", "with": {"radius": 0.1}}])", 160, 90},
        {"widest", R"([{"use": "blur", "with": {"radius": 0.15}}])", 640, 360},
        {"sideways", R"([{"use": "blur", "with": {"kind": "horizontal", "radius": 0.08}}])", 160, 90},
        {"off-centre",
         R"([{"use": "vignette", "with": {"amount": 0.8, "size": 0.3, "softness": 0.3, "roundness": 1,
                                          "color": [0.9, 0.2, 0.1], "cx": 0.25, "cy": 0.3}}])",
         160, 90},
        {"stacked",
         R"([{"use": "blur", "with": {"radius": 0.05}}, {"use": "vignette", "with": {"amount": 0.6, "size": 0.4}},
             {"use": "blur", "with": {"kind": "vertical", "radius": 0.03}}])",
         160, 90},
    };
    std::vector<std::string> items{FILM};
    for (const auto& c : cases) items.push_back(effect(c.id, c.layers));
    const frames_test::EngineLibrary library(items);
    for (const auto& c : cases) {
        const auto doc = project(c.id, "", c.w, c.h), plain = project("", "", c.w, c.h);
        // A frame of the first cut alone, and one in the dissolve's middle where both graded cuts show.
        for (const std::int64_t frame : {10, 30}) {
            SCOPED_TRACE(fmt::format("{} at frame {}", c.id, frame));
            const auto gpu = frames_test::draw_frame(doc, *folder_, frame, Way::Gpu, c.w, c.h);
            const auto rgba = frames_test::draw_frame(doc, *folder_, frame, Way::Rgba, c.w, c.h);
            const auto planes = frames_test::draw_frame(doc, *folder_, frame, Way::Planes, c.w, c.h);
            ASSERT_EQ(gpu.bytes.size(), std::size_t{c.w} * c.h * 4);
            EXPECT_EQ(rgba.cpu_frames, 1) << "drawn without the GPU";
            EXPECT_EQ(planes.cpu_frames, 1) << "drawn without the GPU";
            ASSERT_EQ(planes.format, Pixels::Format::Yuv420);
            EXPECT_GE(psnr(rgba.bytes, gpu.bytes, 4), 40);
            EXPECT_GE(psnr(planes.bytes, planes_of(gpu.bytes, c.w, c.h, frames_test::clip_space(c.w, c.h))), 40);
            const auto bare = frames_test::draw_frame(plain, *folder_, frame, Way::Rgba, c.w, c.h);
            EXPECT_LT(psnr(rgba.bytes, bare.bytes, 4), 35) << "the effect shows";
        }
    }
}

TEST_F(CpuEffect, EffectsThatReadMoreThanTheFrameStayOnTheGpu) {
    struct Case {
        const char* id;
        const char* layers;
        const char* clip_extra;
    };
    const Case cases[] = {
        {"zoom", R"([{"use": "radialBlur", "with": {"amount": 0.3}}])", ""},
        {"band", R"([{"use": "blur", "with": {"radius": 0.05, "mask": "band"}}])", ""},
        {"echo", R"([{"use": "blur", "with": {"radius": 0.05}}, {"use": "echo", "with": {}}])", ""},
        {"masked", R"([{"use": "blur", "with": {"radius": 0.05}}])",
         R"(,"mask":{"shape":"circle","x":0.5,"y":0.5,"w":0.4,"h":0.4,"rotation":0,"feather":10})"},
    };
    std::vector<std::string> items{FILM};
    for (const auto& c : cases) items.push_back(effect(c.id, c.layers));
    const frames_test::EngineLibrary library(items);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto doc = project(c.id, c.clip_extra);
        EXPECT_EQ(frames_test::draw_frame(doc, *folder_, 10, Way::Planes).cpu_frames, 0) << "drawn by the GPU";
    }
}

// A picture too small for its size is left alone.
TEST(CpuEffectSteps, APictureTooSmallIsLeftAlone) {
    const frames_test::EngineLibrary library({effect("soft", R"([{"use": "blur", "with": {"radius": 0.05}}])")});
    kavro_render::effects::QmDraw draw;
    draw.effect = "qm:soft";
    draw.length = 2;
    const auto steps = frames::CpuEffect::of(draw, 16, 16);
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->steps().size(), 1U);
    std::vector<std::uint8_t> small(10, 7);
    EXPECT_FALSE(steps->apply(small, Pixels::Format::Yuv420, 16, 16, {}));
    EXPECT_EQ(small, std::vector<std::uint8_t>(10, 7));
}

// A vignette right after a blur is drawn over each row as the blur gives it back: the frame comes out byte for byte as
// the blur drawn alone and the vignette drawn over its result, at widths read back in each of the blur's ways (a
// blur at half size at twice the worked width, 4:2:0 chroma at its own width, odd widths between samples).
TEST(CpuEffectSteps, AVignetteOverABlurDrawsAsTheVignetteDrawnAfterTheBlur) {
    const char* blur = R"({"use": "blur", "with": {"radius": 0.03}})";
    const char* vignette = R"({"use": "vignette", "with": {"amount": 0.8, "size": 0.1, "color": "#2040c0"}})";
    const frames_test::EngineLibrary library({effect("both", fmt::format("[{}, {}]", blur, vignette)),
                                              effect("blur", fmt::format("[{}]", blur)),
                                              effect("vignette", fmt::format("[{}]", vignette))});
    const auto steps = [](const char* id, std::uint32_t w, std::uint32_t h) {
        kavro_render::effects::QmDraw draw;
        draw.effect = id;
        draw.length = 2;
        return frames::CpuEffect::of(draw, w, h);
    };
    struct Case {
        Pixels::Format format;
        std::uint32_t w, h;
    };
    for (const auto& c : {Case{Pixels::Format::Yuv420, 96, 54}, Case{Pixels::Format::Yuv420, 33, 17},
                          Case{Pixels::Format::Rgba, 96, 54}, Case{Pixels::Format::Rgba, 35, 20}}) {
        SCOPED_TRACE(fmt::format("{} × {} {}", c.w, c.h, c.format == Pixels::Format::Rgba ? "RGBA" : "4:2:0"));
        const auto both = steps("qm:both", c.w, c.h), alone = steps("qm:blur", c.w, c.h),
                   after = steps("qm:vignette", c.w, c.h);
        ASSERT_TRUE(both && alone && after);
        ASSERT_EQ(both->steps().size(), 2U);
        const std::size_t size = c.format == Pixels::Format::Rgba ? std::size_t{c.w} * c.h * 4
                                                                  : kavro_render::sources::yuv420_bytes(c.w, c.h);
        std::vector<std::uint8_t> picture(size);
        for (std::size_t i = 0; i < size; ++i) picture[i] = static_cast<std::uint8_t>((i * 37 + i / 7 * 11) % 256);
        auto once = picture, twice = picture;
        ASSERT_TRUE(both->apply(once, c.format, c.w, c.h, {}));
        ASSERT_TRUE(alone->apply(twice, c.format, c.w, c.h, {}));
        ASSERT_TRUE(after->apply(twice, c.format, c.w, c.h, {}));
        EXPECT_NE(once, picture);
        EXPECT_EQ(once, twice);
    }
}

}  // namespace
