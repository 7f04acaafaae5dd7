// Shape layers through the session alone: the number form and change lists, a change of a live shape as one undo
// step (repeats of one gesture folded), shape pictures made live shapes on their first change, and paths drawn on the
// player made into shape layers where they were drawn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/shapes/keyed.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "support/own_session.h"

namespace shapes_test {
namespace {

namespace json = kavro_core::json;
namespace sh = kavro_editor::editor::shapes;
namespace st = kavro_editor::editor::stickers;
using kavro_editor::editor::Session;
using kavro_test::TempDir;

TEST(ShapeNumbers, WholeValuesAreIntegersAndOthersFloatsOrNull) {
    struct Case {
        double x;
        const char* text;
    };
    // 9007199254740992 is 2 to the power 53. Though whole, it is kept as a float and written with
    // ".0", so being whole is not enough to become an integer; the size counts too.
    const Case cases[] = {{3.0, "3"},    {-2.0, "-2"},      {2.5, "2.5"}, {9007199254740992.0, "9007199254740992.0"},
                          {NAN, "null"}, {INFINITY, "null"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const json::Value v = sh::num(c.x);
        EXPECT_EQ(json::to_text(v), c.text);
        // The expected type is read off the expected text: a "." marks a float and the "n" of
        // "null" marks no number, so only texts such as "3" and "-2" must be integers.
        EXPECT_EQ(v.is_int64(), std::string_view(c.text).find_first_of(".n") == std::string_view::npos);
    }
}

TEST(ShapeChanges, KeepKeyOrderAndTouchOnlyTheTopLevel) {
    const json::Value g = *json::parse(R"({"a":1,"b":{"x":1,"y":2},"c":3,"d":4})");
    struct Case {
        const char* name;
        sh::Changes changes;
        const char* want;
    };
    // A change without a value removes its key, and the last entry moves into the gap: taking b
    // out of a, b, c, d leaves a, d, c. Changes apply one after another, so a key set and then
    // removed ends up gone.
    const Case cases[] = {
        {"set in place", {{"b", json::Value(json::Object{{"x", 5}})}}, R"({"a":1,"b":{"x":5},"c":3,"d":4})"},
        {"append", {{"e", json::Value(5)}}, R"({"a":1,"b":{"x":1,"y":2},"c":3,"d":4,"e":5})"},
        {"remove middle", {{"b", std::nullopt}}, R"({"a":1,"d":4,"c":3})"},
        {"remove absent", {{"z", std::nullopt}}, R"({"a":1,"b":{"x":1,"y":2},"c":3,"d":4})"},
        {"in order", {{"a", json::Value(2)}, {"a", std::nullopt}}, R"({"d":4,"b":{"x":1,"y":2},"c":3})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::to_text(sh::patched(g, c.changes)), c.want);
    }
    // A value that is no object has no keys to change and comes back as it was.
    EXPECT_EQ(sh::patched(json::Value("text"), {{"a", json::Value(1)}}), json::Value("text"));
}

TEST(ShapePictures, BecomeLiveGraphicsWithTheBoundsOfTheirDrawnShape) {
    struct Case {
        const char* picture;
        double width;
        const char* graphic;  // empty: none
        std::array<double, 4> bounds;
    };
    // Sizes follow the picture's width: the rounded radius is 0.2 of it, 100 at 500, and the
    // stroke 0.08 of it, 8 at 100 and 4 at 50. The line's bounds reach half a stroke, 0.04, above
    // and below 0.5. A colour that is no string falls back to white, and an unknown or absent
    // shape gives nothing.
    const Case cases[] = {
        {R"({"kind":"shape","shape":"square"})",
         512,
         R"({"kind":"glyphworks-shape","opacity":1,"paint":{"kind":"solid","color":"#ffffff"},"shape":"rect",)"
         R"("radius":0})",
         {0.1, 0.1, 0.9, 0.9}},
        {R"({"kind":"shape","shape":"line","color":"#ff0000","outline":false})",
         100,
         R"({"kind":"glyphworks-shape","opacity":1,"paint":{"kind":"none"},"stroke":{"color":"#ff0000","width":8},)"
         R"("shape":"path","points":[[0,0.5],[1,0.5]],"closed":false,"radius":0})",
         {0.08, 0.46, 0.92, 0.54}},
        {R"({"kind":"shape","shape":"rounded","color":7})",
         500,
         R"({"kind":"glyphworks-shape","opacity":1,"paint":{"kind":"solid","color":"#ffffff"},"shape":"rect",)"
         R"("radius":100})",
         {0.1, 0.1, 0.9, 0.9}},
        {R"({"kind":"shape","shape":"circle","outline":true,"color":"#00ff00"})",
         50,
         R"({"kind":"glyphworks-shape","opacity":1,"paint":{"kind":"none"},"stroke":{"color":"#00ff00","width":4},)"
         R"("shape":"ellipse","radius":0})",
         {0.1, 0.1, 0.9, 0.9}},
        {R"({"kind":"shape","shape":"blob"})", 512, "", {}},
        {R"({"kind":"shape"})", 512, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const auto live = sh::live_from_picture(json::parse(c.picture)->get_object(), c.width);
        ASSERT_EQ(live.has_value(), *c.graphic != '\0');
        // A picture that gives no live shape is fully checked by now, and there is no graphic or
        // bounds to read from it.
        if (!live) continue;
        EXPECT_EQ(json::to_text(live->graphic), c.graphic);
        EXPECT_EQ((std::array<double, 4>{live->x0, live->y0, live->x1, live->y1}), c.bounds);
    }
    // 333 × 0.2 is no whole number; a unit shape keeps its name and the bounds of its outline.
    const auto rounded = sh::live_from_picture(json::parse(R"({"shape":"rounded"})")->get_object(), 333);
    ASSERT_TRUE(rounded);
    // The radius here is about 66.6 and stays a float, while the whole 100 of the case above is
    // written as an integer.
    EXPECT_TRUE(rounded->graphic.at("radius").is_double());
    const auto heart = sh::live_from_picture(json::parse(R"({"shape":"heart"})")->get_object(), 512);
    ASSERT_TRUE(heart);
    EXPECT_EQ(json::to_text(heart->graphic.at("shape")), R"("heart")");
    // The chained comparisons say that the outline lies inside the picture and is not empty,
    // without fixing its exact numbers.
    EXPECT_TRUE(heart->x0 >= 0 && heart->x0 < heart->x1 && heart->x1 <= 1);
    EXPECT_TRUE(heart->y0 >= 0 && heart->y0 < heart->y1 && heart->y1 <= 1);
}

// The back colour is plain black or white rather than the complement: red gets black, and black
// gets white so that the dots stay visible.
TEST(ShapeTextures, StartAsDotsInTheShapeColourOnItsOpposite) {
    EXPECT_EQ(json::to_text(json::Value(sh::texture_defaults("#ff0000"))),
              R"({"pattern":"dots","color":"#ff0000","back":"#000000","scale":24,"angle":0})");
    EXPECT_EQ(json::to_text(json::Value(sh::texture_defaults("#000000"))),
              R"({"pattern":"dots","color":"#000000","back":"#ffffff","scale":24,"angle":0})");
}

// googletest builds a new fixture for each test, so layers, history and playhead never carry over
// from one test to the next.
class Shapes : public session_support::OwnSession {
  protected:
    void SetUp() override { start(20, dir.path()); }
};

TEST_F(Shapes, AChangeIsOneStepAndRepeatsOfOneGestureFold) {
    const auto id = st::add_live_shape(*s, "square", "#ffffff", st::Outline::No);
    ASSERT_TRUE(id);
    // Adding the layer is a step of its own, so the counts below are taken relative to this one.
    const std::size_t base = steps();
    const json::Value gradient =
        *json::parse(R"({"kind":"linear","angle":90,"stops":[{"at":0,"color":"#ff0000"},{"at":1,"color":"#0000ff"}]})");
    EXPECT_TRUE(sh::change_shape(*s, *id, {{"paint", gradient}}));
    EXPECT_EQ(steps(), base + 1);
    EXPECT_EQ(last_label(), "Changed Square");
    EXPECT_FALSE(sh::change_shape(*s, *id, {{"paint", gradient}})) << "the same value makes no step";

    // A slider drag: many changes with one merge key make one step, named after the new shape.
    for (int r = 10; r <= 80; r += 10) EXPECT_TRUE(sh::change_shape(*s, *id, {{"radius", sh::num(r)}}, "radius"));
    // The eight radius changes, 10 to 80, count as one step. They don't fold into the paint change
    // before them, which was made without their merge key.
    EXPECT_EQ(steps(), base + 2);
    EXPECT_EQ(last_label(), "Changed Rounded square");
    const auto g = sh::shape_graphic(*s, *id);
    ASSERT_TRUE(g);
    EXPECT_EQ(json::to_text(g->at("radius")), "80");
    EXPECT_EQ(g->at("paint"), gradient);

    // An id that no layer has is refused and adds nothing to the history, so the undo that follows
    // still meets the radius drag.
    EXPECT_FALSE(sh::change_shape(*s, "no-such-layer", {{"radius", sh::num(1)}}));
    s->undo();
    // A single undo goes back past all eight changes to the radius the square began with, held as
    // a float and therefore written "0.0".
    EXPECT_EQ(json::to_text(sh::shape_graphic(*s, *id)->at("radius")), "0.0");
}

TEST_F(Shapes, KeyedColoursShowAndAreWrittenAtThePlayhead) {
    // The playhead is set before the layer is added, so that the layer, and later its keyframe,
    // lie under it.
    s->playhead = 1;
    const auto id = st::add_live_shape(*s, "square", "#ffffff", st::Outline::No);
    ASSERT_TRUE(id);
    const kavro_editor::editor::details::Layer layer{*id};
    // Reads the keys afresh on each call from the last overlay, which is the square as long as the
    // test adds no other layer.
    const auto fill_keys = [&] { return kavro_core::key_values::keys_of(s->doc.overlays.back().extra, "shape.fill"); };
    EXPECT_EQ(sh::keyed_colour(*s, *id, sh::FILL_COLOUR, "#123456"), (sh::KeyedColour{false, "#123456"}))
        << "no keyframes: the colour given";
    EXPECT_EQ(sh::keyed_colour(*s, "no-such-layer", sh::FILL_COLOUR, "#123456"), (sh::KeyedColour{false, "#123456"}));

    // Toggling puts a keyframe at the playhead that takes the fill as it is, white. From then on
    // the fallback colour passed to keyed_colour is ignored.
    ASSERT_TRUE(s->toggle_prop_key(layer, "shape.fill"));
    const std::size_t base = steps();
    EXPECT_EQ(sh::keyed_colour(*s, *id, sh::FILL_COLOUR, "#123456"), (sh::KeyedColour{true, "#ffffff"}))
        << "keyed: the colour at the playhead";
    // A colour must be "#" and exactly six hex digits. "orange!" has the right length of seven
    // characters, so checking the length alone would let it through.
    for (const char* bad : {"#ff88", "ff8800", "#ff8800x", "#gg8800", "orange!"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sh::write_colour(*s, *id, sh::FILL_COLOUR, bad, "Shape colour", "shape-fill"));
    }
    EXPECT_EQ(steps(), base);
    // Either case writes the same packed number; a drag of the colour folds into one step.
    EXPECT_TRUE(sh::write_colour(*s, *id, sh::FILL_COLOUR, "#FF0000", "Shape colour", "shape-fill"));
    EXPECT_TRUE(sh::write_colour(*s, *id, sh::FILL_COLOUR, "#FF8800", "Shape colour", "shape-fill"));
    EXPECT_EQ(steps(), base + 1);
    EXPECT_EQ(last_label(), "Shape colour");
    // The second colour replaced the value of the keyframe at the playhead instead of adding
    // another beside it.
    ASSERT_EQ(fill_keys().size(), 1U);
    // The packed number is red × 65536 + green × 256 + blue: for #FF8800 that is 16711680 + 34816
    // + 0 = 16746496. Reading it back gives lower-case digits, whatever was typed.
    EXPECT_EQ(fill_keys()[0].value, 16746496);
    EXPECT_EQ(sh::keyed_colour(*s, *id, sh::FILL_COLOUR, "#123456"), (sh::KeyedColour{true, "#ff8800"}));

    // Off the layer nothing is written and the session says why.
    s->playhead = s->doc.overlays.back().end + 5;
    // The merge key differs from the one used before, so a write that wrongly went through would
    // show as a new step and not hide in the earlier one.
    EXPECT_FALSE(sh::write_colour(*s, *id, sh::FILL_COLOUR, "#0000ff", "Shape colour", "other"));
    EXPECT_EQ(last_message(), kavro_editor::editor::keyframes::OFF_RECORD);
    EXPECT_EQ(steps(), base + 1);
    EXPECT_EQ(fill_keys()[0].value, 16746496);
}

TEST_F(Shapes, DrawnPathsBecomeLayersWhereTheyWereDrawn) {
    // An open path needs at least two points and a closed one three; with fewer, no layer and no
    // step are made.
    EXPECT_FALSE(sh::add_drawn_shape(*s, {{0.5, 0.5}}, false, "#fff", false)) << "one point";
    EXPECT_FALSE(sh::add_drawn_shape(*s, {{0.1, 0.1}, {0.2, 0.2}}, true, "#fff", false)) << "a closed pair";
    EXPECT_EQ(steps(), 0U);

    // Three points closed and filled: no stroke, no margin, the corners at 0 and 1 as integers.
    const auto tri = sh::add_drawn_shape(*s, {{0.25, 0.25}, {0.75, 0.25}, {0.5, 0.75}}, true, "#ff0000", false);
    ASSERT_TRUE(tri);
    EXPECT_EQ(last_label(), "Added Drawn shape on Overlay 1");
    // This reference points into the overlay list and is used up before the next shape is added,
    // since growing the list may move its elements.
    const auto& layer = s->doc.overlays.back();
    // Points are stored relative to their own bounding box: x and y both run from 0.25 to 0.75
    // here, so (0.5, 0.75) becomes (0.5, 1).
    EXPECT_EQ(json::to_text(*kavro_core::model::graphic(layer.visual)),
              R"({"kind":"glyphworks-shape","shape":"path","points":[[0,0],[1,0],[0.5,1]],"closed":true,)"
              R"("opacity":1,"radius":0,"paint":{"kind":"solid","color":"#ff0000"}})");
    // 960 × 540 frame pixels of a 1920 × 1080 frame, centred: shown at one frame pixel per pixel.
    const auto& t = layer.extra->at("transform").get_object();
    // Scale is measured against the size at which the box just fits the frame. The box is as wide
    // for its height as the frame, so it fits at min(1920, 1920), and 960 / 1920 gives 0.5.
    EXPECT_NEAR(t.at("scale").to_number<double>(), 960.0 / std::min(1920.0, 1080.0 * 960 / 540), 1e-12);
    EXPECT_NEAR(t.at("x").to_number<double>(), 0, 1e-12);
    EXPECT_NEAR(t.at("y").to_number<double>(), 0, 1e-12);

    // Five points open: stroked 16 wide with a margin of 32; coinciding points sit in the middle of a 64 box.
    const auto open =
        sh::add_drawn_shape(*s, {{0.1, 0.2}, {0.3, 0.1}, {0.5, 0.3}, {0.7, 0.1}, {0.9, 0.2}}, false, "#00ff00", false);
    ASSERT_TRUE(open);
    EXPECT_EQ(last_label(), "Added Line on Overlay 2");
    // The minimum counts points, not distinct places, so two equal points are accepted as a path.
    const auto same = sh::add_drawn_shape(*s, {{0.5, 0.5}, {0.5, 0.5}}, false, "#00ff00", false);
    ASSERT_TRUE(same);
    const auto& v = s->doc.overlays.back().visual;
    // The box around equal points has no extent to divide by, hence the fixed 0.5. Its width is
    // the margin alone, 32 + 0 + 32.
    EXPECT_EQ(json::to_text(kavro_core::model::graphic(v)->at("points")), "[[0.5,0.5],[0.5,0.5]]");
    EXPECT_EQ(json::to_text(v.extra->at("width")), "64.0");
}

TEST_F(Shapes, AShapePictureBecomesALiveShapeOnItsFirstChange) {
    auto picture = kavro_core::overlays::read_overlay_text(
        R"({"id":"o1","lane":0,"start":0,"end":5,"visual":{"id":"pic","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"","localPath":"","width":512,"height":512,"graphic":{"kind":"shape","shape":"square"}},)"
        R"("videoOffset":0})");
    ASSERT_TRUE(picture);
    // The picture goes straight into the document and not through an edit, so the history stays
    // empty and the first change below is step 1.
    s->doc.overlays.push_back(*picture);
    // A 16:9 project: the live square stands where the drawn square stood, 0.8 of the picture's width.
    const auto live = sh::as_live(*picture, s->doc.frame());
    ASSERT_TRUE(live);
    EXPECT_EQ(s->doc.overlays[0], *picture) << "looking changes nothing";
    // The bounds of the drawn square run from 0.1 to 0.9, so the live one measures 0.8 × 512 =
    // 409.6 each way.
    EXPECT_EQ(json::to_text(live->first.visual.extra->at("width")), "409.6");
    EXPECT_EQ(json::to_text(live->first.visual.extra->at("height")), "409.6");
    // In a 16:9 frame a square is limited by the height, so the scale is 409.6 / 1080, about
    // 0.379, and the centre stays where it was.
    EXPECT_EQ(json::to_text(live->first.extra->at("transform")),
              json::to_text(json::Object{{"scale", 0.8 * 512 / 1080}, {"x", 0.0}, {"y", 0.0}, {"rotation", 0}}));

    EXPECT_TRUE(sh::change_shape(*s, "o1", {})) << "even no change converts the picture";
    EXPECT_EQ(steps(), 1U);
    EXPECT_EQ(last_label(), "Changed Square");
    EXPECT_EQ(kavro_core::model::graphic_kind(s->doc.overlays[0].visual),
              std::optional<std::string_view>("glyphworks-shape"));
    // Conversion replaces the visual but keeps the layer's id and times, so whatever refers to the
    // layer by id still finds it.
    EXPECT_EQ(s->doc.overlays[0].id, "o1");
    EXPECT_DOUBLE_EQ(s->doc.overlays[0].end, 5);
    EXPECT_FALSE(sh::change_shape(*s, "o1", {})) << "a live shape left as it was makes no step";
    EXPECT_TRUE(sh::change_shape(*s, "o1", {{"radius", sh::num(40)}}));
    EXPECT_EQ(last_label(), "Changed Rounded square");
    // Two steps are taken back, the radius and then the conversion, which must leave the picture
    // exactly as it was put in.
    s->undo();
    s->undo();
    EXPECT_EQ(s->doc.overlays[0], *picture);

    // A picture naming no shape cannot be changed.
    auto blob = *picture;
    // The copy needs an id of its own, because change_shape finds its layer by id and would
    // otherwise meet the square again.
    blob.id = "o2";
    json::set(blob.visual.extra, "graphic", *json::parse(R"({"kind":"shape","shape":"blob"})"));
    s->doc.overlays.push_back(blob);
    EXPECT_FALSE(sh::change_shape(*s, "o2", {{"radius", sh::num(1)}}));
    // The two undone steps no longer count, and the refused change added none.
    EXPECT_EQ(steps(), 0U);
}

}  // namespace
}  // namespace shapes_test
