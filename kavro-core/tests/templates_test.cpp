/*
 * Takes a template through its life: made from a project, written to JSON and read back, kept in a
 * list, then filled with new visuals and fitted to a new length. The project comes from
 * own_source, which mixes parts a template keeps with parts it drops, so one conversion shows
 * both. The JSON tests convert that same project and then alter the written text one key at a
 * time. The tests of filling and fitting build their templates by hand, with lengths and times
 * chosen close to the limits they check. Checks on the result itself use ASSERT where later lines
 * read through it.
 */
#include "kavro_core/templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_core/own_track.h"
#include "support/clips.h"

namespace {

namespace json = kavro_core::json;
namespace templates = kavro_core::templates;
namespace clips = kavro_core::test_clips;
using kavro_core::effects::EffectClip;
using kavro_core::model::Visual;
using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;
using kavro_test::keys_of;
using kavro_test::object;
using templates::TemplateSource;
using templates::VideoTemplate;

// `visual` must be JSON text that reads as a visual, since the result is unwrapped with no check
// of its own. The id is what the tests later look for to see which layers survived.
Overlay layer_showing(std::string id, std::uint64_t lane, double start, double end, std::string_view visual) {
    Overlay o;
    o.id = std::move(id);
    o.lane = lane;
    o.start = start;
    o.end = end;
    o.visual = kavro_core::model::read_visual_text(visual).value();
    return o;
}

// Url and title are the same for every song, so only the id, the source and the times can explain
// why one is kept and another dropped.
MusicClip song(std::string id, std::string source, double start, double end) {
    MusicClip m;
    m.id = std::move(id);
    m.start = start;
    m.end = end;
    m.track.source = std::move(source);
    m.track.url = "https://example.org/a.mp3";
    m.track.title = "A";
    return m;
}

// The first three visuals carry a "graphic" object and differ only in its kind; the picture and
// the clip have a path instead. template_from keeps layers by this difference, so a new graphic
// kind needs its own constant and a layer in own_source.
constexpr std::string_view TEXT = R"({"id":"t","kind":"image","graphic":{"kind":"glyphworks"}})";
constexpr std::string_view SHAPE = R"({"id":"s","kind":"image","graphic":{"kind":"glyphworks-shape"}})";
constexpr std::string_view CHART = R"({"id":"c","kind":"image","graphic":{"kind":"chart"}})";
constexpr std::string_view PICTURE = R"({"id":"p","kind":"image","path":"a.png"})";
constexpr std::string_view CLIP = R"({"id":"v","kind":"video","path":"a.mp4"})";

// Gives a source that converts successfully as it stands. Tests of refusal change one or two of
// its members, so whatever fails then comes from that change.
TemplateSource own_source() {
    TemplateSource s;
    s.own = true;
    s.frame = "9:16";
    s.orientation = "portrait";
    // Two cuts with a gap between them. The first holds a transition, which an opening scene may
    // not keep, and a key that no template stores; the second is the clip and lists its opacity
    // ahead of its transition, so the order of the written keys can be checked too.
    s.items = clips::track({
        clips::scripted_cut(0, 2.0004,
                            R"({"transitionIn":{"type":"fade","duration":0.5},"filter":"warm","chosen":true})"),
        clips::scripted_gap(2.0004, 3),
        clips::scripted_cut(3, 5.0006,
                            R"({"opacity":0.5,"transitionIn":{"type":"wipe","duration":0.3},"crop":{"x":1}})", true),
    });
    // Each layer has its own lane, and kept and dropped ones are mixed: a, d and e stay while b, c
    // and f go. The last has neither a path nor a graphic, which shows that being an image is not
    // enough.
    s.overlays = {layer_showing("a", 0, 0, 1, TEXT),  layer_showing("b", 1, 0, 1, PICTURE),
                  layer_showing("c", 2, 0, 1, CLIP),  layer_showing("d", 3, 0, 1, SHAPE),
                  layer_showing("e", 4, 0, 1, CHART), layer_showing("f", 5, 0, 1, R"({"id":"x","kind":"image"})")};
    s.effects = {clips::effect("e1", 0, 0, 1), clips::effect("e2", 0, 1, 2)};
    // Only the source sets these two songs apart in kind, and it alone decides that m1 is left
    // out.
    s.music = {song("m1", "file", 0, 3), song("m2", "jamendo", 0, 3)};
    return s;
}

// The name is given with plain spaces and an ideographic space (U+3000) around it, so trimming
// only ASCII white space would fail here.
TEST(TemplateFrom, KeepsScenesLooksAndTheKeptLayers) {
    const auto t =
        templates::template_from(own_source(), "  Beach day \u3000", "tpl-0123456789ab", "2026-01-02T03:04:05.006Z");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Beach day");
    EXPECT_EQ(t->frame, "9:16");
    EXPECT_EQ(t->orientation, "portrait");
    ASSERT_EQ(t->slots.size(), 2u) << "the gap gives no scene";
    // 2.0004 s rounds to a whole 2, written as an integer; 2.0006 to 2.001. The first scene loses its transition
    // and the slot's last key takes its place; keys outside the look table ("chosen") are not kept.
    EXPECT_EQ(json::to_text(t->slots[0]), R"({"length":2,"kind":"image","filter":"warm"})");
    // The cut stored opacity before transitionIn, yet the slot has transitionIn first: the order
    // of look keys is not taken from the cut. Being the second scene, it may keep its transition.
    EXPECT_EQ(json::to_text(t->slots[1]),
              R"({"length":2.001,"kind":"video","transitionIn":{"type":"wipe","duration":0.3},"opacity":0.5,)"
              R"("crop":{"x":1}})");
    std::vector<std::string> ids;
    for (const auto& o : t->overlays) ids.push_back(o.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "d", "e"})) << "text, shape and chart layers only";
    EXPECT_EQ(t->effects.size(), 2u);
    ASSERT_EQ(t->music.size(), 1u);
    EXPECT_EQ(t->music[0].id, "m2") << "the user's own music files stay behind";
}

// Layers, effects and music stay in the source in every case, so they alone never make a template:
// it takes own footage and at least one cut with a visual.
TEST(TemplateFrom, RefusesWhatHasNoScene) {
    struct Case {
        const char* what;
        bool own;
        kavro_core::lists::List<kavro_core::model::Item> items;
    };
    // A cut that is not a gap but shows nothing, which is a different reason for giving no scene
    // than the gaps in the case before it.
    kavro_core::model::Item blank = clips::scripted_cut(0, 1);
    blank.edit_shot().visual.reset();
    const Case cases[] = {
        {"not own footage", false, {clips::scripted_cut(0, 1)}},
        {"gaps only", true, {clips::scripted_gap(0, 1), clips::scripted_gap(1, 2)}},
        {"cuts without a visual", true, {blank}},
        {"nothing", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemplateSource s = own_source();
        s.own = c.own;
        s.items = c.items;
        EXPECT_FALSE(templates::template_from(s, "x", "tpl-000000000000", "now"));
    }
    // A name of white space only is no ground for refusal: the source is otherwise good, and the
    // template gets a default name instead.
    TemplateSource s = own_source();
    EXPECT_EQ(templates::template_from(s, " \t ", "tpl-000000000000", "now")->name, "Template");
}

// The trip goes through JSON text and not just through the object, so numbers and key order must
// survive printing and parsing as well.
TEST(TemplateJson, RoundTripsInKeyOrderAndAsAnArray) {
    const auto t = templates::template_from(own_source(), "Beach", "tpl-0123456789ab", "2026-01-02T03:04:05.006Z");
    ASSERT_TRUE(t);
    const json::Object written = templates::write_template(*t);
    EXPECT_EQ(keys_of(written), "v,id,name,createdAt,frame,orientation,slots,overlays,effects,music");
    const auto back = templates::read_template(json::parse(json::to_text(written)).value());
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, *t);

    // In the array form the position stands for the key, so the values are pushed in the order
    // write_template gave them. Changing that order would change what an array means, even though
    // the object form would still read.
    json::Array as_array;
    for (const auto& kv : written) as_array.push_back(kv.value());
    const auto from_array = templates::read_template(json::Value(as_array));
    ASSERT_TRUE(from_array) << from_array.error().message;
    EXPECT_EQ(*from_array, *t);

    // The same template is listed twice and both copies come back: reading a list does not merge
    // equal ids, which is the work of keep_template.
    const auto list = templates::read_templates(json::Value(templates::write_templates({*t, *t})));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
}

TEST(TemplateJson, RefusesBadTemplates) {
    const auto good = templates::template_from(own_source(), "Beach", "tpl-0123456789ab", "now");
    ASSERT_TRUE(good);
    const std::string text = json::to_text(templates::write_template(*good));
    // Replaces the key's value, or adds the key when the template has none of that name. Each call
    // starts again from the good text, so a case holds exactly one change.
    auto with = [&](std::string_view key, std::string_view value) {
        json::Object o = object(text);
        o[key] = json::parse(value).value();
        return json::to_text(o);
    };
    auto without = [&](std::string_view key) {
        json::Object o = object(text);
        o.erase(key);
        return json::to_text(o);
    };
    struct Case {
        std::string text;
        // The exact message expected; when empty, the case checks only that reading fails.
        std::string error;
    };
    // The value 256 is one past the largest u8, 255, so it fails on range, while 1.5 fails on
    // type. The array of three is refused for its length before its elements could matter.
    const Case cases[] = {
        {without("music"), "missing field `music`"},
        {with("v", "256"), "invalid value: integer `256`, expected u8"},
        {with("v", "1.5"), "invalid type: floating point `1.5`, expected u8"},
        {with("name", "7"), "invalid type: integer `7`, expected a string"},
        {with("slots", "[1]"), "invalid type: integer `1`, expected a map"},
        {with("overlays", "{}"), ""},
        {"[1,2,3]", "invalid length 3, expected 10 elements"},
        {"\"x\"", "invalid type: string \"x\", expected struct VideoTemplate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = templates::read_template(json::parse(c.text).value());
        ASSERT_FALSE(read);
        if (!c.error.empty()) {
            EXPECT_EQ(read.error().message, c.error);
        }
    }
    // Keys other than the ten are ignored.
    EXPECT_TRUE(templates::read_template(json::parse(with("extra", "1")).value()));
    // One bad template fails the whole list.
    EXPECT_FALSE(templates::read_templates(json::parse("[" + text + "," + without("id") + "]").value()));
}

// The doubled key has to be written as raw text, because a json::Object holds one value for a key
// and would hide the repeat. All ten keys are there, so nothing but the second "v" can cause the
// error.
TEST(TemplateJson, ADuplicatedKeyFailsInAListAndInTheDocument) {
    const std::string doubled = R"({"v":1,"v":1,"id":"a","name":"n","createdAt":"c","frame":"9:16",)"
                                R"("orientation":"portrait","slots":[],"overlays":[],"effects":[],"music":[]})";
    EXPECT_EQ(templates::parse_with_templates("[" + doubled + "]").error().message, "duplicate field `v`");
    EXPECT_EQ(templates::parse_with_templates(R"({"night":true,"templates":[)" + doubled + "]}").error().message,
              "duplicate field `v`");
    // Elsewhere a repeated key keeps its last value, as any JSON read does.
    EXPECT_TRUE(templates::parse_with_templates(R"({"night":true,"night":false,"x":{"v":1,"v":2}})"));
}

// Each template goes in at the front, so after ids 0 to 20 the list runs from tpl-20 down to
// tpl-1, and tpl-0 is the one pushed out.
TEST(KeepTemplate, NewestFirstUniqueIdsAtMostTwenty) {
    std::vector<VideoTemplate> list;
    for (int i = 0; i < 21; ++i) {
        VideoTemplate t;
        t.id = "tpl-" + std::to_string(i);
        list = templates::keep_template(std::move(list), t);
    }
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().id, "tpl-20");
    EXPECT_EQ(list.back().id, "tpl-1") << "the oldest went";
    // Keeping a known id again takes out the old entry first: 20 less 1 plus 1 is still 20, so no
    // other template is lost. The size and the count of one are both needed to show this.
    VideoTemplate again;
    again.id = "tpl-5";
    again.name = "new";
    list = templates::keep_template(std::move(list), again);
    EXPECT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().name, "new");
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const VideoTemplate& t) { return t.id == "tpl-5"; }), 1);
}

Visual pic(std::string id) { return Visual{std::move(id), "image", {}}; }
// The clip's length is kept among the visual's extra keys, where filled_items finds it when it
// shortens a scene.
Visual footage_visual(std::string id, double seconds) {
    return Visual{std::move(id), "video", object(R"({"durationSeconds":)" + std::to_string(seconds) + "}")};
}

// The turn advances with each empty pick and not with the position: the empty places 1, 3 and 4
// take A, B and A. Going by position, place 1 would have taken B. With nothing chosen there is
// nothing to repeat, and the result is empty.
TEST(SlotVisuals, EmptyPicksRepeatTheChosenInTurn) {
    const Visual a = pic("A");
    const Visual b = pic("B");
    const auto out = templates::slot_visuals({a, std::nullopt, b, std::nullopt, std::nullopt});
    std::vector<std::string> ids;
    for (const auto& v : out) ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "A", "B", "B", "A"}));
    EXPECT_TRUE(templates::slot_visuals({std::nullopt, std::nullopt}).empty());
}

// The first scene has a transition it must lose and is longer than the test's 3 s clip; the last
// has no length at all.
VideoTemplate three_scenes() {
    VideoTemplate t;
    t.slots = {object(R"({"length":5,"kind":"video","transitionIn":{"type":"fade"},"filter":"warm"})"),
               object(R"({"length":2,"kind":"image","transitionIn":{"type":"wipe"}})"), object(R"({"kind":"image"})")};
    return t;
}

// Scene 0 takes V and lasts the smaller of 5 and 3, so it ends at 3; scene 1 takes P for its full
// 2 and ends at 5; scene 2 takes V again and stays at 5. That last slot is of kind image and still
// gets the clip, so the kind does not limit which visual goes in.
TEST(FilledItems, ScenesTakeVisualsInTurnAndShortClipsShortenTheirScene) {
    const VideoTemplate t = three_scenes();
    const auto cuts = templates::filled_items(t, {footage_visual("V", 3), pic("P")});
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_EQ(clips::spans(cuts), (clips::Spans{{0, 3}, {3, 5}, {5, 5}}))
        << "the 3 s clip cuts its 5 s scene; a scene without length lasts 0";
    EXPECT_EQ(cuts[2].shot().visual->id, "V") << "visuals start over";
    EXPECT_EQ(clips::kept_text(cuts[0]), R"({"filter":"warm","sound":{"volumeDb":0}})")
        << "the first cut never takes a transition; a clip is heard";
    // A picture gets no sound key, and a scene after the first keeps its transition.
    EXPECT_EQ(clips::kept_text(cuts[1]), R"({"transitionIn":{"type":"wipe"}})");
    EXPECT_EQ(json::to_text(cuts[1].shot().motion), json::to_text(kavro_core::own_track::neutral_motion()));
    EXPECT_EQ(clips::indexes(cuts), (std::vector<std::uint64_t>{0, 1, 2}));

    EXPECT_EQ(templates::filled_items(t, {pic("A"), pic("B"), pic("C"), pic("D"), pic("E")})[2].shot().visual->id, "C")
        << "extra visuals are not used";
    // Without visuals, or without scenes, there are no cuts at all rather than cuts with nothing
    // to show.
    EXPECT_TRUE(templates::filled_items(t, {}).empty());
    EXPECT_TRUE(templates::filled_items(VideoTemplate{}, {pic("A")}).empty());
}

// What is left before second 10 decides, and each sort of layer has its own least length. An
// overlay with 0.6 s left stays and one with 0.4 s goes; an effect stays with 0.15 s and goes with
// 0.05 s; music stays with 0.5 s and goes with 0.4 s.
TEST(FitLayers, CutsOrDropsWhatRunsPastTheNewEnd) {
    VideoTemplate t;
    t.overlays = {layer_showing("keep", 0, 0, 10, TEXT), layer_showing("short", 1, 9.6, 12, TEXT),
                  layer_showing("cut", 2, 9.4, 12, TEXT), layer_showing("late", 3, 11, 12, TEXT)};
    t.effects = {clips::effect("e-cut", 0, 9.85, 12), clips::effect("e-drop", 0, 9.95, 12)};
    t.music = {song("m-cut", "jamendo", 9.5, 12), song("m-drop", "jamendo", 9.6, 12)};
    const auto fitted = templates::fit_layers(t, 10);
    // With "short" and "late" gone, lane 1 is free and "cut" moves down to it from lane 2.
    std::vector<std::pair<std::string, std::uint64_t>> layers;
    for (const auto& o : fitted.overlays) layers.emplace_back(o.id, o.lane);
    EXPECT_EQ(layers, (std::vector<std::pair<std::string, std::uint64_t>>{{"keep", 0}, {"cut", 1}}))
        << "lanes are made dense again";
    EXPECT_EQ(fitted.overlays[1].end, 10);
    EXPECT_EQ(fitted.overlays[1].start, 9.4) << "only the end changes";
    ASSERT_EQ(fitted.effects.size(), 1u);
    EXPECT_EQ(fitted.effects[0].id, "e-cut");
    EXPECT_EQ(fitted.effects[0].end, 10);
    ASSERT_EQ(fitted.music.size(), 1u);
    EXPECT_EQ(fitted.music[0].id, "m-cut");
}

}  // namespace

// Values of the wrong type read as 0 or as no clip instead of failing: the text "3" is no length,
// and "Video" with a capital is not a clip. A negative length comes back unchanged, so callers
// cannot count on zero or more.
TEST(TemplateSlot, LengthAndKindReadAsTheScenesShowThem) {
    struct Case {
        const char* slot;
        double length;
        bool clip;
    };
    const Case cases[] = {
        {"{}", 0, false},
        {R"({"length":2.5,"kind":"video"})", 2.5, true},
        {R"({"length":"3","kind":"image"})", 0, false},
        {R"({"length":null,"kind":"Video"})", 0, false},
        {R"({"length":-1,"kind":7})", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const json::Object slot = object(c.slot);
        EXPECT_EQ(templates::slot_length(slot), c.length);
        EXPECT_EQ(templates::slot_takes_clip(slot), c.clip);
    }
}
