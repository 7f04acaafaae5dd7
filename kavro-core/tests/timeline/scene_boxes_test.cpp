// Box rules shared by every clip box, layer boxes and music volume lines.
#include "kavro_core/timeline/scene.h"
#include "timeline/scene_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_core;
using namespace kavro_core::timeline::scene;
using namespace scene_test;

namespace {

// An empty main track for tests that look at one layer box or volume line. It stands at namespace
// scope, so it outlives the inputs built from it.
const kavro_core::lists::List<model::Item> NO_CUTS;

// The project is 100 s long, which plays no part in the expected values below. The frame rate can
// be changed because timecodes depend on it.
SceneInput input(double fps = 30) { return SceneInput(NO_CUTS, 100, fps); }

}  // namespace

TEST(BoxRules, WidthNarrowAndLengthText) {
    struct Case {
        double length;
        double scale;
        double width;
        bool narrow;
        std::optional<std::string> length_text;
    };
    // The negative length falls back to the 1-pixel minimum. 2.25 is exact in binary, so "2.3s"
    // shows that a tie is rounded up and not to the even digit.
    const Case cases[] = {
        {0.005, 100, 1, true, std::nullopt},  // half a pixel still gets a 1-pixel box
        {0.06, 100, 5, true, std::nullopt},
        {0.07, 100, 6, false, std::nullopt},
        {38.9, 1, 37.9, false, std::nullopt},
        {39, 1, 38, false, "39.0s"},
        {2.25, 100, 224, false, "2.3s"},
        {0.05, 2000, 99, false, "0.1s"},  // 0.05 is slightly above its decimal form, so it rounds up
        {-1, 10, 1, true, std::nullopt},
    };
    const SceneInput in = input();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " s at " << c.scale);
        const ClipDraw d = overlay_clip(in, layer("a", 0, 0, c.length), false, c.scale);
        // The width is compared with a tolerance because products such as 0.07 × 100 are not
        // exact, while x is exact: a start of 0 leaves just the 16-pixel left margin.
        EXPECT_DOUBLE_EQ(d.width, c.width);
        EXPECT_EQ(d.x, 16);
        EXPECT_EQ(d.narrow, c.narrow);
        EXPECT_EQ(d.length, c.length_text);
    }
}

// The length is first turned into a whole number of frames at the true rate, then split by the
// rounded rate. 3725.5 × 29.97 gives 111,653 frames, which at 30 a second is 3,721 s and 23
// frames. A rate of 0 yields an all-zero timecode.
TEST(BoxRules, TimecodeCountsWholeFramesAtTheRoundedRate) {
    struct Case {
        double length;
        double fps;
        std::string text;
    };
    const Case cases[] = {
        {3725.5, 29.97, "01:02:01:23"},  // 111,653 frames counted 30 to the second
        {2, 30, "00:00:02:00"},         {0.5, 24, "00:00:00:12"},
        {1.5, 25, "00:00:01:13"},      // 37.5 frames round up to 38
        {360000, 30, "100:00:00:00"},  // hours are not wrapped
        {1, 0, "00:00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " s at " << c.fps);
        EXPECT_EQ(overlay_clip(input(c.fps), layer("a", 0, 0, c.length), false, 10).timecode, c.text);
    }
}

// The wave covers the stretch of source that the clip plays: from the video offset to the offset
// plus length times speed. Four seconds from offset 3 end at 7, or at 11 when played twice as
// fast. The last value is the gain, 10^(dB/20), so 0 dB is 1.
TEST(BoxRules, WaveformOfTheClipsOwnSound) {
    // The layer sits on lane 2 from 10 s to 14 s. The cases differ in the JSON settings alone, so
    // a missing wave can be traced to one setting.
    auto video = [](std::string_view extra) {
        overlays::Overlay o = layer("a", 2, 10, 14, "video");
        o.video_offset = 3;
        o.extra = object(extra);
        return o;
    };
    struct Case {
        std::string label;
        overlays::Overlay layer;
        bool muted;
        std::optional<WaveDraw> wave;
    };
    const Case cases[] = {
        {"sound at -6 dB", video(R"({"sound":{"volumeDb":-6}})"), false,
         WaveDraw{"ov-a", 3, 7, std::pow(10.0, -6.0 / 20)}},
        {"twice as fast", video(R"({"sound":{"volumeDb":0},"speed":2})"), false, WaveDraw{"ov-a", 3, 11, 1}},
        {"silent at -60 dB", video(R"({"sound":{"volumeDb":-60}})"), false, std::nullopt},
        {"no sound settings", video(R"({"speed":2})"), false, std::nullopt},
        {"switched off", video(R"({"sound":{"volumeDb":0},"off":true})"), false, std::nullopt},
        {"muted row", video(R"({"sound":{"volumeDb":0}})"), true, std::nullopt},
        {"a picture",
         [] {
             // This has the same sound settings as the audible video case, so the picture kind by
             // itself is what removes the wave.
             overlays::Overlay o = layer("a", 2, 10, 14, "image");
             o.extra = object(R"({"sound":{"volumeDb":0}})");
             return o;
         }(),
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SceneInput in = input();
        // The row id must match the lane the layer is on, here 2, for the mute to apply.
        if (c.muted) in.muted.insert(TrackId{TrackId::Kind::Overlay, 2});
        in.muted.insert(TrackId{TrackId::Kind::Overlay, 1});  // another lane does not matter
        EXPECT_EQ(overlay_clip(in, c.layer, false, 10).wave, c.wave);
    }
}

// The curve is drawn for video from 24 pixels up. The samples are relative to the fastest one,
// which is 1; the ends run at speed 1 against a peak of 4, about a quarter, hence the bound of
// 0.3.
TEST(BoxRules, SpeedSamplesOnWideFootageWithACurve) {
    // The points pair a position in the clip with a speed. Both layers get this same curve, so the
    // kind is the one thing that differs between them.
    const json::Object curve = object(R"({"curve":{"name":"montage","points":[[0,1],[0.5,4],[1,1]]}})");
    overlays::Overlay video = layer("a", 0, 0, 2.5, "video");
    video.extra = curve;
    overlays::Overlay picture = layer("b", 0, 0, 2.5, "image");
    picture.extra = curve;
    const SceneInput in = input();

    // 2.5 s at 10 pixels per second is 25 pixels less 1, exactly the smallest width with a curve.
    const ClipDraw wide = overlay_clip(in, video, false, 10);  // 24 pixels
    ASSERT_TRUE(wide.speed);
    EXPECT_EQ(wide.speed->size(), 24u);
    EXPECT_EQ(wide.speed->front(), wide.speed->back());
    EXPECT_LT(wide.speed->front(), 0.3);
    EXPECT_EQ(*std::max_element(wide.speed->begin(), wide.speed->end()), 1);
    EXPECT_FALSE(overlay_clip(in, video, false, 9.9).speed);  // 23.75 pixels
    EXPECT_FALSE(overlay_clip(in, picture, false, 10).speed);
}

// A text graphic shows its label in a smaller box than footage does: 30 pixels are enough for the
// first and too few for the second. An empty text from the hook counts as no label, however wide
// the box is.
TEST(OverlayClip, LabelNeedsRoomByKind) {
    struct Case {
        std::string label;
        std::string kind;
        std::optional<std::string_view> graphic;
        double width_px;
        std::string hook_text;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {"text graphic 30 px", "image", "text", 30, "Title", "Title"},
        {"text graphic 19 px", "image", "text", 19, "Title", std::nullopt},
        {"video 30 px", "video", std::nullopt, 30, "Beach", std::nullopt},
        {"video 80 px", "video", std::nullopt, 80, "Beach", "Beach"},
        {"empty text", "image", "shape", 100, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SceneInput in = input();
        in.overlay_label = [&](const overlays::Overlay&) { return c.hook_text; };
        // The extra pixel makes up for the one each box loses: 30 pixels need 3.1 s at scale 10.
        const overlays::Overlay o = layer("a", 0, 0, (c.width_px + 1) / 10, c.kind, c.graphic);
        EXPECT_EQ(overlay_clip(in, o, false, 10).label, c.shown);
    }
    // Without a hook there is no label.
    EXPECT_FALSE(overlay_clip(input(), layer("a", 0, 0, 100), false, 10).label);
}

// The badge groups graphic kinds into two families. A kind outside both, or a layer without a
// graphic, gets no badge.
TEST(OverlayClip, FieldsOfALayerBox) {
    struct Case {
        std::optional<std::string_view> graphic;
        Graphic badge;
    };
    const Case cases[] = {
        {"text", Graphic::TextLike},
        {"chart", Graphic::TextLike},
        {"glyphworks", Graphic::TextLike},
        {"shape", Graphic::ShapeLike},
        {"sticker", Graphic::ShapeLike},
        {"animated", Graphic::ShapeLike},
        {"glyphworks-shape", Graphic::ShapeLike},
        {"photo", Graphic::None},
        {std::nullopt, Graphic::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphic.value_or("none"));
        EXPECT_EQ(overlay_clip(input(), layer("a", 0, 0, 1, "image", c.graphic), false, 10).graphic, c.badge);
    }

    overlays::Overlay o = layer("a", 3, 1, 2, "video");
    o.extra = object(R"({"off":true})");
    const ClipDraw d = overlay_clip(input(), o, false, 10);
    EXPECT_EQ(d.thumb, "thumb-ov-a");
    EXPECT_TRUE(d.video);
    EXPECT_TRUE(d.layer);
    EXPECT_TRUE(d.off);
    // A layer is not a cut, so the index and the badges that belong to cuts keep their defaults.
    EXPECT_EQ(d.index, 0u);
    EXPECT_EQ(d.weak, Weak::None);
    EXPECT_EQ(d.vision, Vision::None);
    EXPECT_FALSE(d.picked || d.linked || d.gap || d.dimmed || d.has_item || d.flagged);
    EXPECT_FALSE(d.anim_in || d.anim_out || d.compound);
}

// A layer is picked when it is the single picked one or is in the picked set. The link mark needs
// both the argument of the call and the switch for the layer's kind.
TEST(OverlayClip, PickedAndLinked) {
    SceneInput in = input();
    in.picked_overlay = "a";
    in.picked_overlays = {"b"};
    EXPECT_TRUE(overlay_clip(in, layer("a", 0, 0, 1), false, 10).picked);
    EXPECT_TRUE(overlay_clip(in, layer("b", 0, 0, 1), false, 10).picked);
    EXPECT_FALSE(overlay_clip(in, layer("c", 0, 0, 1), false, 10).picked);

    // Texts follow by default, pictures do not; without `link` nothing is marked.
    const overlays::Overlay text = layer("t", 0, 0, 1, "image", "text");
    const overlays::Overlay picture = layer("p", 0, 0, 1);
    EXPECT_TRUE(overlay_clip(in, text, true, 10).linked);
    EXPECT_FALSE(overlay_clip(in, picture, true, 10).linked);
    in.link_kinds.pictures_and_videos = true;
    EXPECT_TRUE(overlay_clip(in, picture, true, 10).linked);
    EXPECT_FALSE(overlay_clip(in, text, false, 10).linked);
    EXPECT_FALSE(overlay_clip(in, picture, false, 10).linked);
}

// Levels map from -60 to 20 dB onto 0 to 1, so -20 dB is 40/80. The line runs from the clip's
// start at 116 to its end at 216.
TEST(VolumeOf, FlatLineWithoutKeys) {
    music::MusicClip m = song("m", 0, 10, 20);
    m.volume_db = -20;
    const VolumeDraw v = volume_of(m, 10);
    EXPECT_EQ(v.line, (std::vector<Point>{{116, 0.5}, {216, 0.5}}));
    EXPECT_TRUE(v.keys.empty());
    // A key list that is present but empty must draw the same as no list.
    m.volume_keys = std::vector<music::VolumeKey>{};
    EXPECT_EQ(volume_of(m, 10), v);
}

// A key's place is the clip's start plus its source time less the offset: 8 becomes 10 + 8 - 5 =
// 13 s, or 146 pixels. Keys outside the clip are not drawn but still shape the levels interpolated
// at its two ends.
TEST(VolumeOf, KeysInsideTheClipAndLevelsAtItsEnds) {
    music::MusicClip m = song("m", 0, 10, 20);
    m.offset = 5;
    // Source times 2, 8 and 30 lie at timeline 7 (before the clip), 13 and 35 (after it).
    m.volume_keys = std::vector<music::VolumeKey>{{2, -20}, {8, -10}, {30, 0}};
    const VolumeDraw v = volume_of(m, 10);
    EXPECT_EQ(v.keys, (std::vector<Point>{{146, 50.0 / 80}}));
    ASSERT_EQ(v.line.size(), 3u);
    // The key before the offset still sets the level at the start: source time 5, halfway from -20 to -10.
    EXPECT_EQ(v.line[0], (Point{116, 45.0 / 80}));
    EXPECT_EQ(v.line[1], v.keys[0]);
    EXPECT_EQ(v.line[2].x, 216);
    EXPECT_DOUBLE_EQ(v.line[2].y, (-10 + 10 * 7.0 / 22 + 60) / 80);  // source time 15

    // Levels before the first key and after the last are flat.
    m.volume_keys = std::vector<music::VolumeKey>{{6, 20}, {7, -60}};
    // The keys fall at 11 s and 12 s, inside the clip. Their levels of 20 and -60 dB are the two
    // ends of the scale, 1 and 0.
    const VolumeDraw flat = volume_of(m, 10);
    EXPECT_EQ(flat.keys.size(), 2u);
    EXPECT_EQ(flat.line.front().y, 1);
    EXPECT_EQ(flat.line.back().y, 0);

    // Key positions are rounded to the microsecond and may sit a microsecond past the clip's ends.
    m.volume_keys = std::vector<music::VolumeKey>{{5 - 4e-7, 0}, {15 + 4e-7, 0}, {15 + 2e-6, 0}};
    // The first two keys round onto 10 s and 20 s and are kept. The third lies 2 microseconds past
    // the end and is dropped.
    const VolumeDraw edges = volume_of(m, 10);
    EXPECT_EQ(edges.keys, (std::vector<Point>{{116, 0.75}, {216, 0.75}}));
}
