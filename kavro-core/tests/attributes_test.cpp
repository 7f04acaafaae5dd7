/*
 * Checks copying attributes from one clip and pasting them on another, for cuts, layers and music.
 * AttrCopy::of takes the source; attrs_of lists what it has set, and attrs_fit lists what a target
 * can take from it. The paste functions replace whole attribute groups, so a group unset in the
 * source is cleared or put back to its default on the target. The reset functions clear groups
 * without a source.
 */
#include "kavro_core/attributes.h"

#include "support/clips.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using namespace kavro_core::attributes;
using kavro_test::object;
namespace clips = kavro_core::test_clips;

namespace {

using Ids = std::vector<std::string_view>;

model::Item video_cut(std::string_view kept = "{}") { return clips::scripted_cut(0, 2, kept, true); }
model::Item picture_cut(std::string_view kept = "{}") { return clips::scripted_cut(0, 2, kept); }

// The layer lasts 3 s against 2 s for the cuts above, a difference the key scaling test relies on.
overlays::Overlay layer_of(std::string_view graphic, std::string_view kept = "{}") {
    overlays::Overlay o = clips::layer("l", 0, 0, 3, graphic);
    o.extra = object(kept);
    return o;
}

music::MusicClip music_of(std::string_view kept = "{}") {
    music::MusicClip m = clips::music_clip("m", 0, 0, 4, false);
    m.extra = object(kept);
    return m;
}

}  // namespace

TEST(Attributes, OrderFollowsThePages) {
    EXPECT_EQ(order().front(), "position");
    EXPECT_EQ(order()[7], "speed");
    EXPECT_EQ(order().back(), "textMotion");
    EXPECT_EQ(attr_pages().size(), 6u);
    EXPECT_EQ(attr_pages()[4].sections[2].heading, "Voice changer");
}

TEST(Attributes, WhatACopyOffers) {
    struct Case {
        const char* name;
        Copied clip;
        Ids want;
    };
    // A value equal to its default is not offered, such as speed 1 or a normal blend, and neither
    // is an empty curves object. A wheelAmount of 0 and a null transform do count, as their
    // presence is enough. Music offers volume, fades and duck with nothing kept, while fillChannel
    // here comes from the fill key.
    const Case cases[] = {
        {"speed 1 is no speed", video_cut(R"({"speed": 1})"), {}},
        {"speed 1.5", video_cut(R"({"speed": 1.5})"), {"speed"}},
        {"normal blend", layer_of("", R"({"blend": "normal"})"), {}},
        {"a cut never blends", video_cut(R"({"blend": "screen"})"), {}},
        {"an x track is a position", layer_of("", R"({"keys": {"x": [{"t": 0}]}})"), {"position"}},
        {"a null transform too", layer_of("", R"({"transform": null})"), {"position"}},
        {"grade parts",
         video_cut(R"({"grade": {"hsl": {"a": 1}, "curves": {}, "wheelAmount": 0, "mask": 1}})"),
         {"hsl", "wheels", "adjustMask"}},
        {"sound in soundOff", video_cut(R"({"soundOff": {"volumeDb": -3, "fx": ["echo"]}})"), {"volume", "voiceFx"}},
        {"text layer without motion", layer_of("glyphworks"), {"textStyle"}},
        {"text layer with motion", layer_of("glyphworks"), {"textStyle", "textMotion"}},
        {"music", music_of(R"({"fill": "left"})"), {"volume", "fades", "duck", "fillChannel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Copied clip = c.clip;
        if (std::string_view(c.name) == "text layer with motion") {
            std::get<overlays::Overlay>(clip).visual.extra["graphic"].as_object()["in"] = "rise";
        }
        EXPECT_EQ(attrs_of(AttrCopy::of(clip)), c.want);
    }
}

TEST(Attributes, WhatATargetTakes) {
    // Nothing is set on this cut, so the lists below follow from the kinds of source and target,
    // not from what the copy would offer.
    const AttrCopy from_cut = AttrCopy::of(video_cut());
    const Ids all(order().begin(), order().end());
    struct Case {
        const char* name;
        Copied target;
        std::uint8_t kind;
        Ids want;
    };
    // A picture cut takes neither speed nor sound attributes. An empty soundOff object is enough
    // to make the video cut count as having sound. Blend goes to layers alone, and a text layer
    // swaps animation for its own style and motion.
    const Case cases[] = {
        {"a picture cut",
         picture_cut(),
         KIND_CUT,
         {"position", "opacity", "cropFlip", "chroma", "mask", "animation", "adjust", "hsl", "curves", "wheels",
          "adjustMask", "filter"}},
        {"a video cut with sound",
         video_cut(R"({"soundOff": {}})"),
         KIND_CUT,
         {"position", "opacity", "cropFlip", "chroma", "mask", "animation", "speed", "adjust", "hsl", "curves",
          "wheels", "adjustMask", "filter", "volume", "fillChannel", "denoise", "voiceFx"}},
        {"a text layer",
         layer_of("glyphworks"),
         KIND_LAYER,
         {"position", "opacity", "blend", "textStyle", "textMotion"}},
        {"a chart layer", layer_of("chart"), KIND_LAYER, {"position", "opacity", "blend", "animation"}},
        {"a gap", clips::scripted_gap(0, 1), KIND_CUT, {}},
        {"music", music_of(), KIND_MUSIC, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attrs_fit(from_cut, all, c.kind, c.target), c.want);
    }
    model::Item bare = picture_cut();
    bare.edit_shot().visual.reset();
    // Without a visual there is no picture to crop, mask or grade, so three attributes remain.
    EXPECT_EQ(attrs_fit(from_cut, all, KIND_CUT, bare), (Ids{"position", "opacity", "animation"}));
    EXPECT_EQ(attrs_fit(AttrCopy::of(music_of()), all, KIND_MUSIC, music_of()),
              (Ids{"volume", "fades", "duck", "fillChannel", "voiceFx"}));
    EXPECT_TRUE(copy_has_keys(AttrCopy::of(layer_of("", R"({"keys": {"mask.feather": [{"t": 1}]}})")), {"mask"}));
    // A track with an empty list does not count as having keys.
    EXPECT_FALSE(copy_has_keys(AttrCopy::of(layer_of("", R"({"keys": {"mask.feather": []}})")), {"mask"}));
}

TEST(AttributePaste, CutsAndLayers) {
    const AttrCopy speedy = AttrCopy::of(video_cut(R"({"curve": {"name": "hero"}})"));
    model::Item target = video_cut(R"({"speed": 3, "pitch": true, "opacity": 0.5})");
    auto& shot = target.edit_shot();
    // From 3.5 s on, 4 s of footage hold just 0.5 s, too little for the 2 s cut, so the paste has
    // to move the offset back.
    shot.visual.edit().extra["durationSeconds"] = 4;
    shot.video_offset = 3.5;
    // Speed, pitch and curve are one group: the target's speed 3 and pitch go although the source
    // sets neither, and opacity is left alone.
    model::Item out = paste_attrs_on_cut(target, speedy, {"speed"}, PasteOpts{});
    EXPECT_EQ(clips::kept_text(out), R"({"opacity":0.5,"curve":{"name":"hero"}})");
    EXPECT_LT(out.shot().video_offset, 3.5);  // refitted inside the footage

    const AttrCopy keyed = AttrCopy::of(video_cut(R"({"keys": {"opacity": [{"t": 1, "v": 0}, {"v": 1}]}})"));
    PasteOpts stretch;
    stretch.scale_keys = ScaleKeys::Yes;
    overlays::Overlay layer = layer_of("", R"({"opacity": 0.4, "blend": "screen"})");
    // The key at 1 s of the 2 s cut lands at 1 * 3 / 2 = 1.5 s on the layer. A key without a time
    // passes unchanged. The layer's own opacity and blend go, since the source has neither as a
    // plain value.
    overlays::Overlay pasted = paste_attrs_on_overlay(layer, keyed, {"opacity", "blend"}, stretch);
    EXPECT_EQ(json::to_text(pasted.extra), R"({"keys":{"opacity":[{"t":1.5,"v":0},{"v":1}]}})");

    model::Item graded = video_cut(R"({"grade": {"hsl": {"a": 1}}})");
    // Clearing the last grade part removes the emptied grade object too.
    EXPECT_EQ(clips::kept_text(paste_attrs_on_cut(graded, AttrCopy::of(video_cut()), {"hsl"}, PasteOpts{})), "{}");

    const model::Item quiet = video_cut(R"({"soundOff": {"denoise": true}})");
    // An unset volume is written as 0 dB inside soundOff, next to the denoise flag that was not
    // pasted.
    EXPECT_EQ(clips::kept_text(paste_attrs_on_cut(quiet, AttrCopy::of(video_cut()), {"volume"}, PasteOpts{})),
              R"({"soundOff":{"denoise":true,"volumeDb":0}})");
    EXPECT_EQ(paste_attrs_on_cut(quiet, AttrCopy::of(music_of()), {"volume"}, PasteOpts{}), quiet);
}

TEST(AttributePaste, TextStyleGoesThroughTheRemeasure) {
    overlays::Overlay source = layer_of("glyphworks");
    source.visual.extra["graphic"].as_object()["typography"] = json::Object{{"font", "Serif"}};
    overlays::Overlay target = layer_of("glyphworks");
    PasteOpts opts;
    opts.remeasure = [](const overlays::Overlay& l, const json::Value& graphic) {
        overlays::Overlay fitted = l;
        fitted.end = graphic.as_object().contains("typography") ? 9 : 1;
        return fitted;
    };
    const overlays::Overlay out = paste_attrs_on_overlay(target, AttrCopy::of(source), {"textStyle"}, opts);
    EXPECT_EQ(out.end, 9);
    EXPECT_TRUE(out.visual.extra.at("graphic").as_object().contains("typography"));
    // A chart takes no text style, so the layer comes back with its old end, not the 1 the hook
    // would give.
    EXPECT_EQ(paste_attrs_on_overlay(layer_of("chart"), AttrCopy::of(source), {"textStyle"}, opts), layer_of("chart"));
}

TEST(AttributePaste, MusicClips) {
    music::MusicClip source = music_of();
    source.fade_in = 3;
    source.fade_out = 3;
    source.duck = false;
    source.volume_db = -8;
    source.volume_keys = std::vector<music::VolumeKey>{{1, -4}};
    // The target is 4 s long and two fades of 3 s do not fit: the fade in keeps its 3 s and the
    // fade out gets the remaining 1 s. The volume keys travel with the volume.
    const music::MusicClip out =
        paste_attrs_on_music(music_of(), AttrCopy::of(source), {"fades", "volume", "duck"}, PasteOpts{});
    EXPECT_EQ(out.fade_in, 3);
    EXPECT_EQ(out.fade_out, 1);
    EXPECT_EQ(out.volume_db, -8);
    EXPECT_FALSE(out.duck);
    ASSERT_TRUE(out.volume_keys);
    EXPECT_EQ(out.volume_keys->front().t, 1);
    EXPECT_EQ(paste_attrs_on_music(music_of(), AttrCopy::of(video_cut()), {"volume"}, PasteOpts{}), music_of());
}

TEST(AttributeReset, RemovesSetGroupsOnly) {
    model::Item cut = video_cut(R"({"opacity": 0.3, "chosen": true, "keys": {"opacity": [{"t": 1}]}})");
    // The chosen flag belongs to no attribute group, so a reset leaves it.
    EXPECT_EQ(clips::kept_text(reset_cut(cut)), R"({"chosen":true})");
    EXPECT_EQ(reset_cut(video_cut(R"({"chosen": true})")), video_cut(R"({"chosen": true})"));

    overlays::Overlay text = layer_of("glyphworks", R"({"opacity": 0.3})");
    text.visual.extra["graphic"].as_object()["typography"] = json::Object{{"font", "Serif"}};
    const overlays::Overlay reset = reset_overlay(text);
    EXPECT_TRUE(reset.extra.empty());
    EXPECT_EQ(reset.visual, text.visual);  // its text style stays

    music::MusicClip m = music_of(R"({"voice": "robot", "pan": 1})");
    m.duck = true;
    m.volume_db = -5;
    const music::MusicClip plain = reset_music(m);
    EXPECT_TRUE(plain.duck);
    EXPECT_EQ(plain.volume_db, 0);
    // The voice goes with its group, but pan is not an attribute here and stays.
    EXPECT_EQ(json::to_text(plain.extra), R"({"pan":1})");
}
