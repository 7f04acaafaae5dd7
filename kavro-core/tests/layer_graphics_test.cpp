// The graphics of shape and sticker layers read into typed views: the members that read, the forms that read as
// absent, and the stored objects the edits merge into.
#include "kavro_core/shape_graphic.h"
#include "kavro_core/sticker_graphic.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using namespace kavro_core;
namespace shape_g = kavro_core::shape_graphic;

namespace {

using GraphicText = std::optional<std::string_view>;

// Builds an image visual whose extra keys are the given text; the graphic under test sits among
// them.
model::Visual sticker_visual_with(std::string_view extra) {
    model::Visual v{"v1", "image", {}};
    v.extra = json::Kept(kavro_test::object(extra));
    return v;
}

}  // namespace

TEST(LiveShapeGraphic, MembersReadInTheirFormOnly) {
    struct Case {
        const char* stored;
        GraphicText label, shape;
        bool closed;
        std::optional<double> radius, fill_opacity;
    };
    // A member of the wrong type reads as if it were missing and does not affect the others. The
    // text "4" is not converted to a number, and "yes" does not count as true.
    const Case cases[] = {
        {"{}", {}, {}, false, {}, {}},
        {R"({"label":"Box","shape":"rect","closed":true,"radius":12,"fillOpacity":0.5})", "Box", "rect", true, 12, 0.5},
        {R"({"label":3,"shape":null,"closed":"yes","radius":"4","fillOpacity":[]})", {}, {}, false, {}, {}},
        {R"({"shape":"path","closed":false})", {}, "path", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const json::Object g = kavro_test::object(c.stored);
        const shape_g::LiveShape s = shape_g::live_shape_of(g);
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.shape, c.shape);
        EXPECT_EQ(s.closed, c.closed);
        EXPECT_EQ(s.radius, c.radius);
        EXPECT_EQ(s.fill_opacity, c.fill_opacity);
        // None of the cases above has these members, so their views must be empty.
        EXPECT_FALSE(s.paint || s.stroke || s.shadow);
    }
}

TEST(LiveShapeGraphic, PaintStopsStrokeAndShadow) {
    struct Case {
        const char* paint;
        // A kind that is missing or is no string reads as "none", so a paint object always has a
        // kind to compare.
        std::string_view kind;
        GraphicText color;
        std::optional<double> angle;
        bool first, last;
        GraphicText first_color, last_color;
    };
    // A stop is present when its element is an object, whether or not it has a colour. With
    // [5,{"color":"#222222"}] the first stop is absent and the last one reads; with {"at":1} at
    // the end the last stop is present but has no colour.
    const Case cases[] = {
        {R"({})", "none", {}, {}, false, false, {}, {}},
        {R"({"kind":"solid","color":"#ff0000"})", "solid", "#ff0000", {}, false, false, {}, {}},
        {R"({"kind":7,"color":1})", "none", {}, {}, false, false, {}, {}},
        {R"({"kind":"linear","angle":30,"stops":[{"color":"#111111"},{"at":1}]})",
         "linear",
         {},
         30,
         true,
         true,
         "#111111",
         {}},
        {R"({"kind":"radial","stops":[5,{"color":"#222222"}]})", "radial", {}, {}, false, true, {}, "#222222"},
        {R"({"kind":"radial","stops":[]})", "radial", {}, {}, false, false, {}, {}},
        {R"({"kind":"linear","stops":{"color":"#333333"}})", "linear", {}, {}, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paint);
        const json::Object g = kavro_test::object(std::string(R"({"paint":)") + c.paint + "}");
        const auto paint = shape_g::live_shape_of(g).paint;
        ASSERT_TRUE(paint);
        EXPECT_EQ(paint->kind, c.kind);
        EXPECT_EQ(paint->color, c.color);
        EXPECT_EQ(paint->angle, c.angle);
        // Presence is asserted before the stops are dereferenced below.
        ASSERT_EQ(paint->first_stop.has_value(), c.first);
        ASSERT_EQ(paint->last_stop.has_value(), c.last);
        if (c.first) {
            EXPECT_EQ(paint->first_stop->color, c.first_color);
        }
        if (c.last) {
            EXPECT_EQ(paint->last_stop->color, c.last_color);
        }
    }

    // Each object here mixes readable and mistyped members: the width "8" and the distance "far"
    // read as absent while their neighbours keep their values. The paint is a number, so there is
    // no paint view at all.
    const json::Object g =
        kavro_test::object(R"({"paint":5,"stroke":{"color":"#00ff00","width":"8","end":"arrow","join":"round"},)"
                           R"("shadow":{"color":"#000000","opacity":0.25,"angle":90,"distance":"far","blur":4}})");
    const shape_g::LiveShape s = shape_g::live_shape_of(g);
    EXPECT_FALSE(s.paint);
    ASSERT_TRUE(s.stroke);
    // The view points at the object inside g and holds no copy of it, so g has to outlive s. Edits
    // merge into this stored object, so the address itself is compared.
    EXPECT_EQ(s.stroke->stored, &g.at("stroke").get_object());
    EXPECT_EQ(s.stroke->color, GraphicText("#00ff00"));
    EXPECT_EQ(s.stroke->width, std::nullopt);
    EXPECT_EQ(s.stroke->start, GraphicText());
    EXPECT_EQ(s.stroke->end, GraphicText("arrow"));
    ASSERT_TRUE(s.shadow);
    EXPECT_EQ(s.shadow->stored, &g.at("shadow").get_object());
    EXPECT_EQ(s.shadow->opacity, 0.25);
    EXPECT_EQ(s.shadow->angle, 90);
    EXPECT_EQ(s.shadow->distance, std::nullopt);
    EXPECT_EQ(s.shadow->blur, 4);
    // Just the presence of the stroke is looked at, within the statement that keeps the parsed
    // object alive.
    EXPECT_FALSE(shape_g::live_shape_of(kavro_test::object(R"({"stroke":[],"shadow":null})")).stroke);
}

TEST(ShapePictureGraphic, ShapeColourAndOutline) {
    struct Case {
        const char* stored;
        GraphicText shape, color;
        bool outline;
    };
    // The outline is on for the boolean true alone; the text "true" leaves it off.
    const Case cases[] = {
        {"{}", {}, {}, false},
        {R"({"shape":"heart","color":"#ff00ff","outline":true})", "heart", "#ff00ff", true},
        {R"({"shape":1,"color":null,"outline":"true"})", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const json::Object g = kavro_test::object(c.stored);
        const auto p = shape_g::shape_picture_of(g);
        EXPECT_EQ(p.shape, c.shape);
        EXPECT_EQ(p.color, c.color);
        EXPECT_EQ(p.outline, c.outline);
    }
}

TEST(ShapeLayerTransform, StoredObjectAndItsPlaceUnclamped) {
    const json::Kept extra(kavro_test::object(R"({"transform":{"scale":9,"x":-3,"rotation":10}})"));
    const json::Object* t = shape_g::stored_transform(extra);
    ASSERT_NE(t, nullptr);
    // The scale of 9 and the x of -3 come back as stored. Code that needs them within a range has
    // to limit them itself.
    const auto placed = shape_g::placed_of(*t);
    EXPECT_EQ(placed.scale, 9);
    EXPECT_EQ(placed.x, -3);
    EXPECT_EQ(placed.y, 0);
    EXPECT_EQ(shape_g::stored_transform(json::Kept(kavro_test::object(R"({"transform":[1]})"))), nullptr);
    // A scale that cannot be read falls back to 1, unlike a missing position, which falls back to
    // 0.
    EXPECT_EQ(shape_g::placed_of(kavro_test::object(R"({"scale":"2","x":null})")).scale, 1);
}

TEST(AnimatedStickerGraphic, OnlyAnAnimatedGraphicReads) {
    struct Case {
        const char* extra;
        bool animated;
        GraphicText set;
        bool once;
        GraphicText name;
    };
    // The name is read from any graphic object, so the plain sticker gives "Cat" without being
    // animated. A graphic of kind "animated" reads even if its set is mistyped, and a "play" other
    // than "once" leaves plays_once false.
    const Case cases[] = {
        {"{}", false, {}, false, {}},
        {R"({"graphic":"animated"})", false, {}, false, {}},
        {R"({"graphic":{"kind":"sticker","name":"Cat"}})", false, {}, false, "Cat"},
        {R"({"graphic":{"kind":"animated","set":"own","play":"once","name":"Me"}})", true, "own", true, "Me"},
        {R"({"graphic":{"kind":"animated","set":4,"play":"twice","name":5}})", true, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const model::Visual v = sticker_visual_with(c.extra);
        const auto a = sticker_graphic::animated_of(v);
        ASSERT_EQ(a.has_value(), c.animated);
        if (a) {
            // stored is the visual's own graphic object, so v must stay alive while a is used.
            EXPECT_EQ(a->stored, model::graphic(v)->if_object());
            EXPECT_EQ(a->set, c.set);
            EXPECT_EQ(a->plays_once, c.once);
        }
        EXPECT_EQ(sticker_graphic::graphic_name(v), c.name);
    }
}
