/*
 * Checks how keyed properties become plain values at a given moment. at_time returns an item with
 * the animated values written where the ordinary readers look, so those readers need no knowledge
 * of keys. static_value and shown_value give a single number, the graphic functions reach into
 * nested text and shape settings, and effect_item with effect_from_item carries an effect layer
 * into item form and back. Where results are compared as JSON text, member order counts too.
 */
#include "kavro_render/keys/values.h"
#include "kavro_core/looks/mask.h"
#include "kavro_render/colour/adjust.h"
#include "util.h"

#include <cmath>

namespace kavro_render::keys {
namespace {

using test::jo;
using test::text_of;

TEST(AtTime, ClipWithoutKeysOrWithEmptyKeysIsCopied) {
    json::Object a = jo(R"({"opacity": 0.5, "keys": {}})");
    EXPECT_EQ(text_of(at_time(a, 3)), text_of(a));
    // A "keys" member that is not an object counts as no keys, and it stays in the result as it
    // was.
    json::Object b = jo(R"({"keys": 4, "transform": {"scale": 2, "x": 0, "y": 0, "rotation": 0}})");
    EXPECT_EQ(text_of(at_time(b, 3)), text_of(b));
}

// One clip keyed on position, scale, opacity, an adjustment and the mask, walked through ten moments: every
// look reader sees the animated value, computed here from the keys by hand.
TEST(AtTime, FeedsEveryReaderTheAnimatedValues) {
    const json::Object clip = jo(R"({
        "id": "c1",
        "transform": {"scale": 1, "scaleY": 0.5, "x": 0, "y": 0.1, "rotation": 0},
        "adjust": {"contrast": 10},
        "mask": {"shape": "circle", "x": 0, "y": 0, "w": 0.5, "h": 0.5, "rotation": 0, "feather": 5},
        "keys": {
            "x": [{"t": 0, "v": -0.5}, {"t": 2, "v": 0.5}],
            "scale": [{"t": 0, "v": 1}, {"t": 1, "v": 2, "e": "in"}, {"t": 2, "v": 1}],
            "opacity": [{"t": 0.5, "v": 0}, {"t": 1.5, "v": 1}],
            "adjust.exposure": [{"t": 0, "v": -20}, {"t": 2, "v": 20}],
            "mask.w": [{"t": 0, "v": 0.2}, {"t": 2, "v": 1}]
        }})");
    // The moments run from -0.25 to -0.25 + 9 * 0.27 = 2.18, so they also cover times before the
    // first key and after the last, where the end values hold.
    for (int i = 0; i < 10; ++i) {
        const double t = -0.25 + i * 0.27;
        SCOPED_TRACE(t);
        const json::Object r = at_time(clip, t);
        // Progress between the keys at 0 and 2: at t = 0.83 it is 0.415, which puts x at -0.5 +
        // 0.415 = -0.085.
        const double p = std::clamp(t / 2, 0.0, 1.0);
        auto tr = kavro_core::looks::transform_of(r);
        ASSERT_TRUE(tr);
        EXPECT_NEAR(tr->x, -0.5 + p, 1e-12);
        EXPECT_EQ(tr->y, 0.1);
        EXPECT_EQ(tr->scale_y, 0.5);
        // The ease of the key at 1 shapes the segment that starts there.
        double scale = t <= 0 ? 1 : t < 1 ? 1 + t : t < 2 ? 2 - (t - 1) * (t - 1) * (t - 1) : 1;
        // The ease in is cubic: at t = 1.5 scale is 2 - 0.5 * 0.5 * 0.5 = 1.875, where a straight
        // line would give 1.5.
        EXPECT_NEAR(tr->scale, scale, 1e-12);
        EXPECT_NEAR(r.at("opacity").to_number<double>(), std::clamp(t - 0.5, 0.0, 1.0), 1e-12);
        json::Value adjust = r.at("adjust");
        auto values = colour::adjust::adjust_values(&adjust);
        EXPECT_NEAR(values[*colour::adjust::index("exposure")], -20 + 40 * p, 1e-9);
        EXPECT_EQ(values[*colour::adjust::index("contrast")], 10);
        auto mask = kavro_core::looks::mask_of(r);
        ASSERT_TRUE(mask);
        EXPECT_NEAR(mask->w, kavro_core::looks::clamp_value("w", 0.2 + 0.8 * p), 1e-12);
        EXPECT_EQ(mask->feather, 5);
        EXPECT_EQ(r.at("keys"), clip.at("keys"));
    }
}

TEST(AtTime, PutsValuesOnlyWhereTheirContainerIs) {
    // A missing transform is created with its defaults, unlike the sound, chroma, intensity and
    // mask cases below.
    json::Object x_only = jo(R"({"keys": {"x": [{"t": 0, "v": 0.25}]}})");
    EXPECT_EQ(text_of(at_time(x_only, 0).at("transform")), R"({"scale":1,"x":0.25,"y":0,"rotation":0})");

    json::Object turned = jo(R"({"transform": {"scale": 2, "scaleY": 0.5, "x": 0, "y": 0, "rotation": 10},
                                 "keys": {"rotation": [{"t": 0, "v": 400}]}})");
    EXPECT_EQ(text_of(at_time(turned, 1).at("transform")), R"({"scale":2,"scaleY":0.5,"x":0,"y":0,"rotation":400})");
    // The rotation stays 400 and is not wrapped to 40, so an animation can run through more than a
    // full turn.
    EXPECT_EQ(box_at(turned, 1).rotation, 400);

    json::Object volume = jo(R"({"keys": {"volume": [{"t": 0, "v": -12}], "chroma.shadow": [{"t": 0, "v": 5}],
                                          "intensity": [{"t": 0, "v": 40}], "mask.x": [{"t": 0, "v": 0.3}]}})");
    // These keys have nowhere to put their values: without the matching member in the item they
    // are skipped and no member is created.
    json::Object r = at_time(volume, 0);
    EXPECT_FALSE(r.contains("sound"));
    EXPECT_FALSE(r.contains("chroma"));
    EXPECT_FALSE(r.contains("intensity"));
    EXPECT_FALSE(r.contains("mask"));
    volume["sound"] = jo(R"({"volumeDb": -6})");
    // Presence is what counts, not type: even a string gives the intensity key a place, and the
    // number 40 replaces it.
    volume["intensity"] = "strong";
    r = at_time(volume, 0);
    EXPECT_EQ(text_of(r.at("sound")), R"({"volumeDb":-12})");
    EXPECT_EQ(r.at("intensity"), json::Value(40));

    json::Object params = jo(R"({"params": {"size": 3}, "keys": {"param.speed": [{"t": 0, "v": 1.5}]}})");
    EXPECT_EQ(text_of(at_time(params, 0).at("params")), R"({"size":3,"speed":1.5})");
    // Effect parameters are the other exception: "params" is created when a param key needs it.
    params.erase("params");
    EXPECT_EQ(text_of(at_time(params, 0).at("params")), R"({"speed":1.5})");
}

TEST(StaticValue, StoredValueOfEachKind) {
    // Stands in for the effect's parameter defaults; the name arrives without its "param." prefix,
    // so "param.size" asks for "size" and gets 7.
    auto defaults = [](std::string_view key) { return key == "size" ? 7.0 : -1.0; };
    json::Object clip = jo(R"({"opacity": 0.348, "transform": {"scale": 2, "x": 0.1, "y": 0, "rotation": 0},
                               "sound": {"volumeDb": -3}, "chroma": {"feather": 12}, "adjust": {"hdr": 12.4},
                               "params": {"speed": "fast"}})");
    struct Case {
        const char* name;
        double want;
    };
    // Opacity 0.348 rounds to 0.35 and hdr 12.4 to 12. scaleY follows scale when it has no value
    // of its own, and a parameter holding text falls back to its default, here -1.
    const Case cases[] = {
        {"opacity", 0.35}, {"scaleY", 2},          {"scale", 2},       {"x", 0.1},        {"volume", -3},
        {"pan", 0},        {"chroma.feather", 12}, {"adjust.hdr", 12}, {"param.size", 7}, {"param.speed", -1},
        {"mask.w", 0},     {"intensity", 0},       {"unknown", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(static_value(clip, c.name, defaults), c.want);
    }
    EXPECT_EQ(static_value(jo("{}"), "opacity", defaults), 1);
    EXPECT_EQ(shown_value(jo(R"({"keys": {"opacity": [{"t": 0, "v": 0.2}]}})"), "opacity", defaults, 4), 0.2);
}

TEST(Graphic, ColoursAndSizesByPath) {
    json::Value g = test::jv(R"({"look": {"fill": {"kind": "linear", "stops": [{"color": "#102030"}]},
                                          "strokes": [{"color": "#00b140"}],
                                          "background": {"paint": {"kind": "solid"}, "radius": 4}},
                                 "stroke": {"color": "#FFFFFF"}})");
    // A gradient has no single colour, so its stop supplies one; a background paint without a
    // colour gives nullopt.
    EXPECT_EQ(graphic_colour(g, "text.color"), 0x102030);
    EXPECT_EQ(graphic_colour(g, "text.stroke"), 0x00B140);
    EXPECT_EQ(graphic_colour(g, "text.background"), std::nullopt);
    EXPECT_EQ(graphic_colour(g, "shape.stroke"), 0xFFFFFF);
    EXPECT_EQ(graphic_colour(g, "shape.fill"), std::nullopt);
    EXPECT_EQ(graphic_number(g, "text.size"), 96);
    EXPECT_EQ(graphic_number(g, "text.bgRadius"), 4);
    EXPECT_EQ(graphic_number(g, "text.bgOpacity"), 1);
    EXPECT_EQ(graphic_number(test::jv("{}"), "text.bgRadius"), std::nullopt);

    // Setting a colour turns the gradient into a solid fill and drops its stops.
    set_graphic_colour(g, "text.color", 0x00B140);
    EXPECT_EQ(text_of(g.at("look").at("fill")), R"({"kind":"solid","color":"#00b140"})");
    set_graphic_colour(g, "shape.stroke", 255);
    EXPECT_EQ(g.at("stroke").at("color"), json::Value("#0000ff"));
    set_graphic_number(g, "text.size", 40);  // no "typography": nothing written
    EXPECT_FALSE(g.get_object().contains("typography"));
    set_graphic_number(g, "text.bgOpacity", 0.5);
    EXPECT_EQ(g.at("look").at("background").at("opacity"), json::Value(0.5));

    json::Object item = jo(R"({"keys": {"x": [{"t": 0, "v": 1}]}})");
    // A key on x does not touch the graphic, so no changed copy is made.
    EXPECT_EQ(keyed_graphic(item, g, 0), std::nullopt);
    item = jo(
        R"({"keys": {"text.stroke": [{"t": 0, "v": 0}, {"t": 1, "v": 16777215}], "text.bgRadius": [{"t": 0, "v": 500}]}})");
    auto keyed = keyed_graphic(item, g, 0.5);
    ASSERT_TRUE(keyed);
    // Colours mix channel by channel: halfway from 0 to 255 is 127.5, rounded to 128, hex 80.
    // Halving the packed number instead would give a wrong hue.
    EXPECT_EQ(keyed->at("look").at("strokes").at(0).at("color"), json::Value("#808080"));
    // The keyed radius of 500 is limited to 80.
    EXPECT_EQ(keyed->at("look").at("background").at("radius"), json::Value(80));
}

TEST(EffectItem, RoundTripsAnEffectLayer) {
    kavro_core::effects::EffectClip e;
    e.id = "e1";
    e.effect = "blur";
    e.intensity = 40;
    e.extra = jo(R"({"params": {"r": 2}, "mask": {"shape": "circle"}})");
    json::Object item = effect_item(e);
    EXPECT_EQ(text_of(item), R"({"params":{"r":2},"mask":{"shape":"circle"},"effect":"blur","intensity":40})");
    // The item form has no id, so the original layer is passed in to supply it.
    EXPECT_EQ(effect_from_item(e, item), e);
    item["intensity"] = 55.5;
    EXPECT_EQ(effect_from_item(e, item).intensity, 55.5);
    item["intensity"] = "loud";
    // An intensity that is not a number keeps the layer's own 40.
    EXPECT_EQ(effect_from_item(e, item).intensity, 40);
}

}  // namespace
}  // namespace kavro_render::keys
