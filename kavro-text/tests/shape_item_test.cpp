/*
 * Checks shapes from their JSON fields through their outlines to the painted pixels. read() turns
 * a few JSON fields into a shape graphic, and draw() places that graphic in a fixed small frame
 * and rasters it at a given time. The reading tests show which faults reject a whole shape and
 * which are clamped or dropped. The raster tests feed read() into draw() and sample frame pixels
 * through Frame::at.
 */
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/paint.h"
#include "kavro_text/live.h"
#include "kavro_text/model/shape.h"
#include "kavro_text/shapes.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "support.h"

namespace kavro_text {
namespace {

using model::GlyphworksShapeGraphic;

// Adds the kind and the braces, so fields has to be a comma-separated list without a comma at its
// end. Text that is not valid JSON makes the parser throw, while a shape that cannot be used comes
// back empty.
std::optional<GlyphworksShapeGraphic> read(std::string_view fields) {
    return model::glyphworks_shape_of(
        boost::json::parse(std::string(R"({"kind":"glyphworks-shape",)") + std::string(fields) + "}"));
}

TEST(ShapeItem, ReadsTolerantly) {
    const std::string paint = R"("paint":{"kind":"solid","color":"#ff0000"})";
    struct Case {
        std::string fields;
        bool readable;
    } cases[] = {
        {R"("shape":"ellipse",)" + paint, true},
        {R"("shape":"Ellipse",)" + paint, false},
        {R"("shape":"circle",)" + paint, false},
        {R"("shape":"rect")", false},
        {R"("shape":"rect","paint":{"kind":"none"})", true},
        {R"("shape":"path","points":[[0.5,0.5],"x",[1]],)" + paint, false},
        {R"("shape":"path","points":[[0.5,0.5],[1,2,3]],)" + paint, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        EXPECT_EQ(read(c.fields).has_value(), c.readable);
    }
    EXPECT_FALSE(
        model::glyphworks_shape_of(boost::json::parse(R"({"kind":"shape","shape":"rect","paint":{"kind":"none"}})")));

    const auto path = read(R"("shape":"path","closed":true,"points":[[1.5,-0.2],[0.1,0.2,0.9]],)" + paint);
    ASSERT_TRUE(path);
    // Coordinates are clamped to 0..1 and not rejected: 1.5 becomes 1 and -0.2 becomes 0.
    EXPECT_EQ(path->points, (std::vector<std::pair<double, double>>{{1, 0}, {0.1, 0.2}}));
    EXPECT_TRUE(path->closed);
    const auto rect = read(R"("shape":"rect","closed":true,"points":[[0,0],[1,1]],"fillOpacity":1.7,"radius":5000,)"
                           R"("label":"",)" +
                           paint);
    ASSERT_TRUE(rect);
    // Points and closed are kept for paths only, so the rectangle drops both. Numbers that are too
    // large are cut to their limit, here 1 and 2000, and an empty label stays an empty label and
    // does not count as absent.
    EXPECT_TRUE(rect->points.empty());
    EXPECT_FALSE(rect->closed);
    EXPECT_EQ(rect->fill_opacity, 1);
    EXPECT_EQ(rect->radius, 2000);
    EXPECT_EQ(rect->label, "");
    // A label of 61 characters is dropped and a fillOpacity of the wrong type is passed over.
    // Neither rejects the shape, which the arrow on the result relies on.
    EXPECT_FALSE(read(R"("shape":"rect","fillOpacity":"1","label":")" + std::string(61, 'x') + "\"," + paint)->label);
}

TEST(ShapeItem, OptionalPartsFallBackOnTheirOwn) {
    const std::string paint = R"("paint":{"kind":"solid","color":"#ff0000"})";
    // Each optional part holds good and bad values together. Width 350 is cut to 200 and scale 1
    // raised to 4, the unknown style and end are dropped one by one, and the start beside them
    // survives.
    const auto s = read(R"("shape":"line",)" + paint +
                        R"(,"stroke":{"color":"#000","width":350,"style":"wavy","start":"arrow","end":"square"},)"
                        R"("texture":{"pattern":"dots","color":"#fff","back":"#000","scale":1},)"
                        R"("shadow":{"color":"#000"})");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->stroke);
    EXPECT_EQ(s->stroke->width, 200);
    EXPECT_FALSE(s->stroke->style);
    EXPECT_EQ(s->stroke->start, "arrow");
    EXPECT_FALSE(s->stroke->end);
    ASSERT_TRUE(s->texture);
    EXPECT_EQ(s->texture->scale, 4);
    // Only the colour was given; the other four values are the defaults.
    EXPECT_EQ(s->shadow, (model::ShapeShadow{"#000", 0.5, 45, 10, 8}));
    // A width of 0 removes the whole stroke and is not raised to a minimum. The texture goes too,
    // as it lacks its back and scale.
    const auto thin = read(R"("shape":"line",)" + paint +
                           R"(,"stroke":{"color":"#000","width":0},)"
                           R"("texture":{"pattern":"dots","color":"#fff"})");
    ASSERT_TRUE(thin);
    EXPECT_FALSE(thin->stroke);
    EXPECT_FALSE(thin->texture);
}

TEST(Shapes, UnitOutlinesFitTheirBox) {
    GlyphworksShapeGraphic tri;
    tri.shape = "triangle";
    EXPECT_EQ(shapes::shape_commands(tri, 80, 74), (std::vector<shapes::Cmd>{shapes::Move{40, 0}, shapes::Line{80, 74},
                                                                             shapes::Line{0, 74}, shapes::Close{}}));
    // Only the box width doubles, so the right corner moves from 80 to 160: outlines stretch with
    // the box and do not keep their proportions.
    const auto wide = shapes::shape_commands(tri, 160, 74);
    EXPECT_EQ(std::get<shapes::Line>(wide[1]).x, 160);
    EXPECT_EQ(shapes::bounds_of(*shapes::unit("heart")), (shapes::Bounds{8, 10, 92, 86}));
    const auto star = shapes::bounds_of(*shapes::unit("star"));
    EXPECT_NEAR(star[0], 10.055626, 1e-6);
    EXPECT_NEAR(star[3], 85.978714, 1e-6);
    GlyphworksShapeGraphic hex;
    hex.shape = "hexagon";
    // Six separate corners would take seven commands: a move, five lines and a close. In a box
    // half as wide as it is tall the hexagon has only five.
    EXPECT_EQ(shapes::shape_commands(hex, 10, 20).size(), 5U);
    EXPECT_FALSE(shapes::unit("Star"));
    // Dash lengths grow with the stroke width. A dotted line of width 4 has a gap of 2 * 4 = 8,
    // and a dashed one of width 2 has dashes of 3 * 2 = 6 and gaps of 2 * 2 = 4. No style gives an
    // empty list.
    EXPECT_EQ(shapes::stroke_dash(std::string("dotted"), 4), (std::vector<float>{0.01f, 8}));
    EXPECT_EQ(shapes::stroke_dash(std::string("dashed"), 2), (std::vector<float>{6, 4}));
    EXPECT_TRUE(shapes::stroke_dash(std::nullopt, 4).empty());
}

TEST(Shapes, ColourWithAlpha) {
    struct Case {
        const char* in;
        double a;
        // An alpha in the colour is kept, rounded to three decimals: 0x80 / 255 = 0.502. Short
        // colours double each digit, so #abc is 170, 187, 204. Names and four-digit colours come
        // back unchanged, and the given alpha is ignored.
        const char* want;
    } cases[] = {{"#ff000080", 1, "rgba(255, 0, 0, 0.502)"},
                 {"#abc", 0.5, "rgba(170, 187, 204, 0.5)"},
                 {"#00ff00", 1, "rgba(0, 255, 0, 1)"},
                 {"red", 0.5, "red"},
                 {"#abcd", 0.5, "#abcd"}};
    for (const auto& c : cases) EXPECT_EQ(shapes::with_alpha3(c.in, c.a), c.want) << c.in;
}

struct Frame {
    std::optional<live::LiveRaster> r;
    // Takes frame coordinates and answers four zeros outside the raster. It reads r without a
    // check, so the raster has to exist.
    std::array<int, 4> at(int x, int y) const {
        const int px = x - r->x, py = y - r->y;
        if (px < 0 || py < 0 || px >= static_cast<int>(r->width) || py >= static_cast<int>(r->height)) return {};
        const auto* p = r->rgba.data() + (static_cast<std::size_t>(py) * r->width + px) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// The shape's 200 × 100 box centred on (160, 90) of a 320 × 180 frame.
Frame draw(const GlyphworksShapeGraphic& s, double t = 0.5) {
    live::Placement at;
    // A pure shift without scale or turn, so the box covers x from 60 to 260 and y from 40 to 140.
    // The sample points below follow from these edges.
    at.place = canvas::Affine{1, 0, 0, 1, 160, 90};
    at.frame_width = 320;
    at.frame_height = 180;
    at.rest_width = 200;
    at.rest_height = 100;
    at.box_width = 200;
    at.t = t;
    at.duration = 2;
    return {live::raster_shape(test::test_book(), {}, s, at)};
}

TEST(RasterShape, PlainAndStyledShapesPaintTheirParts) {
    const std::string paint = R"("paint":{"kind":"solid","color":"#ff0000"})";
    const auto rect = draw(*read(R"("shape":"rect","radius":30,"stroke":{"color":"#0000ff","width":6},)" + paint));
    ASSERT_TRUE(rect.r);
    EXPECT_EQ(rect.at(160, 90), (std::array{255, 0, 0, 255}));
    EXPECT_EQ(rect.at(160, 41)[2], 255) << "the outline on the top edge";
    // The point is 2 pixels in from the box corner. With radius 30 the arc's centre is (90, 70),
    // about 39 pixels away, which is beyond the radius plus half the outline, 33.
    EXPECT_EQ(rect.at(62, 42)[3], 0) << "the rounded corner stays empty";

    const auto half = draw(*read(R"("shape":"ellipse","opacity":0.5,)" + paint));
    EXPECT_NEAR(half.at(160, 90)[3], 128, 1);
    EXPECT_EQ(half.at(62, 42)[3], 0);

    const auto star = draw(*read(R"("shape":"star","shadow":{"color":"#000000","opacity":1,"distance":30,"blur":0,)"
                                 R"("angle":90},)" +
                                 paint));
    ASSERT_TRUE(star.r);
    EXPECT_EQ(star.at(160, 100), (std::array{255, 0, 0, 255}));
    // The box ends at y = 140, and the raster has to reach past 165. It must therefore grow to
    // hold a shadow thrown 30 pixels.
    EXPECT_GT(star.r->y + static_cast<int>(star.r->height), 90 + 50 + 25) << "the shadow widens the picture";

    const auto striped = draw(*read(R"("shape":"rect","texture":{"pattern":"stripes","color":"#ffffff",)"
                                    R"("back":"#000000","scale":40},)" +
                                    paint));
    // The two samples are 20 pixels apart, half the scale of 40, so they fall in stripes of
    // different colours.
    EXPECT_EQ(striped.at(100, 45)[0], 255);
    EXPECT_EQ(striped.at(100, 65)[0], 0);

    const auto arrow = draw(*read(R"("shape":"path","points":[[0,0.5],[1,0.5]],"stroke":{"color":"#00ff00",)"
                                  R"("width":4,"end":"arrow"},)" +
                                  paint));
    // The line runs along y = 90 and is 4 wide, so y = 95 is clear of it. At x = 248, 12 pixels
    // before its end, the arrowhead does cover y = 95.
    EXPECT_EQ(arrow.at(160, 90)[1], 255) << "an open path is stroked, not filled";
    EXPECT_EQ(arrow.at(160, 95)[3], 0);
    EXPECT_EQ(arrow.at(248, 95)[1], 255) << "the arrowhead is wider than the line";
}

TEST(RasterShape, NothingOutsideItsTimeOrWhenScaledAway) {
    const auto s = *read(R"("shape":"rect","paint":{"kind":"solid","color":"#ff0000"})");
    EXPECT_FALSE(draw(s, -0.1).r);
    EXPECT_FALSE(draw(s, 2.1).r);
    // The end is inclusive: with a duration of 2 the shape still draws at t = 2, but not at 2.1 or
    // before 0.
    EXPECT_TRUE(draw(s, 2).r);
    auto hidden = s;
    hidden.opacity = 0;
    ASSERT_TRUE(draw(hidden).r) << "the item's own opacity only fades its paint";
    EXPECT_EQ(draw(hidden).at(160, 90)[3], 0);
}

}  // namespace
}  // namespace kavro_text
