/*
 * Checks the sizing and naming of live text layers. The frame's pixel size decides the scale a new
 * layer starts with, and a later recipe change multiplies the scales already set on the layer. The
 * last test follows one layer from its first visual through a user's transform and keys to a
 * replaced recipe.
 */
#include "kavro_core/edits/live_text.h"

#include "support/clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using kavro_test::object;
namespace clips = kavro_core::test_clips;
namespace lt = edits::live_text;

TEST(LiveText, FramePixelsKeepTheShortSideAt1080) {
    struct Case {
        const char* frame;
        double w, h;
    };
    // The long side is the short side times the ratio, as in 1080 * 2.35 = 2538.
    for (const Case c : {Case{"16:9", 1920, 1080}, Case{"9:16", 1080, 1920}, Case{"1:1", 1080, 1080},
                         Case{"4:5", 1080, 1350}, Case{"2.35:1", 2538, 1080}}) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(lt::frame_pixels(c.frame), (std::pair{c.w, c.h}));
    }
}

TEST(LiveText, NewLayersShowTheirContentAtItsPixelSize) {
    // 960 px wide content is half a 16:9 frame's width; tall content is limited by the height instead.
    EXPECT_DOUBLE_EQ(lt::first_scale(960, 100, "16:9"), 0.5);
    // The larger ratio wins: 540/1080 = 0.5 against 100/1920.
    EXPECT_DOUBLE_EQ(lt::first_scale(100, 540, "16:9"), 0.5);
    EXPECT_DOUBLE_EQ(lt::first_scale(1, 1, "16:9"), 0.05) << "limited below";
    EXPECT_DOUBLE_EQ(lt::first_scale(1e6, 1, "16:9"), 5) << "limited above";
    // Runs of blanks and newlines become one space, and the fifth word is dropped.
    EXPECT_EQ(lt::live_text_name("  Big   summer\nsale starts today "), "Big summer sale starts");
}

TEST(LiveText, ANewRecipeKeepsTheUsersOwnScaling) {
    const json::Value recipe = json::Value(object(R"({"kind":"glyphworks","text":"Hello there"})"));
    overlays::Overlay layer = clips::layer("t", 0, 0, 4);
    layer.visual = lt::live_text_visual("v", recipe, 960, 100);
    EXPECT_EQ(model::graphic_kind(layer.visual), std::optional<std::string_view>("glyphworks"));
    EXPECT_NE(lt::title_recipe(layer), nullptr);
    // The user doubled the title (natural 0.5 → 1) and keyed a scale of 0.5.
    json::set(layer.extra, "transform", json::Object{{"scale", 1.0}, {"x", 0.1}, {"y", 0}, {"rotation", 0}});
    json::set(layer.extra, "keys", object(R"({"scale":[{"t":0,"v":0.5}]})"));
    const json::Value longer = json::Value(object(R"({"kind":"glyphworks","text":"Hello there, friends"})"));
    // The natural scale goes from 960/1920 = 0.5 to 1440/1920 = 0.75, a factor of 1.5, so the
    // user's 1.0 becomes 1.5. The old width can only come from the layer's visual.
    const overlays::Overlay out = lt::with_live_recipe(layer, longer, "16:9", "16:9", 1440, 100);
    const json::Object& t = out.extra.get().at("transform").get_object();
    EXPECT_DOUBLE_EQ(*json::num_of(t, "scale"), 1.5) << "content 1.5 times wider: the scale follows";
    EXPECT_DOUBLE_EQ(*json::num_of(t, "x"), 0.1) << "the place stays";
    // Keyed scales take the same factor, 0.5 * 1.5 = 0.75; otherwise the animation would undo the
    // resize.
    EXPECT_DOUBLE_EQ(out.extra.get().at("keys").at("scale").at(0).at("v").as_double(), 0.75);
    EXPECT_EQ(json::num_of(out.visual.extra, "width"), 1440);
    EXPECT_EQ(json::str_of(out.visual.extra, "creatorName"), "Hello there, friends");
    EXPECT_EQ(*model::graphic(out.visual), longer);
    EXPECT_EQ(lt::title_recipe(clips::layer("p", 0, 0, 1)), nullptr) << "a picture layer is no title";
}
