// The camera layer's edits: the keys each control writes, the bubble's places in the frame, and one undo step per
// gesture.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_editor/editor/camera_look.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace camera_look_test {
namespace {

namespace cl = kavro_editor::editor::camera_look;
namespace json = kavro_core::json;
using kavro_editor::editor::details::Cut;
using kavro_editor::editor::details::Layer;
using kavro_test::TempDir;

// A project with one camera layer "cam" whose kept keys are `keys` (a JSON object's members, may be empty), in a
// frame of `frame`.
struct CameraProject {
    TempDir dir;
    std::unique_ptr<kavro_editor::editor::Session> session;

    // `keys` goes in as raw text after the overlay's own members, with a comma only when there is
    // something to add. The doubled braces are how fmt writes a single one. The layer's 1280 × 720
    // picture has the ratio of the default 16:9 frame, so at scale 1 it fills that frame, which
    // the numbers in the place tests rest on.
    explicit CameraProject(std::string_view keys, std::string_view frame = "16:9") {
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":30,"frame":"{}"}},
            "items":[{{"index":0,"start":0,"end":5,"videoOffset":0,"phraseIndex":0,"keyword":"",
                "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"visual":{{"id":"rec","kind":"video",
                "source":"local","localPath":"media/rec.mp4","pexelsId":0,"sourceUrl":"","thumbnailUrl":""}}}}],
            "overlays":[{{"id":"cam","lane":0,"start":0,"end":5,"videoOffset":0,
                "visual":{{"id":"c","kind":"video","source":"local","localPath":"media/cam.mp4","pexelsId":0,
                "sourceUrl":"","thumbnailUrl":"","width":1280,"height":720,"recording":"r1"}}{}{}}}],
            "music":[],"duration":5}})",
            frame, keys.empty() ? "" : ",", keys);
        session = session_support::session_of(text, dir.path());
    }
    [[nodiscard]] const json::Object& values() const {
        EXPECT_EQ(session->doc.overlays.size(), 1u);
        return session->doc.overlays[0].extra.get();
    }
    // Gives the value as JSON text, so a comparison also covers the order of the members and the
    // way numbers are written. A missing key reads as "absent".
    [[nodiscard]] std::string key(std::string_view k) const {
        const auto* v = values().if_contains(k);
        return v == nullptr ? std::string("absent") : json::to_text(*v);
    }
    [[nodiscard]] std::size_t steps() const { return session->editing.history.undo_steps().size(); }
    // Needs at least one undo step, as back() of an empty list is undefined.
    [[nodiscard]] std::string last_label() const { return session->editing.history.undo_steps().back().label; }
    [[nodiscard]] cl::CameraState state() const {
        const auto s = cl::camera_state(*session, Layer{"cam"});
        EXPECT_TRUE(s) << "the layer is gone: " << session->doc.overlays.size();
        // A lost layer fails the test but lets it go on with a default state, so an empty optional
        // is not read.
        return s.value_or(cl::CameraState{});
    }
};

const Layer CAM{"cam"};

TEST(CameraEdits, TheShapeChipsRewriteTheMaskWhole) {
    struct Case {
        cl::Shape shape;
        const char* mask;
    };
    const Case cases[] = {
        {cl::Shape::Circle, R"({"shape":"circle","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":0})"},
        {cl::Shape::Rounded, R"({"shape":"rect","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":0,"radius":35})"},
        {cl::Shape::Square, R"({"shape":"rect","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":0,"radius":0})"},
    };
    // The mask starts with a feather of 40 and no box. The texts above have feather 0 and the full
    // box, so nothing but the shape may carry over from the old mask.
    CameraProject p(R"("camera":{"shrink":true},"mask":{"shape":"circle","feather":40})");
    EXPECT_EQ(p.state().shape, cl::Shape::Circle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // The call stands first in the condition, so the edit is tried for each shape. For the
        // circle either result passes, and the mask's text below decides.
        ASSERT_TRUE(cl::set_shape(*p.session, CAM, c.shape) || c.shape == cl::Shape::Circle);
        EXPECT_EQ(p.key("mask"), c.mask);
        EXPECT_EQ(p.state().shape, c.shape);
        EXPECT_EQ(p.last_label(), "Camera shape");
    }
    CameraProject none("");
    EXPECT_EQ(none.state().shape, cl::Shape::Square);  // no mask reads as square
}

TEST(CameraEdits, SizeIsOneStepPerDragAndKeepsTheCentre) {
    CameraProject p(R"("camera":{"shrink":true},"transform":{"scale":0.3,"x":0.2,"y":0.1,"rotation":0})");
    const auto before = p.steps();
    // Sizes are in percent: 37 is stored as scale 0.37. The three calls fold into one undo step,
    // and x and y stay as they are because they place the centre, not a corner.
    for (const double v : {80.0, 60.0, 37.0}) EXPECT_TRUE(cl::set_size(*p.session, CAM, v));
    EXPECT_EQ(p.steps(), before + 1);
    EXPECT_EQ(p.last_label(), "Camera size");
    EXPECT_EQ(p.key("transform"), R"({"scale":0.37,"x":0.2,"y":0.1,"rotation":0})");
    // A layer without a transform gets a fresh one.
    CameraProject bare(R"("camera":{"shrink":true})");
    EXPECT_EQ(bare.state().scale, 1);
    EXPECT_FALSE(bare.state().place);
    ASSERT_TRUE(cl::set_size(*bare.session, CAM, 40));
    EXPECT_EQ(bare.key("transform"), R"({"scale":0.4,"x":0,"y":0,"rotation":0})");
}

TEST(CameraEdits, APlaceDotPutsTheBubbleAtItsMargin) {
    CameraProject p(R"("camera":{"shrink":true},"transform":{"scale":0.3,"x":0,"y":0,"rotation":0})");
    // The frame counts as 16000 × 9000 and the default margin of 4 as 4 % of the height, 360. At
    // scale 0.3 the bubble is 4800 × 2700, so its centre is at x = 16000 - 360 - 2400 = 13240, and
    // 13240 / 16000 - 0.5 = 0.3275. Down, 9000 - 360 - 1350 = 7290, and 7290 / 9000 - 0.5 = 0.31.
    ASSERT_TRUE(cl::set_place(*p.session, CAM, 8));  // bottom right
    EXPECT_EQ(p.last_label(), "Camera place");
    const auto t = json::parse(p.key("transform")).value().get_object();
    EXPECT_DOUBLE_EQ(json::num_of(t, "x").value(), 0.3275);
    EXPECT_DOUBLE_EQ(json::num_of(t, "y").value(), 0.31);
    EXPECT_EQ(p.state().place, 8u);
    // Each dot folds its own repeats; another dot is a step of its own.
    const auto steps = p.steps();
    // The bubble is there already, so nothing changes and no step is added; the dot after it makes
    // the one step counted below.
    EXPECT_FALSE(cl::set_place(*p.session, CAM, 8));
    EXPECT_TRUE(cl::set_place(*p.session, CAM, 0));
    EXPECT_EQ(p.steps(), steps + 1);
    EXPECT_EQ(p.state().place, 0u);

    // A crop moves the layer so that the part shown sits at the place.
    CameraProject cropped(R"("camera":{"shrink":true},"transform":{"scale":0.5,"x":0,"y":0,"rotation":0},)"
                          R"("crop":{"l":0.2,"t":0,"r":0,"b":0})");
    // With 0.2 cut from the left, the middle of what remains lies 0.1 of the width to the right of
    // the layer's centre. The layer therefore goes 0.5 × 0.1 = 0.05 further left: 0.2225 - 0.5 -
    // 0.05 = -0.3275.
    const auto at = cl::place_position(*cropped.session, CAM, 0, 4);
    ASSERT_TRUE(at);
    // Bubble 0.5 × 16000 × 0.8 = 6400 wide; gap 360; centre x = (3200 + 360) / 16000; moved by 0.5 × 16000 × 0.1.
    EXPECT_NEAR(at->first, (3200.0 + 360) / 16000 - 0.5 - 0.5 * 16000 * 0.2 / 2 / 16000, 1e-12);
}

TEST(CameraEdits, TheMarginMovesTheBubbleToItsNearestPlace) {
    CameraProject placed(R"("camera":{"shrink":true})");
    EXPECT_EQ(placed.state().margin, 4);
    EXPECT_TRUE(placed.state().shrink);
    ASSERT_TRUE(cl::set_margin(*placed.session, CAM, 10));
    EXPECT_EQ(placed.last_label(), "Camera margin");
    EXPECT_EQ(placed.key("camera"), R"({"shrink":true,"margin":10})");
    EXPECT_EQ(placed.state().place, 6u);  // without a transform: bottom left
    // Asked for after the margin is set, at scale 1: x is (8000 + 900) / 16000 - 0.5 = 0.05625.
    // The stored value is compared to within 1e-4, which leaves room for rounding in the
    // transform.
    const auto bottom_left = cl::place_position(*placed.session, CAM, 6, 10);
    const auto t = json::parse(placed.key("transform")).value().get_object();
    EXPECT_NEAR(json::num_of(t, "x").value(), bottom_left->first, 1e-4);
    EXPECT_EQ(json::num_of(t, "scale"), 1);

    // Without a "camera" object the bubble does not shrink, and the margin keeps it so.
    CameraProject plain(R"("transform":{"scale":0.3,"x":0.3275,"y":0.31,"rotation":0})");
    EXPECT_FALSE(plain.state().shrink);
    // 10.4 is stored as the whole number 10. The starting x and y are the bottom right place for a
    // margin of 4 at scale 0.3, worked out in an earlier test, so the bubble moves inward but
    // keeps its corner.
    ASSERT_TRUE(cl::set_margin(*plain.session, CAM, 10.4));
    EXPECT_EQ(plain.key("camera"), R"({"shrink":false,"margin":10})");
    EXPECT_EQ(plain.state().place, 8u);  // stayed bottom right
}

TEST(CameraEdits, SwitchesMirrorShrinkBorderAndShadow) {
    CameraProject p(R"("camera":{"shrink":true,"margin":6,"extra":1},"flip":{"h":false,"v":true})");
    ASSERT_TRUE(cl::toggle_mirror(*p.session, CAM));
    EXPECT_EQ(p.key("flip"), R"({"h":true,"v":false})");  // the vertical flip is cleared
    EXPECT_EQ(p.last_label(), "Camera mirror");
    // The object is written anew from shrink and margin: the margin of 6 stays, the member "extra"
    // does not.
    ASSERT_TRUE(cl::toggle_shrink(*p.session, CAM));
    EXPECT_EQ(p.key("camera"), R"({"shrink":false,"margin":6})");
    EXPECT_EQ(p.last_label(), "Camera while zoomed");

    // The border: a square mask first, then the white stroke; its colour and width only while it is on.
    EXPECT_FALSE(cl::set_border_width(*p.session, CAM, 20));
    ASSERT_TRUE(cl::set_border(*p.session, CAM, true));
    EXPECT_EQ(p.key("mask"), R"({"shape":"rect","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":0,"radius":0})");
    EXPECT_EQ(p.key("maskStroke"), R"({"color":"#FFFFFF","alpha":100,"size":12})");
    EXPECT_TRUE(p.state().border);
    EXPECT_EQ(p.state().border_hex, "#FFFFFF");
    // 7.5 is rounded up to 8. The colour is stored as it was given, while the state shows it in
    // capitals.
    ASSERT_TRUE(cl::set_border_width(*p.session, CAM, 7.5));
    ASSERT_TRUE(cl::set_border_colour(*p.session, CAM, "#ff0000"));
    EXPECT_EQ(p.key("maskStroke"), R"({"color":"#ff0000","alpha":100,"size":8})");
    EXPECT_EQ(p.state().border_hex, "#FF0000");
    ASSERT_TRUE(cl::set_border(*p.session, CAM, false));
    EXPECT_EQ(p.key("maskStroke"), "absent");
    // Turning the border off deleted its key, so it starts again from white and 12, not from the
    // red and 8 set before.
    ASSERT_TRUE(cl::set_border(*p.session, CAM, true));
    EXPECT_EQ(p.key("maskStroke"), R"({"color":"#FFFFFF","alpha":100,"size":12})");

    ASSERT_TRUE(cl::set_shadow(*p.session, CAM, true));
    EXPECT_EQ(p.last_label(), "Camera shadow");
    EXPECT_TRUE(p.state().shadow);
    const auto shadow = json::parse(p.key("maskShadow")).value().get_object();
    EXPECT_EQ(json::num_of(shadow, "alpha"), 55);
    EXPECT_EQ(json::num_of(shadow, "distance"), 25);
    ASSERT_TRUE(cl::set_shadow(*p.session, CAM, false));
    EXPECT_FALSE(p.state().shadow);

    // A circle mask stays when the border comes on.
    CameraProject circle(R"("mask":{"shape":"circle","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":0})");
    ASSERT_TRUE(cl::set_border(*circle.session, CAM, true));
    EXPECT_EQ(circle.state().shape, cl::Shape::Circle);
}

TEST(CameraEdits, ReadTheFrameAndRefuseWhatIsNoCameraLayer) {
    CameraProject tall(R"("camera":{"shrink":true})", "9:16");
    EXPECT_NEAR(tall.state().frame_ratio, 9.0 / 16, 1e-9);
    EXPECT_FALSE(cl::camera_state(*tall.session, Layer{"gone"}));
    // Cut{0} names a cut that exists on the main track, but it is not a layer. Further down, place
    // 9 is refused because the dots run from 0 to 8.
    EXPECT_FALSE(cl::camera_state(*tall.session, Cut{0}));
    EXPECT_FALSE(cl::set_place(*tall.session, Layer{"gone"}, 0));
    EXPECT_FALSE(cl::place_position(*tall.session, CAM, 9, 4));
    // Both masks are of the shape "rect"; the radius alone tells rounded from square.
    CameraProject rounded(R"("mask":{"shape":"rect","radius":35})");
    EXPECT_EQ(rounded.state().shape, cl::Shape::Rounded);
    CameraProject square(R"("mask":{"shape":"rect","radius":0})");
    EXPECT_EQ(square.state().shape, cl::Shape::Square);
}

}  // namespace
}  // namespace camera_look_test
