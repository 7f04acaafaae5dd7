// The engine's interface overlays painted on the 2D canvas of the text library, as the frame drawer's renderer
// paints them.

#include "support/engine_library.h"
#include "support/fonts.h"
#include "support/media.h"
#include "support/media_into.h"
#include "support/project.h"

#include "kavro_render/frames.h"

#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_render/frames/overlay_canvas.h"
#include "kavro_render/gpu/renderer.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace overlay_canvas_test {
namespace {

using kavro_qm::effects::Values;

constexpr std::uint32_t W = 320, H = 180;

struct PaintedPicture {
    std::vector<std::uint8_t> rgba;
    [[nodiscard]] std::array<int, 4> at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * W + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    // The most opaque pixel of a box, as (alpha, red, green, blue).
    [[nodiscard]] std::array<int, 4> strongest(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                               std::uint32_t y1) const {
        std::array<int, 4> best{};
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                const auto p = at(x, y);
                if (p[3] > best[0]) best = {p[3], p[0], p[1], p[2]};
            }
        }
        return best;
    }
};

PaintedPicture paint(Values overrides, double t) {
    const auto prim = kavro_qm::effects::by_id("hud");
    auto values = kavro_qm::effects::resolve::param_defaults(prim->params());
    for (auto& [k, v] : overrides) values[k] = v;
    const kavro_qm::effects::FrameInput in{&values, t, 4, t / 4, 0, 30, 3, {W, H}};
    auto canvas = kavro_render::frames::overlay_canvases()(W, H);
    EXPECT_TRUE(canvas);
    if (!canvas) return {};
    EXPECT_TRUE(prim->overlay(*canvas, in));
    return {kavro_render::gpu::unpremultiplied(canvas->premultiplied())};
}

TEST(OverlayCanvas, TheRecordingFrameIsPaintedWhereItBelongs) {
    frames_test::WithTextWorld world;
    // u = 1.8 px and m = 9 px at this height.
    const auto on = paint({}, 0.25);
    ASSERT_EQ(on.rgba.size(), std::size_t{W} * H * 4);
    // The blinking dot in the accent colour, centred at (18, 18.4).
    const auto dot = on.at(18, 18);
    EXPECT_GT(dot[0], 230);
    EXPECT_LT(dot[1], 90);
    EXPECT_GT(dot[3], 240);
    // The top-left bracket's upright arm along x = 9 and the battery's body at the bottom right, in white.
    for (const auto& [name, box] : {std::pair{"bracket", std::array<std::uint32_t, 4>{8, 12, 10, 20}},
                                    std::pair{"battery", std::array<std::uint32_t, 4>{290, 157, 302, 160}}}) {
        SCOPED_TRACE(name);
        const auto p = on.strongest(box[0], box[1], box[2], box[3]);
        EXPECT_GT(p[0], 100);
        EXPECT_GT(std::min({p[1], p[2], p[3]}), 230);
    }
    // "REC" beside the dot and the timecode at the top right are drawn in white.
    for (const auto& [name, box] : {std::pair{"REC", std::array<std::uint32_t, 4>{23, 14, 46, 23}},
                                    std::pair{"timecode", std::array<std::uint32_t, 4>{250, 14, 306, 23}}}) {
        SCOPED_TRACE(name);
        const auto p = on.strongest(box[0], box[1], box[2], box[3]);
        EXPECT_GT(p[0], 200);
        EXPECT_GT(std::min({p[1], p[2], p[3]}), 200);
    }
    // The middle of the frame is left clear.
    EXPECT_EQ(on.strongest(60, 40, 260, 140)[0], 0);
    // Past 55 % of the second the dot is off and the rest stays.
    const auto off = paint({}, 0.75);
    EXPECT_EQ(off.at(18, 18)[3], 0);
    EXPECT_GT(off.strongest(8, 12, 10, 20)[0], 100);
}

TEST(OverlayCanvas, TheLeaderCoversTheFrameAndCountsDown) {
    frames_test::WithTextWorld world;
    const auto leader = paint({{"painter", std::string("countdown")}}, 0.5);
    // The dark ground over the whole frame at 82 %.
    const auto corner = leader.at(2, 2);
    EXPECT_NEAR(corner[3], 209, 2);
    EXPECT_NEAR(corner[0], 20, 2);
    // The big light "3" above the centre.
    EXPECT_GT(leader.strongest(140, 18, 180, 90)[1], 200);
}

// The renderer clears one canvas for every frame: what it then paints must be what a new canvas would show, whatever
// the frame before left behind (pixels, a moved or faded state, saves never restored, an open path), and fonts
// installed since it was made must be used.
TEST(OverlayCanvas, AClearedCanvasPaintsAsANewOne) {
    const auto prim = kavro_qm::effects::by_id("hud");
    auto painted_on = [&](kavro_qm::effects::Canvas& canvas, const std::string& painter, double t) {
        auto values = kavro_qm::effects::resolve::param_defaults(prim->params());
        values["painter"] = painter;
        const kavro_qm::effects::FrameInput in{&values, t, 4, t / 4, 0, 30, 3, {W, H}};
        EXPECT_TRUE(prim->overlay(canvas, in));
        return canvas.premultiplied();
    };
    auto kept = [&] {
        // Made before any fonts are installed, as at start-up.
        auto canvas = kavro_render::frames::overlay_canvases()(W, H);
        EXPECT_TRUE(canvas);
        return canvas;
    }();
    ASSERT_TRUE(kept);
    frames_test::WithTextWorld world;
    struct Case {
        const char* before;
        const char* painter;
        double t;
    };
    const Case cases[] = {{"countdown", "rec", 0.25}, {"radar", "countdown", 1.5}, {"rec", "radar", 0.75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.painter);
        (void)painted_on(*kept, c.before, 0.5);
        kept->save();
        kept->translate(40, 20);
        kept->set_alpha(0.3);
        kept->set_fill_color("#ff0000");
        kept->begin_path();
        kept->rect(0, 0, 10, 10);
        kept->clear();
        auto fresh = kavro_render::frames::overlay_canvases()(W, H);
        ASSERT_TRUE(fresh);
        const auto want = painted_on(*fresh, c.painter, c.t);
        EXPECT_EQ(painted_on(*kept, c.painter, c.t), want);
        kept->clear();
        EXPECT_EQ(kept->premultiplied(), std::vector<std::uint8_t>(std::size_t{W} * H * 4, 0));
    }
}

// A project of a grey clip under an engine effect of one layer, the film leader countdown, over its first second.
TEST(OverlayCanvas, AFrameOfTheProjectShowsThePaintedOverlay) {
    frames_test::WithTextWorld world;
    const frames_test::EngineLibrary library(
        {R"({"kind": "effect", "name": "Leader", "appId": "qm:leader", "data": {"preset": {
            "id": "leader", "category": "frames", "controls": [],
            "layers": [{"use": "hud", "with": {"painter": "countdown"}}]}}})"});
    const auto folder = media_test::scratch() / "overlay-frames";
    frames_test::media_into(folder, "grey.mp4", "overlay-grey.mp4", frames_test::GREY_CLIP);
    frames_test::ProjectSpec p;
    p.duration = 2;
    p.items = frames_test::cut(0, 0, 2, "media/grey.mp4");
    p.extra = R"("effects":[{"id":"e1","lane":0,"start":0,"end":1,"effect":"qm:leader","intensity":100,)"
              R"("speed":100,"applyTo":"all"}],)";
    p.options = R"("frameRate":30,)";
    const auto doc = frames_test::open(p, folder);
    const auto project = kavro_render::frames::Project::of(doc);
    kavro_render::frames::FrameDrawer drawer(frames_test::FRAME_W, frames_test::FRAME_H);
    auto corner = [&](std::int64_t frame) {
        auto drawn = drawer.draw(project, frame, 30);
        EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().message);
        if (!drawn) return std::array<int, 4>{};
        const auto* px = drawn->rgba->data() + (std::size_t{4} * frames_test::FRAME_W + 4) * 4;
        return std::array<int, 4>{px[0], px[1], px[2], px[3]};
    };
    // Under the leader's ground (20, 20, 20 at 82 %) the grey turns dark; after the effect it is grey again.
    const auto under = corner(10), after = corner(45);
    EXPECT_NEAR(under[0], 0.18 * 200 + 0.82 * 20, 8);
    EXPECT_EQ(under[3], 255);
    EXPECT_NEAR(after[0], 200, 8);
}

}  // namespace
}  // namespace overlay_canvas_test
