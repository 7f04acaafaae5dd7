// Template scenes become grouped live layers: placed from the playhead with their times scaled and rounded, fitted
// to the project's frame (the design canvas filling it), their box centres turned with the element, on the lanes
// asked for; elements that cannot be read are left out without using ids. The templates the program ships with
// all read and all make layers.
#include "support/dejavu_book.h"

#include "kavro_text/live.h"
#include "kavro_text/registry.h"
#include "kavro_text/template_layers.h"

#include <kavro_core/json.h>
#include <kavro_core/library.h>

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cmath>
#include <string>

namespace {

namespace tl = kavro_text::template_layers;
using kavro_core::overlays::Overlay;

// The counters show how many ids were drawn, so a test can tell that a left-out element used none.
// They start at zero for each test, making the first layer "l1" with visual "v1".
class TemplateLayers : public ::testing::Test {
  protected:
    kavro_text::fonts::book::BookPtr fonts = kavro_text::test::dejavu_book();
    int visuals = 0;
    int layers = 0;
    tl::IdMakers ids{[this] { return "v" + std::to_string(++visuals); },
                     [this] { return "l" + std::to_string(++layers); }};

    // The placing holds, in order, the frame's aspect, the lanes asked for, the group id, the
    // playhead and the time scale. By default no lanes are given and times stay as stored.
    std::vector<Overlay> make(std::string_view scene, tl::Placing at = {"16:9", {}, "group-0000abcd", 0, 1}) {
        return tl::template_overlays(fonts, boost::json::parse(scene), at, ids);
    }
};

// A missing or unreadable value becomes NAN, which fails equality, nearness and less-than checks
// alike. A default of 0 could pass where 0 is expected.
double transform(const Overlay& o, std::string_view key) {
    const auto* t = o.extra.if_contains("transform");
    if (t == nullptr || !t->is_object()) return NAN;
    return kavro_core::json::num_of(t->get_object(), key).value_or(NAN);
}

// Builds one text element lasting two seconds. Position and box width are fractions of the canvas,
// so x and y of 0.5 mean its centre.
std::string title(double x, double y, double rotation, std::string_view align = "center") {
    return "{\"text\":\"Hello there\",\"start\":0,\"end\":2,\"typography\":{\"fontFamily\":\"DejaVu Sans\","
           "\"fontSize\":80,\"align\":\"" +
           std::string(align) + "\"},\"placement\":{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
           ",\"scale\":1,\"rotation\":" + std::to_string(rotation) + ",\"boxWidth\":0.5}}";
}

// Covers a scene without elements, elements that are no array, an empty array, a scene that is
// itself an array, and elements with blank, numeric or absent text or that are no objects.
TEST_F(TemplateLayers, ScenesWithoutReadableElementsGiveNoLayersAndUseNoIds) {
    for (const std::string_view scene : {R"({})", R"({"elements":{}})", R"({"elements":[]})", R"([1,2])",
                                         R"({"elements":[{"text":"   "},{"text":7},{"type":"text"},5]})"}) {
        SCOPED_TRACE(scene);
        EXPECT_TRUE(make(scene).empty());
    }
    EXPECT_EQ(visuals, 0);
    EXPECT_EQ(layers, 0);
}

// The three pictures fail in different ways: a path with no file, no source at all, and an empty
// source. The title between them must survive.
TEST_F(TemplateLayers, PictureElementsWhosePicturesAreMissingAreLeftOutAndTheRestIsMade) {
    const std::string scene = R"({"elements":[{"type":"image","src":"/nowhere/at/all.png","start":0,"end":2},)" +
                              title(0.5, 0.5, 0) + R"(,{"type":"image"},{"type":"video","src":""}]})";
    const auto out = make(scene);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(kavro_core::json::str_of(out[0].visual.extra, "creatorName"), "Hello there");
    // The lane comes from the element's index in the scene, 1, not from its place among the layers
    // made, which is 0.
    EXPECT_EQ(out[0].lane, 1u) << "the title keeps its own lane";
    EXPECT_EQ(layers, 1) << "no id is used for a left-out element";
}

TEST_F(TemplateLayers, TimesFollowThePlayheadScaledAndRoundedToMilliseconds) {
    struct Case {
        std::string_view name;
        double playhead, scale, start, end;
        double want_start, want_end;
    };
    // A time becomes playhead + time × scale, rounded to milliseconds. In the second case 10 + 1 ×
    // 0.5 = 10.5 and 10 + 3 × 0.5 = 11.5; in the third 0.0004 rounds to 0 and 0.0004 + 1.0006 =
    // 1.001.
    const Case cases[] = {
        {"as stored", 0, 1, 1, 3, 1, 3},
        {"compressed by half", 10, 0.5, 1, 3, 10.5, 11.5},
        {"rounded", 0.0004, 1, 0, 1.0006, 0, 1.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scene =
            "{\"elements\":[{\"type\":\"shape\",\"shape\":\"rect\",\"width\":0.1,\"height\":0.1,"
            "\"start\":" +
            std::to_string(c.start) + ",\"end\":" + std::to_string(c.end) + "}]}";
        const auto out = make(scene, {"16:9", {}, "g", c.playhead, c.scale});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_DOUBLE_EQ(out[0].start, c.want_start);
        EXPECT_DOUBLE_EQ(out[0].end, c.want_end);
        EXPECT_EQ(out[0].video_offset, 0);
    }
}

// Rounding to milliseconds needs the time multiplied by 1000, and 1e306 × 1000 is beyond the
// largest double, about 1.8e308. A start or an end that overflows drops the element; the third,
// without times, is kept.
TEST_F(TemplateLayers, TimesPastWhatMillisecondsHoldMakeNoLayer) {
    const auto out =
        make(R"({"elements":[{"type":"shape","shape":"rect","start":1e306,"end":1e307},)"
             R"({"type":"shape","shape":"rect","start":-1e307,"end":1},{"type":"shape","shape":"rect"}]})");
    ASSERT_EQ(out.size(), 1u);
    // The surviving shape is element 2 and stays on lane 2 although it is the only layer.
    EXPECT_EQ(out[0].lane, 2u);
}

TEST_F(TemplateLayers, LanesGroupAndIdsOfEveryLayer) {
    const std::string scene = "{\"elements\":[" + title(0.5, 0.5, 0) + ",{\"text\":\" \"}," +
                              R"({"type":"shape","shape":"ellipse","label":"Dot"},{"type":"shape","shape":"rect"}]})";
    const auto out = make(scene, {"16:9", {4, 7}, "group-12345678", 0, 1});
    ASSERT_EQ(out.size(), 3u);
    // Element 1 is skipped, so the layers are elements 0, 2 and 3; the lane list covers the first two elements.
    EXPECT_EQ(out[0].lane, 4u);
    // Past the end of the lane list an element falls back to its own index. Lane 7 was meant for
    // the skipped element and goes unused.
    EXPECT_EQ(out[1].lane, 2u);
    EXPECT_EQ(out[2].lane, 3u);
    for (const auto& o : out) EXPECT_EQ(o.group(), std::optional<std::string_view>("group-12345678"));
    EXPECT_EQ(out[0].id, "l1");
    EXPECT_EQ(out[0].visual.id, "v1");
    // Ids run on without a gap: the third layer is "l3" although it comes from the fourth element.
    EXPECT_EQ(out[2].id, "l3");
    EXPECT_EQ(out[2].visual.id, "v3");
    // A shape is named by its label, else by its shape; a title by its words.
    EXPECT_EQ(kavro_core::json::str_of(out[0].visual.extra, "creatorName"), "Hello there");
    EXPECT_EQ(kavro_core::json::str_of(out[1].visual.extra, "creatorName"), "Dot");
    EXPECT_EQ(kavro_core::json::str_of(out[2].visual.extra, "creatorName"), "rect");
    // A shape without a size has a visual of no size and a layer scale of 0.
    EXPECT_EQ(kavro_core::json::num_of(out[2].visual.extra, "width"), 0);
    EXPECT_EQ(transform(out[2], "scale"), 0);
}

TEST_F(TemplateLayers, TheDesignCanvasFillsTheFrame) {
    struct Case {
        std::string_view frame;
        double scale;  // of a shape as wide as the design canvas
        double x;      // of a shape whose centre is at a quarter of the design width
    };
    // In 9:16 the canvas is fitted by its width (k = 0.5625): full width is still the frame's width.
    const Case cases[] = {{"16:9", 1, -0.25}, {"9:16", 1, -0.25}, {"1:1", 1, -0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto out =
            make(R"({"elements":[{"type":"shape","shape":"rect","width":1,"height":0.1},)"
                 R"({"type":"shape","shape":"rect","width":0.1,"height":0.1,"placement":{"x":0.25,"y":0.5}}]})",
                 {std::string(c.frame), {}, "g", 0, 1});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_NEAR(transform(out[0], "scale"), c.scale, 1e-9);
        // No placement: the anchor is the canvas's top left corner.
        EXPECT_LT(transform(out[0], "x"), 0);
        EXPECT_NEAR(transform(out[1], "x"), c.x, 1e-9);
        EXPECT_NEAR(transform(out[1], "y"), 0, 1e-9);
    }
}

TEST_F(TemplateLayers, ACentredTitleSitsAtTheCentreAndATurnedOneTurnsItsBoxOffset) {
    const auto centred = make("{\"elements\":[" + title(0.5, 0.5, 0) + "]}");
    ASSERT_EQ(centred.size(), 1u);
    // In a frame of 1920 by 1080 these tolerances are about 4 pixels across and 22 down.
    EXPECT_NEAR(transform(centred[0], "x"), 0, 0.002);
    EXPECT_NEAR(transform(centred[0], "y"), 0, 0.02);
    // A left-aligned title's box lies left of its layout area's centre; turned by 90 degrees, that offset points
    // down.
    const auto flat = make("{\"elements\":[" + title(0.5, 0.5, 0, "left") + "]}");
    const auto turned = make("{\"elements\":[" + title(0.5, 0.5, 90, "left") + "]}");
    ASSERT_EQ(flat.size(), 1u);
    ASSERT_EQ(turned.size(), 1u);
    // The offsets are turned into pixels first, because a fraction of the width and one of the
    // height are different lengths and cannot be swapped by a rotation.
    const double across = transform(flat[0], "x") * 1920;
    const double down = transform(flat[0], "y") * 1080;
    // The offset must be clearly more than zero, or the checks of the turn below would pass with
    // nothing to turn.
    EXPECT_LT(across, -50);
    // A quarter turn takes (x, y) to (-y, x), so an offset of (-100, 3) pixels would become (-3,
    // -100).
    EXPECT_NEAR(transform(turned[0], "x") * 1920, -down, 1e-6);
    EXPECT_NEAR(transform(turned[0], "y") * 1080, across, 1e-6);
    EXPECT_EQ(transform(turned[0], "rotation"), 90);
}

TEST(BuiltinTemplates, EveryOneReadsAndMakesALayerOfEachElement) {
    const auto& shipped = kavro_text::registry::builtin_templates();
    bool intro = false, ending = false;
    for (const auto& t : shipped) {
        SCOPED_TRACE(t.id);
        intro = intro || t.category == "intro";
        ending = ending || t.category == "ending";
        const auto spans = tl::element_spans(t.scene);
        // Without this, a template with no elements would pass the size comparison below as 0
        // equal to 0.
        ASSERT_FALSE(spans.empty());
        int n = 0;
        // Both makers share one number and just the visual's advances it, so a layer's id repeats
        // the number of the visual drawn last.
        const tl::IdMakers ids{[&] { return "v" + std::to_string(++n); }, [&] { return "l" + std::to_string(n); }};
        const auto out = tl::template_overlays(kavro_text::test::dejavu_book(), t.scene, {"16:9", {}, "g", 0, 1}, ids);
        // Equal sizes mean no element was left out, since spans are counted for unreadable
        // elements too.
        EXPECT_EQ(out.size(), spans.size());
        for (const auto& [start, end] : spans) EXPECT_LE(end, tl::scene_duration(t.scene));
    }
    // These also fail when the list of templates is empty and the loop never ran.
    EXPECT_TRUE(intro);
    EXPECT_TRUE(ending);
}

// The kept item carries the id of a shipped template, so the two compete for one place in the
// catalogue.
TEST(BuiltinTemplates, FollowTheLibrarysOwnAndGiveWayToTheSameId) {
    kavro_core::library::Library library;
    const std::string_view item =
        R"({"kind":"template","name":"Mine","appId":"tpl-intro-welcome","data":{"template":{"id":"tpl-intro-welcome",)"
        R"("category":"intro","name":"My welcome","scene":{"duration":2,"elements":[{"text":"Hi"}]}}}})";
    library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
        *kavro_core::library::kept_item_of(*kavro_core::json::parse(item))));
    const auto catalogue = kavro_text::live::catalogue_of(library);
    const auto& shipped = kavro_text::registry::builtin_templates();
    // One template of the library's own is added and the shipped one with its id is dropped, so
    // the count stays the same. The library's comes first, which is why the loop below starts at
    // 1.
    ASSERT_EQ(catalogue.templates.size(), shipped.size());
    EXPECT_EQ(catalogue.templates[0].name, "My welcome");
    for (std::size_t i = 1; i < catalogue.templates.size(); ++i)
        EXPECT_NE(catalogue.templates[i].id, "tpl-intro-welcome");
}

TEST(TemplateScenes, DurationAndSpansTakeTheirDefaults) {
    struct Case {
        std::string_view scene;
        double duration;
        std::vector<std::pair<double, double>> spans;
    };
    // A duration that is missing or a string gives 4, and a start or end that is not a number
    // gives 0. The element 7 still gets a span of {0, 0}, so spans line up with the elements by
    // index.
    const Case cases[] = {
        {R"({})", 4, {}},
        {R"({"duration":"6","elements":[{"start":1},{"end":"2"},7]})", 4, {{1, 0}, {0, 0}, {0, 0}}},
        {R"({"duration":6,"elements":[{"start":1,"end":2.5}]})", 6, {{1, 2.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const auto scene = boost::json::parse(c.scene);
        EXPECT_EQ(tl::scene_duration(scene), c.duration);
        EXPECT_EQ(tl::element_spans(scene), c.spans);
    }
}

}  // namespace
