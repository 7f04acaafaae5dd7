/*
 * Plans overlays and cuts that need more than one placed picture: motion blur, which repeats a
 * layer at several times around the frame, and graphics that are drawn live instead of read from a
 * file. Live graphics pass through a reader installed for the whole program, so a ReaderGuard sets
 * it for one test and clears it at the end. The test that plans without a reader relies on that
 * clearing. Positions keyed to move one frame width a second let the blur tests read a sample's
 * time from its centre.
 */
#include "kavro_render/live.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/plan/planner.h"
#include "plan_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_render::plan {
namespace {

using test::cut;
using test::FakeMedia;
using test::overlay;
using test::visual;

using test::FRAME_H;
using test::FRAME_W;

class Payload final : public live::LivePayload {
  public:
    explicit Payload(std::string text) : text_(std::move(text)) {}
    // Compares by text and not by address, because the reader makes a new Payload on each call
    // while planning the same frame twice has to give equal plans. The cast gives null for another
    // payload type, which makes the two unequal.
    bool equals(const live::LivePayload& o) const override {
        auto* p = dynamic_cast<const Payload*>(&o);
        return p && p->text_ == text_;
    }
    std::string text_form() const override { return "Payload(" + text_ + ")"; }

  private:
    std::string text_;
};

// Installs a graphic reader that reads the graphic's "text", moving when it has "motion".
struct ReaderGuard {
    ReaderGuard() {
        live::set_graphic_reader(std::make_shared<const live::GraphicReader>(
            [](live::LiveKind kind, const json::Object& g) -> std::optional<live::Graphic> {
                // A graphic without a text cannot be read, which is how the chart named "bad" ends
                // up without a layer.
                const auto text = json::str_of(g, "text");
                if (!text) return std::nullopt;
                // Only the presence of the "motion" key counts, not its value.
                return live::Graphic{{kind, std::make_shared<Payload>(std::string(*text))}, g.contains("motion")};
            }));
    }
    // The reader outlives a test unless it is removed, and a later test expects none to be
    // installed.
    ~ReaderGuard() { live::set_graphic_reader(nullptr); }
};

TEST(OverlayMotionBlur, SamplesSpreadOverTheFrameTime) {
    struct Case {
        const char* direction;
        double first, last;  // offsets of the first and last sample, seconds
    };
    // At 25 frames a second a frame lasts 0.04 s. Amount 50 spreads the samples over one frame's
    // time in total: half on each side for "both", or the whole of it after or before the frame's
    // own time.
    const Case cases[] = {{"both", -0.02, 0.02}, {"forward", 0, 0.04}, {"backward", -0.04, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        FakeMedia media;
        media.add("o", "/m/o.png", Pair{100, 100});
        test::Project p;
        p.duration = 4;
        // x moves by one frame width a second, so a sample's centre tells its time; opacity is keyed to 0.456.
        p.overlays = {overlay("o", 0, 0, 4, visual("o", "image"),
                              std::string(R"({"motionBlur": {"amount": 50, "samples": 4, "direction": ")") +
                                  c.direction + R"("}, "blend": "multiply",
                                  "keys": {"x": [{"t": 0, "v": 0}, {"t": 2, "v": 2}],
                                           "opacity": [{"t": 0, "v": 0.456}]}})")};
        const FramePlan plan = plan_frame(p.doc(), media, 12, FRAME_W, FRAME_H, 25);  // 0.48 s
        ASSERT_EQ(plan.layers.size(), 1u);
        const Layer& l = plan.layers[0];
        EXPECT_EQ(l.opacity, 0.46);
        ASSERT_NE(l.samples, nullptr);
        EXPECT_EQ(l.samples->opacity, 0.46);
        EXPECT_EQ(l.samples->blend, kavro_core::looks::Blend::Multiply);
        ASSERT_EQ(l.samples->layers.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const Layer& s = l.samples->layers[i];
            // Four samples have three gaps between them, so the first and last land exactly on the
            // ends. For "both" the first is at 0.46 s, with its centre at 960 + 883.2.
            const double d = c.first + (c.last - c.first) * static_cast<double>(i) / 3;
            EXPECT_NEAR(s.centre.first, 960 + 1920 * (0.48 + d), 1e-6);
            EXPECT_EQ(s.opacity, 1);  // the whole is faded, not each sample
            EXPECT_EQ(s.blend, kavro_core::looks::Blend::Normal);
            EXPECT_EQ(s.source, l.source);
            EXPECT_EQ(s.samples, nullptr);
        }
        // The four samples show the same picture, so it is listed once and not once per sample.
        EXPECT_EQ(layer_sources(l).size(), 1u);
    }
}

TEST(CutMotionBlur, SamplesShowTheCutsOwnPicture) {
    FakeMedia media;
    media.add("v", "/m/v.mp4", Pair{1920, 1080});
    test::Project p;
    p.duration = 4;
    p.items = {cut(0, 4, visual("v", "video"), R"({"motionBlur": {"amount": 100, "samples": 6, "direction": "both"},
        "keys": {"x": [{"t": 0, "v": 0}, {"t": 4, "v": 4}]}})")};
    const FramePlan plan = plan_frame(p.doc(), media, 30, FRAME_W, FRAME_H, 30);
    const Layer& l = plan.layers.at(0);
    ASSERT_NE(l.samples, nullptr);
    EXPECT_EQ(l.samples->opacity, 1);
    ASSERT_EQ(l.samples->layers.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Amount 100 reaches one whole frame to each side at 30 frames a second; 2/30 s over five
        // gaps makes steps of 1/75 s.
        const double d = -1.0 / 30 + static_cast<double>(i) / 75;
        EXPECT_NEAR(l.samples->layers[i].centre.first, 960 + 1920 * (1 + d), 1e-6);
        // The source includes the clip's time, so the blur comes from moving one video frame, not
        // from reading neighbouring ones.
        EXPECT_EQ(l.samples->layers[i].source, l.source);
    }
}

TEST(LiveOverlay, TextShapeAndChartGraphicsBecomeLiveLayers) {
    const ReaderGuard guard;
    test::Project p;
    p.duration = 10;
    p.overlays = {
        overlay(
            "title", 0, 1, 5,
            visual("t", "image", R"({"width": 400, "height": 200, "graphic": {"kind": "glyphworks", "text": "Hi"}})"),
            R"({"mask": {"shape": "circle", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 0}, "transform": {"scale": 1, "x": 0, "y": 0, "rotation": 90},
                    "crop": {"l": 0.1, "t": 0, "r": 0, "b": 0}})"),
        overlay("moving", 1, 1, 5,
                visual("m", "image", R"({"graphic": {"kind": "glyphworks-shape", "text": "box", "motion": 1}})")),
        overlay("bad", 2, 1, 5, visual("b", "image", R"({"graphic": {"kind": "chart"}})")),
    };
    FakeMedia media;
    const FramePlan plan = plan_frame(p.doc(), media, 60, FRAME_W, FRAME_H, 30);  // 2 s: 1 s into the overlays
    EXPECT_TRUE(plan.missing.empty());
    // Live graphics are drawn from their keys, so the host is not asked for a file, and none is
    // reported missing.
    EXPECT_EQ(media.file_calls, 0);
    ASSERT_EQ(plan.layers.size(), 2u);

    const Layer& title = plan.layers[0];
    EXPECT_FALSE(title.mask);  // a live graphic carries no mask, though its keys hold one that reads:
    FakeMedia files;
    files.add("t", "/m/t.png");
    // The same overlay without its graphic is planned as a media overlay, and there its mask does
    // come through.
    auto media_overlay = p.overlays[0];
    media_overlay.visual.extra.erase("graphic");
    EXPECT_TRUE(std::get<Layer>(overlay_layer(media_overlay, files, 60, 30, FRAME_W, FRAME_H)).mask);
    EXPECT_EQ(title.size, (Pair{400, 200}));
    EXPECT_EQ(title.box_w, 1920);
    // The declared 400 x 200 is fitted to the frame by 4.8, giving 1920 x 960.
    EXPECT_EQ(title.box_h, 960);
    const auto& draw = *std::get<LiveSource>(title.source.v).draw;
    EXPECT_EQ(draw.id, "title");
    EXPECT_EQ(draw.what.kind, live::LiveKind::Text);
    EXPECT_EQ(draw.t, 0);  // a still graphic keeps one record, and so one picture
    EXPECT_EQ(draw.duration, 4);
    EXPECT_EQ(draw.rest, (Pair{400, 200}));
    EXPECT_EQ(draw.frame, (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
    ASSERT_TRUE(draw.clip);
    // Turned a quarter: the kept box's top-left corner (192, 0) lands at centre + R(90°)·(192 − 960, 0 − 480).
    EXPECT_NEAR((*draw.clip)[0].first, 960 + 480, 1e-9);
    EXPECT_NEAR((*draw.clip)[0].second, 540 - 768, 1e-9);
    EXPECT_EQ(title.source.key(), "live:title");

    const auto& moving = *std::get<LiveSource>(plan.layers[1].source.v).draw;
    EXPECT_EQ(moving.what.kind, live::LiveKind::Shape);
    // A moving graphic gets its time since the overlay's start, 2 s - 1 s, so its record changes
    // from frame to frame.
    EXPECT_EQ(moving.t, 1);
    // Its visual declares no width or height, and the size falls back to 1 x 1.
    EXPECT_EQ(plan.layers[1].size, (Pair{1, 1}));
    EXPECT_FALSE(moving.clip);

    // The same frame again gives equal records, so the host draws nothing again.
    EXPECT_EQ(plan_frame(p.doc(), media, 60, FRAME_W, FRAME_H, 30), plan);
}

TEST(LiveOverlay, WithoutAReaderGraphicsDrawNothing) {
    test::Project p;
    p.duration = 10;
    p.overlays = {
        overlay("title", 0, 0, 5, visual("t", "image", R"({"graphic": {"kind": "glyphworks", "text": "Hi"}})"))};
    FakeMedia media;
    const FramePlan plan = plan_frame(p.doc(), media, 0, FRAME_W, FRAME_H, 30);
    EXPECT_TRUE(plan.layers.empty());
    // An unread graphic is not absent media, so it is left out without being listed.
    EXPECT_TRUE(plan.missing.empty());
}

TEST(PictureLayer, CoversTheFrame) {
    const Layer l = picture_layer(Source{PictureSource{Path{"/m/x.png"}}}, 1000, 1000, 1920, 1080);
    // A layer made from a bare source belongs to the ground and not to a cut or an overlay. It
    // covers the frame by the same rule as a cut, 1000 x 1.92 = 1920.
    EXPECT_EQ(l.who, Who{WhoGround{}});
    EXPECT_EQ(l.picture, (rects::Rect{0, -420, 1920, 1920}));
    EXPECT_EQ(l.box_w, 1920);
    EXPECT_EQ(l.opacity, 1);
}

}  // namespace
}  // namespace kavro_render::plan
