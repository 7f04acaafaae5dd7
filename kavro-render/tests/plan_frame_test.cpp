/*
 * Plans single frames of small hand-made projects and compares the results with geometry worked
 * out by hand. A test fills a Project with cuts, overlays or effect clips, registers files and
 * sizes with a FakeMedia, and passes both to plan_frame, which turns the frame number into seconds
 * by the rate and returns the layers, the ground behind them and the names of absent media. doc()
 * hands out a pointer to the project's canvas, so the project has to outlive the planning call.
 * Where a test edits a project between two plans, the later plan has to show the edit. The cut and
 * effect lookups are also called directly, without a plan.
 */
#include "kavro_render/lab/library.h"
#include "kavro_render/plan/planner.h"
#include "plan_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavro_render::plan {
namespace {

using test::cut;
using test::FakeMedia;
using test::overlay;
using test::picture_source;
using test::visual;

using test::FRAME_H;
using test::FRAME_W;

// Returns a reference into the plan, so a caller that passes a temporary plan must copy what it
// needs within the same expression. A wrong count is reported with EXPECT because ASSERT needs a
// function returning void; the static empty layer then keeps the caller's checks from reading the
// front of an empty vector.
const Layer& only_layer(const FramePlan& p) {
    EXPECT_EQ(p.layers.size(), 1u);
    static const Layer none;
    return p.layers.empty() ? none : p.layers.front();
}

TEST(CutAtFrame, EachCutFromItsStartFrameToTheNext) {
    test::Project p;
    p.items = {cut(0, 2, visual("a", "image")), cut(2, 5, visual("b", "image")), cut(5, 8, visual("c", "image"))};
    struct Case {
        std::int64_t frame;
        std::optional<std::size_t> cut;
    };
    // At 30 frames a second the cuts start at frames 0, 60 and 150. The project's end at 8 s is
    // frame 240, which already shows nothing, as does a negative frame.
    const Case cases[] = {{0, 0}, {59, 0}, {60, 1}, {149, 1}, {150, 2}, {239, 2}, {240, {}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(cut_at_frame(p.items, c.frame, 30, 8), c.cut);
    }
    // The first cut shows from frame 0 whatever its own start; a gap shows the earlier cut.
    const std::vector<kavro_core::model::Item> late = {cut(1, 2, visual("a", "image")),
                                                       cut(3, 4, visual("b", "image"))};
    EXPECT_EQ(cut_at_frame(late, 0, 30, 4), 0u);
    // Frame 75 is 2.5 s, after the first cut's end at 2 s and before the second's start at 3 s,
    // which is frame 90.
    EXPECT_EQ(cut_at_frame(late, 75, 30, 4), 0u);
    EXPECT_EQ(cut_at_frame(late, 90, 30, 4), 1u);
    EXPECT_EQ(cut_at_frame({}, 0, 30, 4), std::nullopt);
}

TEST(PlanFrame, APictureCutCoversTheFrameOverBlack) {
    FakeMedia media;
    media.add("p1", "/m/p1.png", Pair{1000, 1000});
    test::Project p;
    p.items = {cut(0, 4, visual("p1", "image"))};
    p.duration = 4;
    const FramePlan plan = plan_frame(p.doc(), media, 30, FRAME_W, FRAME_H, 30);
    EXPECT_EQ(plan.width, FRAME_W);
    EXPECT_EQ(plan.frame, 30);
    EXPECT_EQ(plan.ground, Ground{GroundBlack{}});
    EXPECT_TRUE(plan.missing.empty());
    EXPECT_EQ(plan.transition, nullptr);
    const Layer& l = only_layer(plan);
    EXPECT_EQ(l.who, Who{WhoCut{0}});
    EXPECT_EQ(l.source, picture_source("/m/p1.png"));
    EXPECT_EQ(l.size, (Pair{1000, 1000}));
    // Covering takes the larger of 1920/1000 and 1080/1000, so the square becomes 1920 x 1920 and
    // hangs over by 840 in height, 420 at each end. The kept rectangle is what remains inside the
    // frame.
    EXPECT_EQ(l.picture, (rects::Rect{0, -420, 1920, 1920}));
    EXPECT_EQ(l.kept, (rects::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(l.centre, (Pair{960, 540}));
    EXPECT_TRUE(l.underlay);
    EXPECT_EQ(l.samples, nullptr);
}

TEST(PlanFrame, AVideoCutShowsItsMediaTimeAndFrameMix) {
    FakeMedia media;
    media.add("v1", "/m/v1.mp4", Pair{1280, 720});
    test::Project p;
    p.items = {cut(0, 4, visual("a", "image")),
               cut(4, 8, visual("v1", "video"), R"({"frameBlend": true, "enhance": 80, "pictureDenoise": 10})")};
    // The offset is where the cut starts in its file: 2 s plus the 1 s already played gives the 3
    // s checked below.
    p.items.edit(1).edit_shot().video_offset = 2;
    p.duration = 8;
    const FramePlan plan = plan_frame(p.doc(), media, 150, FRAME_W, FRAME_H, 30);  // 5 s: 1 s into the cut
    // The first cut has no file: listed by its id, and only when it is planned.
    EXPECT_TRUE(plan.missing.empty());
    const Layer& l = only_layer(plan);
    const auto* clip = std::get_if<ClipSource>(&l.source.v);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->path, Path{"/m/v1.mp4"});
    EXPECT_EQ(clip->at, 3);
    ASSERT_TRUE(clip->mix);
    EXPECT_TRUE(clip->mix->blend);
    EXPECT_NEAR(clip->mix->denoise, 0.28, 1e-12);  // the enhance's 0.35 x 0.8 outweighs the denoise's 0.1
    EXPECT_EQ(clip->mix->cutout, 0);
    EXPECT_FALSE(clip->apart);
    // 1280 x 720 has the frame's own shape, so covering leaves nothing hanging over.
    EXPECT_EQ(l.picture, (rects::Rect{0, 0, 1920, 1080}));
    // The key joins the path with the mix: blend on as 1, denoise 0.28 as 28 and cutout 0.
    EXPECT_EQ(l.source.key(), "/m/v1.mp4#mix-1-28-0");
}

TEST(PlanFrame, MissingMediaIsListedAndTheRestIsPlanned) {
    FakeMedia media;
    media.add("o2", "/m/o2.png", Pair{100, 100});
    test::Project p;
    p.items = {cut(0, 4, visual("gone", "image", R"({"creatorName": "Ann"})"))};
    p.overlays = {overlay("o1", 0, 0, 4, visual("lost", "image")), overlay("o2", 1, 0, 4, visual("o2", "image"))};
    p.duration = 4;
    const FramePlan plan = plan_frame(p.doc(), media, 10, FRAME_W, FRAME_H, 30);
    // A visual with a creator name is listed by that name, here in place of "gone"; one without is
    // listed by its own id, "lost", and not by the overlay's id "o1". The cut comes before the
    // overlay.
    EXPECT_EQ(plan.missing, (std::vector<std::string>{"Ann", "lost"}));
    // Absent media leaves no empty layer behind, so the one overlay with a file is at index 0
    // although it is on lane 1.
    ASSERT_EQ(plan.layers.size(), 1u);
    EXPECT_EQ(plan.layers[0].who, Who{WhoOverlay{"o2"}});
    EXPECT_EQ(plan.ground, Ground{GroundBlack{}});
}

TEST(PlanFrame, CanvasGroundsAndFittedPictures) {
    struct Case {
        const char* name;
        const char* project_canvas;  // empty: none
        const char* cut_keys;
        Ground ground;
        bool fitted;
    };
    const Source p1 = picture_source("/m/p1.png");
    // A cut's own canvas wins over the project's. A blur without a strength gets 2, and a ground
    // picture without a known size, such as "bg", takes the frame's size. A ground picture without
    // a file falls back to black but still counts as a canvas, so the cut stays fitted; an unknown
    // background counts as no canvas, so the cut covers the frame.
    const Case cases[] = {
        {"no canvas", "", "{}", GroundBlack{}, false},
        {"project colour", R"({"background": "color", "color": "#102030"})", "{}", GroundColor{16, 32, 48}, true},
        {"project black", R"({"background": "black"})", "{}", GroundBlack{}, true},
        {"project blur", R"({"background": "blur", "blur": 3})", "{}", GroundBlur{3, p1, {1000, 1000}}, true},
        {"own blur", "", R"({"canvas": {"background": "blur"}})", GroundBlur{2, p1, {1000, 1000}}, true},
        {"own colour over the project's", R"({"background": "color", "color": "#102030"})",
         R"({"canvas": {"background": "color", "color": "#FF0000"}})", GroundColor{255, 0, 0}, true},
        {"project picture", R"({"background": "image", "image": {"kind": "image", "id": "bg"}})", "{}",
         GroundImage{picture_source("/m/bg.jpg"), {1920, 1080}}, true},
        {"project picture without a file", R"({"background": "image", "image": {"kind": "image", "id": "nope"}})", "{}",
         GroundBlack{}, true},
        {"unknown background", R"({"background": "plaid"})", "{}", GroundBlack{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMedia media;
        media.add("p1", "/m/p1.png", Pair{1000, 1000});
        media.add("bg", "/m/bg.jpg");
        test::Project p;
        p.items = {cut(0, 4, visual("p1", "image"), c.cut_keys)};
        p.duration = 4;
        // An empty text leaves the canvas unset, and doc() then passes a null pointer to the
        // planner.
        if (*c.project_canvas) p.canvas = json::parse(c.project_canvas).value();
        const FramePlan plan = plan_frame(p.doc(), media, 0, FRAME_W, FRAME_H, 30);
        EXPECT_EQ(plan.ground, c.ground);
        // This also holds for the ground picture "nope": its absent file is not listed as missing
        // media.
        EXPECT_TRUE(plan.missing.empty());
        const Layer& l = only_layer(plan);
        EXPECT_EQ(l.underlay, !c.fitted);
        // Fitting scales the square by 1080/1000 to 1080 x 1080 with 420 free at each side;
        // covering scales it by 1.92 to 1920 x 1920, hanging over by 420 above and below.
        EXPECT_EQ(l.picture, (c.fitted ? rects::Rect{420, 0, 1080, 1080} : rects::Rect{0, -420, 1920, 1920}));
    }
}

TEST(PlanFrame, PhotoMotionZoomsAndPans) {
    struct Case {
        const char* name;
        const char* keys;
        std::int64_t frame;
        rects::Rect want;
    };
    // A 2000 x 1000 photo covers 1920 x 1080 at 1.08: 2160 wide, 240 pixels to pan over.
    const Case cases[] = {
        {"start", R"({"zoomFrom": 1, "zoomTo": 1.2, "ease": true})", 0, {-120, 0, 2160, 1080}},
        {"middle", R"({"zoomFrom": 1, "zoomTo": 1.2, "ease": true})", 60, {-228, -54, 2376, 1188}},
        {"pan left edge", R"({"panX": 1})", 60, {0, 0, 2160, 1080}},
        {"pan right edge", R"({"panX": -1})", 60, {-240, 0, 2160, 1080}},
        {"centred on the panned point", R"({"panX": 1, "centred": true})", 60, {0, 0, 2160, 1080}},
        {"a zoom out never uncovers the frame", R"({"zoomFrom": 0.5, "zoomTo": 0.5})", 60, {-120, 0, 2160, 1080}},
    };
    // Frame 60 is 2 s, half of the cut, where the ease also stands at half: zoom 1.1 gives 2376 x
    // 1188, centred at ((1920 - 2376) / 2, (1080 - 1188) / 2) = (-228, -54). The 240 spare pixels
    // put the picture at x -120 without a pan, 0 for panX 1 and -240 for panX -1. Zoom 0.5 is held
    // at 1, as anything less would leave the frame's edges bare.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMedia media;
        media.add("p", "/m/p.jpg", Pair{2000, 1000});
        test::Project p;
        p.items = {cut(0, 4, visual("p", "image"))};
        p.items.edit(0).edit_shot().motion = json::parse(c.keys).value();
        p.duration = 4;
        const rects::Rect r = only_layer(plan_frame(p.doc(), media, c.frame, FRAME_W, FRAME_H, 30)).picture;
        EXPECT_NEAR(r.x, c.want.x, 1e-9);
        EXPECT_NEAR(r.y, c.want.y, 1e-9);
        EXPECT_NEAR(r.w, c.want.w, 1e-9);
        EXPECT_NEAR(r.h, c.want.h, 1e-9);
    }
    // Near the end the eased zoom approaches its target; over a canvas the fitted picture zooms instead.
    FakeMedia media;
    media.add("p", "/m/p.jpg", Pair{2000, 1000});
    test::Project p;
    p.items = {cut(0, 4, visual("p", "image"), R"({"canvas": {"background": "black"}})")};
    p.items.edit(0).edit_shot().motion = json::parse(R"({"zoomFrom": 1, "zoomTo": 1.2, "ease": true})").value();
    p.duration = 4;
    // Fitted, the 2000 x 1000 photo is 1920 x 960 before the zoom, so half way to 1.2 it is 2112
    // wide.
    EXPECT_NEAR(only_layer(plan_frame(p.doc(), media, 60, FRAME_W, FRAME_H, 30)).picture.w, 1920 * 1.1, 1e-9);
    // Without its canvas the same cut covers the frame again, 2160 wide before the zoom.
    p.items.edit(0).extra.erase("canvas");
    // Frame 119 is one frame short of the cut's end at 120, so the width is not quite 2592 yet;
    // the half pixel of tolerance is for that remainder.
    EXPECT_NEAR(only_layer(plan_frame(p.doc(), media, 119, FRAME_W, FRAME_H, 30)).picture.w, 2160 * 1.2, 0.5);
}

// The shares of a crop are taken of the part of the picture that shows inside the box, not of the
// whole box and not of the whole zoomed picture. For the first case that part is 1080 x 1080 at x
// 420: left 0.25 moves x to 420 + 270 = 690, top 0.2 moves y to 216, and 1 - 0.25 - 0.15 leaves
// 648 of the width. When the picture fills the box, both readings agree and the plain box formula
// applies.
TEST(PlanFrame, ACropCutsItsSharesOffThePictureAsItShowsInTheBox) {
    struct Case {
        const char* name;
        const char* kind;
        Pair size;
        bool canvas;
        const char* motion;  // empty: none
        const char* crop;
        std::optional<rects::Rect> want;  // none: the shares of the whole box, to the last bit as they always were
    };
    const char* issue_crop = R"({"l": 0.25, "t": 0.2, "r": 0.15, "b": 0})";
    const Case cases[] = {
        // A square photo fitted inside the frame at x 420-1500.
        {"fitted photo", "image", {1080, 1080}, true, "", issue_crop, rects::Rect{690, 216, 648, 864}},
        {"fitted photo, left only",
         "image",
         {1080, 1080},
         true,
         "",
         R"({"l": 0.1, "t": 0, "r": 0, "b": 0})",
         rects::Rect{528, 0, 972, 1080}},
        {"fitted photo, right only",
         "image",
         {1080, 1080},
         true,
         "",
         R"({"l": 0, "t": 0, "r": 0.15, "b": 0})",
         rects::Rect{420, 0, 918, 1080}},
        // 1920 x 960 with bands of 60 above and below.
        {"wide photo fitted",
         "image",
         {2000, 1000},
         true,
         "",
         R"({"l": 0, "t": 0.25, "r": 0, "b": 0.25})",
         rects::Rect{0, 300, 1920, 480}},
        // Zoomed to 1620 x 1620 at (150, -270): the box shows x 150-1770 of it, over the full height.
        {"fitted photo zoomed past the frame's height",
         "image",
         {1080, 1080},
         true,
         R"({"zoomFrom": 1.5, "zoomTo": 1.5})",
         R"({"l": 0.1, "t": 0.1, "r": 0, "b": 0})",
         rects::Rect{312, 108, 1458, 972}},
        {"photo covering the frame", "image", {1080, 1080}, false, "", issue_crop, std::nullopt},
        {"photo covering the frame, moving",
         "image",
         {2000, 1000},
         false,
         R"({"zoomFrom": 1, "zoomTo": 1.2, "panX": 0.5})",
         issue_crop,
         std::nullopt},
        {"video filling the frame over a canvas", "video", {1920, 1080}, true, "", issue_crop, std::nullopt},
        {"video covering the frame",
         "video",
         {1080, 1920},
         false,
         "",
         R"({"l": 0.123, "t": 0.1, "r": 0.3, "b": 0.05})",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMedia media;
        media.add("p", "/m/p.png", c.size);
        test::Project p;
        // Doubled braces are fmt's escape for single ones, so the result is an object with the
        // crop's text as its one value.
        p.items = {cut(0, 4, visual("p", c.kind), fmt::format(R"({{"crop": {}}})", c.crop))};
        // The motion that starts and ends at 1.5 is the same at any time, so the expected numbers
        // do not depend on the frame planned below.
        if (*c.motion) p.items.edit(0).edit_shot().motion = json::parse(c.motion).value();
        if (c.canvas) p.canvas = json::parse(R"({"background": "black"})").value();
        p.duration = 4;
        const FramePlan plan = plan_frame(p.doc(), media, 45, FRAME_W, FRAME_H, 30);
        const Layer& l = only_layer(plan);
        if (c.want) {
            EXPECT_NEAR(l.kept.x, c.want->x, 1e-9);
            EXPECT_NEAR(l.kept.y, c.want->y, 1e-9);
            EXPECT_NEAR(l.kept.w, c.want->w, 1e-9);
            EXPECT_NEAR(l.kept.h, c.want->h, 1e-9);
            continue;
        }
        const auto k = kavro_core::looks::crop_of(p.items[0].extra.get()).value();
        const double w = FRAME_W, h = FRAME_H;
        // Compared exactly, so the planner has to compute these shares in the same way and not
        // through the picture's rectangle, where rounding could change the last bits. For the
        // first covering case this is 480, 216, 1152 and 864. In the moving case the crop stays
        // put in the frame while the photo moves under it.
        EXPECT_EQ(l.kept, (rects::Rect{w * k.l, h * k.t, w * (1 - k.l - k.r), h * (1 - k.t - k.b)}));
    }
}

TEST(PlanFrame, AVideoIsCroppedAroundItsFocusAndNeverZoomed) {
    FakeMedia media;
    media.add("v", "/m/v.mp4", Pair{1000, 1000});
    test::Project p;
    // A square video in a wide frame: the full width is kept, the crop centred on the focus box's centre.
    p.items = {cut(0, 4, visual("v", "video", R"({"vision": {"focus": {"x": 0.1, "y": 0.7, "w": 0.2, "h": 0.2}}})"))};
    // A zoom of 2 would double the width to 3840; the 1920 expected below shows that a video
    // leaves it out.
    p.items.edit(0).edit_shot().motion = json::parse(R"({"zoomFrom": 2, "zoomTo": 2})").value();
    p.duration = 4;
    // Crop height round(1000 / (16/9)) = 563, y0 = round(clamp(800 - 281.5, 0, 437)) = 437.
    const rects::Rect r = only_layer(plan_frame(p.doc(), media, 0, FRAME_W, FRAME_H, 30)).picture;
    EXPECT_NEAR(r.x, 0, 1e-9);
    // The two axes scale separately: 563 rows fill 1080 pixels, a factor of about 1.9183, while
    // 1000 columns fill 1920, a factor of 1.92. The rounded crop height makes them differ.
    EXPECT_NEAR(r.y, -437 * 1080.0 / 563, 1e-9);
    EXPECT_NEAR(r.w, 1920, 1e-9);
    EXPECT_NEAR(r.h, 1000 * 1080.0 / 563, 1e-9);
}

TEST(PlanFrame, OverlaysByLaneWithinTheirFrames) {
    FakeMedia media;
    for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) media.add(id, std::string("/m/") + id);
    test::Project p;
    p.duration = 10;
    // Listed out of lane order on purpose. Lanes are sorted from low to high, and overlays on one
    // lane keep their list order even when the later one starts earlier, as "lane1-second" does.
    // Only a true boolean switches an overlay off, so the text "true" leaves it on. "tiny" lasts 5
    // ms within frame 30 and gets no frame at all.
    p.overlays = {
        overlay("lane2", 2, 1, 2, visual("a", "image")),
        overlay("lane0", 0, 1, 2, visual("b", "image")),
        overlay("lane1-first", 1, 1, 2, visual("c", "image")),
        overlay("lane1-second", 1, 0, 5, visual("d", "image")),
        overlay("off", 0, 0, 5, visual("e", "image"), R"({"off": true})"),
        overlay("off-false", 3, 0, 5, visual("f", "image"), R"({"off": false})"),
        overlay("off-text", 3, 0, 5, visual("g", "image"), R"({"off": "true"})"),
        overlay("tiny", 0, 1.01, 1.015, visual("h", "image")),
        overlay("hidden-lyric", 0, 0, 5, visual("i", "image"), R"({"lyricText": {"hidden": true}})"),
        overlay("lyric", 4, 0, 5, visual("j", "image"), R"({"lyricText": {"hidden": false}})"),
    };
    auto ids_at = [&](std::int64_t frame) {
        std::vector<std::string> ids;
        // Binding the loop to the layers member keeps the whole temporary plan alive until the
        // loop ends. With no cuts in the project each layer belongs to an overlay; for another
        // owner std::get would throw.
        for (const Layer& l : plan_frame(p.doc(), media, frame, FRAME_W, FRAME_H, 30).layers)
            ids.push_back(std::get<WhoOverlay>(l.who).id);
        return ids;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids_at(30), (Ids{"lane0", "lane1-first", "lane1-second", "lane2", "off-false", "off-text", "lyric"}));
    EXPECT_EQ(ids_at(59), ids_at(30));
    EXPECT_EQ(ids_at(60), (Ids{"lane1-second", "off-false", "off-text", "lyric"}));
    // Frames 29 and 60 lie on either side of the overlays from 1 to 2 s, which hold frames 30 to
    // 59. What is left at both are the overlays running from 0 to 5 s.
    EXPECT_EQ(ids_at(29), ids_at(60));
}

TEST(PlanFrame, AMediaOverlayIsFittedToTheFrameThenPlaced) {
    FakeMedia media;
    media.add("sq", "/m/sq.png", Pair{1000, 1000});
    media.add("nosize", "/m/n.png");
    media.add("st", "/m/st.webp", Pair{200, 100});
    test::Project p;
    p.duration = 10;
    p.overlays = {
        overlay("sq", 0, 0, 5, visual("sq", "image"),
                R"({"transform": {"scale": 0.5, "x": 0.25, "y": 0, "rotation": 90}, "opacity": 0.456,
                    "blend": "screen", "crop": {"l": 0.1, "t": 0, "r": 0.1, "b": 0}})"),
        overlay("nosize", 1, 0, 5, visual("nosize", "image")),
        overlay("st", 2, 1, 5, visual("st", "image", R"({"graphic": {"kind": "animated", "play": "once"}})")),
        overlay("unknown", 3, 0, 5, visual("st", "image", R"({"graphic": {"kind": "hologram"}})")),
    };
    const FramePlan plan = plan_frame(p.doc(), media, 45, FRAME_W, FRAME_H, 30);
    // Four overlays but three layers: the graphic kind "hologram" is not known, so that overlay is
    // left out although its visual has a file.
    ASSERT_EQ(plan.layers.size(), 3u);
    const Layer& sq = plan.layers[0];
    EXPECT_EQ(sq.box_w, 1080);
    EXPECT_EQ(sq.box_h, 1080);
    EXPECT_EQ(sq.picture, (rects::Rect{0, 0, 1080, 1080}));
    // The offset is a share of the frame's width, so 0.25 moves the centre by 480. The box itself
    // stays at 1080 x 1080; scale and rotation are kept as separate fields and not worked into the
    // rectangles.
    EXPECT_EQ(sq.centre, (Pair{960 + 480, 540}));
    EXPECT_EQ(sq.scale, (Pair{0.5, 0.5}));
    EXPECT_EQ(sq.rotation, 90);
    // The opacity is rounded to two places, 0.456 to 0.46.
    EXPECT_EQ(sq.opacity, 0.46);
    EXPECT_EQ(sq.blend, kavro_core::looks::Blend::Screen);
    // The crop is taken in the fitted box before scaling: 0.1 of 1080 off each side leaves 864
    // from x 108.
    EXPECT_NEAR(sq.kept.x, 108, 1e-9);
    EXPECT_NEAR(sq.kept.w, 864, 1e-9);
    EXPECT_FALSE(sq.underlay);
    const Layer& nosize = plan.layers[1];
    // An unknown size stays at zero in the plan, and the box falls back to the whole frame.
    EXPECT_EQ(nosize.size, (Pair{0, 0}));
    EXPECT_EQ(nosize.box_w, 1920);
    EXPECT_EQ(nosize.box_h, 1080);
    // Frame 45 is 1.5 s and the overlay starts at 1 s, so the sticker is 0.5 s into its own time.
    EXPECT_EQ(plan.layers[2].source, (Source{StickerSource{Path{"/m/st.webp"}, 0.5, true, 1}}));
}

TEST(PlanFrame, PlanningIsRepeatableAndAOneKeyChangeChangesOneField) {
    FakeMedia media;
    media.add("p1", "/m/p1.png", Pair{1000, 1000});
    media.add("o", "/m/o.png", Pair{300, 200});
    test::Project p;
    p.items = {cut(0, 4, visual("p1", "image"))};
    p.overlays = {overlay("a", 0, 0, 4, visual("o", "image")), overlay("b", 1, 0, 4, visual("o", "image"))};
    p.duration = 4;
    const FramePlan first = plan_frame(p.doc(), media, 12, FRAME_W, FRAME_H, 30);
    EXPECT_EQ(plan_frame(p.doc(), media, 12, FRAME_W, FRAME_H, 30), first);

    p.overlays.edit(1).extra["opacity"] = 0.5;
    const FramePlan changed = plan_frame(p.doc(), media, 12, FRAME_W, FRAME_H, 30);
    EXPECT_NE(changed, first);
    FramePlan want = first;
    // Index 0 is the cut, 1 is overlay "a" and 2 is "b", the one edited. Comparing whole plans
    // means that a side effect on any other compared field fails the test too.
    want.layers[2].opacity = 0.5;
    EXPECT_EQ(changed, want);

    // Another frame of a still picture differs only in its frame number.
    FramePlan next = plan_frame(p.doc(), media, 13, FRAME_W, FRAME_H, 30);
    next.frame = 12;
    EXPECT_EQ(next, changed);

    // Looks are read once per stored tree: a tree changed in place after it was planned is read again.
    p.items.edit(0).extra["flip"] = kavro_core::json::Object{{"h", true}};
    p.overlays.edit(1).extra["opacity"] = 0.25;
    const FramePlan flipped = plan_frame(p.doc(), media, 12, FRAME_W, FRAME_H, 30);
    // The expected plan is still built from the first one. A look remembered from the earlier
    // plans would show here as a missing flip or as the old opacity 0.5.
    want.layers[0].flip = {true, false};
    want.layers[2].opacity = 0.25;
    EXPECT_EQ(flipped, want);
}

TEST(PlanFrame, EffectClipsByApplyToAndLane) {
    test::Project p;
    auto clip = [](std::string id, std::uint64_t lane, std::string apply_to, bool off = false) {
        kavro_core::effects::EffectClip e;
        e.id = std::move(id);
        e.lane = lane;
        e.start = 1;
        e.end = 2;
        e.apply_to = std::move(apply_to);
        e.off = off;
        return e;
    };
    // "m2" is listed first but sorts last by lane, while "m0" and "m0b" share lane 0 and keep
    // their list order. The target's name is matched by case, so "Main" belongs to neither group,
    // and the clip that is off is dropped.
    p.effects = {clip("m2", 2, "main"), clip("a1", 1, "all"),         clip("m0", 0, "main"),
                 clip("M", 0, "Main"),  clip("off", 0, "main", true), clip("m0b", 0, "main")};
    auto ids = [&](std::int64_t frame, std::string_view apply_to) {
        std::vector<std::string> out;
        for (const auto* e : effects_on_frame(p.effects, frame, apply_to, 30)) out.push_back(e->id);
        return out;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(30, "main"), (Ids{"m0", "m0b", "m2"}));
    EXPECT_EQ(ids(30, "all"), (Ids{"a1"}));
    // The clips run from 1 to 2 s, frames 30 to 59, so 60 is already past the end and 29 is still
    // before the start.
    EXPECT_EQ(ids(60, "main"), Ids{});
    EXPECT_EQ(ids(29, "all"), Ids{});
}

// Runs six broken projects at four frames and four rates, 96 plans in all, to show that extreme or
// meaningless numbers still give a plan. The content of the picture is left open; only the frame
// number, the layer count and the layer size are pinned.
TEST(PlanFrame, AbsurdProjectsPlanWithoutFailing) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<kavro_core::model::Item> items;
        double duration;
    };
    const Case cases[] = {
        {"huge times", {cut(0, 1e300, visual("p", "image")), cut(1e300, inf, visual("p", "image"))}, 1e300},
        {"negative lengths", {cut(5, 1, visual("p", "image")), cut(1, -4, visual("p", "video"))}, 10},
        {"not a number", {cut(nan, nan, visual("p", "image")), cut(nan, 2, visual("p", "video"))}, nan},
        {"a transition longer than its cuts",
         {cut(0, 0.1, visual("p", "image")),
          cut(0.1, 0.2, visual("p", "image"), R"({"transitionIn": {"type": "spin", "duration": 100}})"),
          cut(0.2, 0.3, visual("p", "image"), R"({"transitionIn": {"type": "dissolve", "duration": 1e308}})")},
         0.3},
        {"an unknown visual kind", {cut(0, 4, visual("p", "hologram"))}, 4},
        {"no visual and a gap", {cut(0, 2, std::nullopt), cut(2, 4, visual("p", "image"), R"({"gap": true})")}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMedia media;
        // A zero width and a negative height cannot be scaled from, so the planner has to use the
        // frame's size in their place, as the last check expects.
        media.add("p", "/m/p", Pair{0, -5});
        test::Project p;
        p.items = c.items;
        p.duration = c.duration;
        // The last value is near the top of the 64-bit range, where a time in frames could
        // overflow; -7 lies before the project's start.
        for (std::int64_t frame : {std::int64_t{0}, std::int64_t{3}, std::int64_t{-7}, std::int64_t{1} << 62}) {
            for (double rate : {30.0, 0.0, -1.0, nan}) {
                const FramePlan plan = plan_frame(p.doc(), media, frame, FRAME_W, FRAME_H, rate);
                EXPECT_EQ(plan.frame, frame);
                // One at most, as these projects have no overlays, and a transition does not add
                // the other cut as a second layer.
                EXPECT_LE(plan.layers.size(), 1u);
                for (const Layer& l : plan.layers) EXPECT_EQ(l.size, (Pair{1920, 1080}));  // unusable sizes
            }
        }
    }
}

}  // namespace
}  // namespace kavro_render::plan
