// Effect clips as editing actions on a session with no window: where a new clip lands and what it starts with,
// the refusals and their sentences, replacing an effect, the settings of the details page as one step each, the
// engine controls cleaned against their preset, and clips read from a file with bad values.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/effects.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/session.h"
#include "kavro_qm/library.h"
#include "kavro_render/plan/planner.h"

namespace effect_clips_test {
namespace {

namespace json = kavro_core::json;
namespace fx = kavro_editor::editor::effects;
using kavro_core::effects::EffectClip;
using kavro_editor::editor::Session;

// A control's "layer" is an index into "layers" from 0: "amount" drives the vignette and "size"
// drives the blur's radius. Clips refer to the preset by its appId, "qm:soft-glow".
constexpr const char* SOFT = R"({"kind": "effect", "name": "Soft glow", "appId": "qm:soft-glow", "data": {"preset": {
    "id": "soft-glow", "category": "glow", "layers": [{"use": "blur", "with": {"radius": 0.02}},
    {"use": "vignette", "with": {"amount": 0.4}}],
    "controls": [{"key": "amount", "label": "Amount", "targets": [{"layer": 1, "param": "amount"}]},
                 {"key": "size", "targets": [{"layer": 0, "param": "radius"}]}]}}})";

// Installs the engine presets for one test and removes them afterwards.
struct EnginePresets {
    // Each text has to parse and be a kept item, since both results are used without a check. The
    // finished library replaces the one in force for the whole engine, so this must be built
    // before a test adds a clip that uses one of its presets.
    explicit EnginePresets(std::initializer_list<const char*> items) {
        kavro_core::library::Library lib;
        for (const char* text : items) {
            lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
                *kavro_core::library::kept_item_of(*json::parse(text))));
        }
        kavro_qm::library::set_library(
            std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    }
    // A copy would remove the presets in its own destructor while the first object still needs
    // them.
    EnginePresets(const EnginePresets&) = delete;
    EnginePresets& operator=(const EnginePresets&) = delete;
    ~EnginePresets() { kavro_qm::library::set_library(nullptr); }
};

// A project of `duration` seconds, made from a script unless `kind` says otherwise.
std::unique_ptr<Session> session_of(double duration = 10, std::optional<kavro_core::model::Kind> kind = std::nullopt,
                                    json::Value effects = json::Array{}) {
    // The clips go in as stored JSON under "effects", not as ready EffectClip values, so
    // EditorDoc::make reads and cleans them as it would for a saved project. The tests on bad
    // values and on too many clips depend on this.
    kavro_core::model::Project project;
    project.name = "Trip";
    project.duration = duration;
    project.kind = kind;
    project.extra["effects"] = std::move(effects);
    return std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere"));
}

std::size_t steps(const Session& s) { return s.editing.history.undo_steps().size(); }
// Needs at least one step in the history, because back() on an empty list is undefined.
std::string last_label(const Session& s) { return s.editing.history.undo_steps().back().label; }
// Refers into the document's list, so call it again after an edit or an undo, which may rebuild
// that list.
const EffectClip& clip(const Session& s, std::size_t i = 0) { return s.doc.effects[i]; }

TEST(AddEffect, ANewClipLandsInsideTheProjectOnTheFirstFreeLane) {
    struct Case {
        const char* what;
        double at;
        std::optional<std::uint64_t> lane;
        // For a clip that lands, these are the times after it has been fitted into the project.
        std::optional<double> start, end;  // none: refused
        std::uint64_t landed_lane = 0;
    };
    // A new clip lasts 3 s unless the project ends sooner: at 9 s it gets 1 s, and at 9.95 s the
    // 0.05 s left are too few. A start of -2 is moved to 0, where lanes 0 to 2 are busy, so it
    // lands on lane 3. The wanted lane is used when it is free there; otherwise the first free one
    // is taken, as with lane 7. A clip may start exactly where another ends.
    const Case cases[] = {
        {"near the end", 9.0, std::nullopt, 9.0, 10.0, 0},
        {"under a tenth of a second left", 9.95, std::nullopt, std::nullopt, std::nullopt},
        {"past the end", 12, std::nullopt, std::nullopt, std::nullopt},
        {"before the start", -2, std::nullopt, 0.0, 3.0, 3},
        {"over a busy lane 2", 1, 2, 1.0, 4.0, 3},
        {"over lane 2 where it is free", 3.5, 2, 3.5, 6.5, 2},
        {"over lane 7", 3.5, 7, 3.5, 6.5, 0},
        {"touching a clip's end", 3, std::nullopt, 3.0, 6.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = session_of(10, std::nullopt);
        // Lanes 0 to 2 are busy from 0 to 3 s.
        for (std::uint64_t lane = 0; lane < 3; ++lane) {
            ASSERT_TRUE(fx::add_effect_at(*s, "blur", lane, 0));
        }
        s->messages.clear();
        // Counted after the three clips of the set-up, which are steps of their own.
        const std::size_t before = steps(*s);
        const auto id = fx::add_effect_at(*s, "warm-glow", c.lane, c.at);
        if (!c.start) {
            EXPECT_FALSE(id);
            // A refusal must leave nothing to undo.
            EXPECT_EQ(steps(*s), before);
            EXPECT_EQ(s->messages, std::vector<std::string>{"No room on the Effects track there"});
            continue;
        }
        ASSERT_TRUE(id);
        EXPECT_EQ(steps(*s), before + 1);
        EXPECT_EQ(last_label(*s), "Added Warm Glow");
        // New clips are added at the end of the list, so after the three of the set-up this one
        // has index 3.
        const EffectClip& e = clip(*s, 3);
        EXPECT_EQ(e.id, *id);
        EXPECT_TRUE(e.id.starts_with("fx-"));
        EXPECT_DOUBLE_EQ(e.start, *c.start);
        EXPECT_DOUBLE_EQ(e.end, *c.end);
        EXPECT_EQ(e.lane, c.landed_lane);
        EXPECT_EQ(s->editing.pick.effect, *id) << "the new clip is picked";
    }
}

TEST(AddEffect, APlayheadBetweenTwoFramesStartsTheClipOnTheFrameShownThere) {
    struct Case {
        double fps;
        double at;
        std::int64_t shown;  // the frame the player shows at `at`
    };
    // The frame shown is time times rate, rounded down: 2.079 * 25 = 51.975 shows frame 51, and
    // 4.2 s at 24000/1001 is about 100.7 and shows frame 100.
    const Case cases[] = {
        {30, 1.02, 30},  // past half-way to frame 31: the nearest frame would be the next one
        {30, 1.01, 30},  // before half-way
        {30, 1.0, 30},   // on a frame
        {25, 2.079, 51}, {24000.0 / 1001, 4.2, 100}, {60, 0.0249, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " s at " << c.fps << " fps");
        auto s = session_of();
        // Checks the table against the player's own rule first, so a wrong number in a case is not
        // taken for a fault of the added clip.
        ASSERT_EQ(kavro_core::frame_grid::shown(c.at, c.fps), static_cast<double>(c.shown));
        // Has to be set before the clip is added, since the start is fitted to this rate.
        s->doc.project.options.frame_rate = c.fps;
        ASSERT_TRUE(fx::add_effect_at(*s, "warm-glow", std::nullopt, c.at));
        const EffectClip& e = clip(*s);
        // A start rounded to the nearest frame could lie after the playhead, and the effect would
        // not show on the frame being looked at.
        EXPECT_LE(e.start, c.at);
        // Asks the render planner instead of comparing times, so the start also has to survive the
        // planner's own conversion from seconds to frames.
        const auto on = [&](std::int64_t frame) {
            return !kavro_render::plan::effects_on_frame(s->doc.effects, frame, "all", c.fps).empty();
        };
        EXPECT_TRUE(on(c.shown)) << "the frame shown at the playhead has the effect";
        EXPECT_FALSE(on(c.shown - 1)) << "the frame before it does not";
    }
}

TEST(AddEffect, StartsWithTheStrengthAndMaskOfItsKindAndRefusesMissingPresets) {
    const EnginePresets presets({SOFT});
    struct Case {
        const char* effect;
        double intensity;
        bool mask;
    };
    // Strength and mask depend on the effect: warm-glow starts at 70, the other two at 100, and
    // just part-blur brings a mask. The three clips all start at 0 and so stack up on different
    // lanes.
    const Case cases[] = {{"warm-glow", 70, false}, {"part-blur", 100, true}, {"qm:soft-glow", 100, false}};
    auto s = session_of();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const auto id = fx::add_effect_at(*s, c.effect, std::nullopt, 0);
        ASSERT_TRUE(id);
        // The newest clip is the last in the list, whatever lane it landed on.
        const EffectClip& e = s->doc.effects.back();
        EXPECT_EQ(e.intensity, c.intensity);
        EXPECT_EQ(e.speed, 100);
        EXPECT_EQ(e.apply_to, "all");
        EXPECT_EQ(e.extra.contains("mask"), c.mask);
    }
    EXPECT_EQ(last_label(*s), "Added Soft glow") << "an engine preset is named as the library names it";
    s->messages.clear();
    const std::size_t before = steps(*s);
    // There is room at 5 s, so the refusal comes from the preset not being in the installed
    // library. Its readable name is made from the id: "film-burn" becomes "Film Burn".
    EXPECT_FALSE(fx::add_effect_at(*s, "qm:film-burn", std::nullopt, 5));
    EXPECT_EQ(s->messages, std::vector<std::string>{"“Film Burn” isn’t downloaded on this computer yet."});
    EXPECT_EQ(steps(*s), before);
    // An empty own project takes an effect over 0 to 3 s; a script project of no length takes none.
    auto own = session_of(0, kavro_core::model::Kind::Own);
    // The length of 0 does not count as a lack of room here, as it does for the script project
    // below.
    ASSERT_TRUE(fx::add_effect_at(*own, "blur", std::nullopt, 0));
    EXPECT_DOUBLE_EQ(clip(*own).end, 3);
    auto script = session_of(0, std::nullopt);
    EXPECT_FALSE(fx::add_effect_at(*script, "blur", std::nullopt, 0));
    // A lyric project changes nothing and says nothing.
    auto lyric = session_of(10, kavro_core::model::Kind::Lyric);
    EXPECT_FALSE(fx::add_effect_at(*lyric, "blur", std::nullopt, 0));
    EXPECT_TRUE(lyric->messages.empty());
}

TEST(AddEffect, AFullTrackOfAHundredOverlappingClipsTakesNoMore) {
    json::Array stored;
    // The lanes go round from 0 to 3 and every clip covers the whole 10 s, so clips on the same
    // lane overlap and no gap is left for another.
    for (int i = 0; i < 150; ++i) {
        stored.push_back(json::Object{
            {"id", "e" + std::to_string(i)}, {"lane", i % 4}, {"start", 0}, {"end", 10}, {"effect", "blur"}});
    }
    auto s = session_of(10, kavro_core::model::Kind::Own, stored);
    // An upper bound only: the test does not fix how many of the 150 clips the reader keeps.
    EXPECT_LE(s->doc.effects.size(), kavro_core::effects::SANITIZE_KEEP_LIMIT);
    EXPECT_FALSE(fx::add_effect_at(*s, "blur", std::nullopt, 0));
    EXPECT_EQ(s->messages.back(), "No room on the Effects track there");
}

TEST(ReplaceEffect, SwapsTheEffectKeepingTheClipAndDroppingItsSettings) {
    auto s = session_of();
    const auto id = fx::add_effect_at(*s, "part-blur", std::nullopt, 1);
    ASSERT_TRUE(id);
    // Gives the clip engine values, so that the replacement below has something to drop; the mask
    // came with part-blur and the speed is changed next.
    ASSERT_TRUE(fx::set_qm_value(*s, *id, "amount", 0.5, "k"));
    ASSERT_TRUE(fx::set_effect_speed(*s, *id, 150));
    const std::size_t before = steps(*s);
    // Everything happens in one step. Speed and mask belong to the clip and stay, while the engine
    // values belong to the old effect and go.
    EXPECT_TRUE(fx::replace_effect(*s, *id, "warm-glow"));
    EXPECT_EQ(steps(*s), before + 1);
    EXPECT_EQ(last_label(*s), "Replaced with Warm Glow");
    const EffectClip& e = clip(*s);
    EXPECT_EQ(e.effect, "warm-glow");
    EXPECT_EQ(e.speed, 150);
    EXPECT_TRUE(e.extra.contains("mask")) << "the mask stays";
    EXPECT_FALSE(e.extra.contains("qm")) << "the old effect's engine values go";
    EXPECT_FALSE(fx::replace_effect(*s, *id, "warm-glow")) << "the effect it shows already";
    EXPECT_FALSE(fx::replace_effect(*s, "fx-none", "blur")) << "no such clip";
    // The two refused calls have added no step.
    EXPECT_EQ(steps(*s), before + 1);
}

TEST(EffectSettings, EachChangeIsOneStepAndADragFoldsIntoOne) {
    auto s = session_of();
    const auto id = fx::add_effect_at(*s, "warm-glow", std::nullopt, 2);
    ASSERT_TRUE(id);
    // The session reads the time through its clock, so moving t decides which changes fold
    // together, without any sleeping in the test.
    auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    s->clock = [&] { return t; };
    const std::size_t before = steps(*s);
    // Changes of the same setting 300 ms apart fold into one step, and 140 is held at 100.
    for (double v : {80.0, 90.0, 140.0}) {  // one drag of the strength; past 100 holds at 100
        EXPECT_TRUE(fx::set_effect_intensity(*s, *id, v));
        t += std::chrono::milliseconds(300);
    }
    EXPECT_EQ(clip(*s).intensity, 100);
    EXPECT_EQ(steps(*s), before + 1);
    for (double v : {120.0, 150.0, 500.0}) {
        (void)fx::set_effect_speed(*s, *id, v);
        t += std::chrono::milliseconds(300);
    }
    EXPECT_EQ(clip(*s).speed, 300) << "speeds stop at 300 %";
    EXPECT_EQ(steps(*s), before + 2);
    EXPECT_EQ(last_label(*s), "Changed Warm Glow");
    // Another setting starts a new step, even though it comes just 300 ms after the last change of
    // speed.
    EXPECT_TRUE(fx::set_effect_apply_to(*s, *id, "main"));
    EXPECT_FALSE(fx::set_effect_apply_to(*s, *id, "main")) << "the second click changes nothing";
    EXPECT_EQ(clip(*s).apply_to, "main");
    t += std::chrono::seconds(2);
    EXPECT_TRUE(fx::set_effect_masked(*s, *id, true));
    // Switching the mask on stores the mask given by part_mask().
    EXPECT_EQ(clip(*s).extra.at("mask"), json::Value(kavro_core::effects::part_mask()));
    EXPECT_FALSE(fx::set_effect_masked(*s, *id, true));
    // Four steps in all: strength, speed, target and mask. The two repeated calls add none.
    EXPECT_EQ(steps(*s), before + 4);
    EXPECT_EQ(last_label(*s), "Mask of Warm Glow");
    // Each undo takes one change back.
    ASSERT_TRUE(s->undo());
    EXPECT_FALSE(clip(*s).extra.contains("mask"));
    ASSERT_TRUE(s->undo());
    EXPECT_EQ(clip(*s).apply_to, "all");
    // The whole drag of the speed goes back at once, to 100 and not to the 150 it passed through.
    ASSERT_TRUE(s->undo());
    EXPECT_EQ(clip(*s).speed, 100);
}

TEST(EngineSettings, ValuesAreCleanedAgainstThePresetAndVariationsStepTheSeed) {
    const EnginePresets presets({SOFT});
    auto s = session_of();
    const auto id = fx::add_effect_at(*s, "qm:soft-glow", std::nullopt, 0);
    ASSERT_TRUE(id);
    EXPECT_FALSE(clip(*s).extra.contains("qm")) << "a new clip stores no engine values";
    // The last argument names the control on the page; changes under the same name can fold into
    // one step.
    ASSERT_TRUE(fx::set_qm_value(*s, *id, "amount", 0.25, fx::qm_control_id(*id, "amount")));
    auto settings = fx::settings_of(clip(*s));
    EXPECT_EQ(json::Value(settings.values), json::parse(R"({"amount": 0.25})").value());
    // Changing a value leaves the seed unset; just a new variation gives the clip one.
    EXPECT_FALSE(settings.seed);
    // A value under a key the preset has no control for is never stored: nothing changes.
    EXPECT_FALSE(fx::set_qm_value(*s, *id, "nothing", 3.0, "other"));
    settings = fx::settings_of(clip(*s));
    EXPECT_FALSE(settings.values.contains("nothing"));
    // The label is still the one from the change of "amount", as the refused key added no step.
    EXPECT_EQ(last_label(*s), "Changed Soft glow");
    const std::size_t before = steps(*s);
    ASSERT_TRUE(fx::new_variation(*s, *id));
    // The seeds are not random: a clip with no seed goes to 48282 and from there to 30205, so the
    // same clicks give the same look again.
    EXPECT_EQ(fx::settings_of(clip(*s)).seed, 48282);
    ASSERT_TRUE(fx::new_variation(*s, *id));
    EXPECT_EQ(fx::settings_of(clip(*s)).seed, 30205);
    // The two calls follow each other at once and still do not fold, unlike the drags of a
    // setting.
    EXPECT_EQ(steps(*s), before + 2) << "every variation is its own step";
    EXPECT_FALSE(fx::new_variation(*s, "fx-gone"));
    // With neither values nor a seed there is nothing to store, so the clip gets no "qm" entry at
    // all.
    EXPECT_EQ(fx::qm_json(std::nullopt, std::nullopt), std::nullopt);
    // Empty values are left out, and the seed loses its fraction: 12.9 is stored as 12.
    EXPECT_EQ(json::Value(*fx::qm_json(kavro_qm::effects::Values{}, 12.9)), json::parse(R"({"seed": 12})").value());
}

// A library effect's parameter goes into the clip's "params" in its place, cleaned; a stored "params" that is not
// an object starts anew; a drag over one row folds into one step "{name} settings".
TEST(LibraryEffectParams, EachWriteKeepsTheOthersInPlaceAndADragIsOneStep) {
    // Clip a has good params, b has text where an object belongs, and c is an adjust layer.
    auto s = session_of(10, std::nullopt, *json::parse(R"([
        {"id": "a", "lane": 0, "start": 0, "end": 3, "effect": "warm-glow", "intensity": 70, "speed": 100,
         "applyTo": "all", "params": {"glow": 0.5, "tint": [1, 0, 0]}},
        {"id": "b", "lane": 1, "start": 0, "end": 3, "effect": "warm-glow", "intensity": 70, "speed": 100,
         "applyTo": "all", "params": "not an object"},
        {"id": "c", "lane": 2, "start": 0, "end": 3, "effect": "adjust", "kind": "adjust", "intensity": 70,
         "speed": 100, "applyTo": "all"}])"));
    // An ASSERT, because the checks below reach the clips by index.
    ASSERT_EQ(s->doc.effects.size(), 3U);
    auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    s->clock = [&] { return t; };
    // Compared as text, so the order of the keys counts as well as their values.
    const auto params = [&](std::size_t i) {
        const auto* p = clip(*s, i).params();
        return p != nullptr ? json::to_text(*p) : std::string("none");
    };
    const std::size_t before = steps(*s);
    // The last argument is the row being dragged. Three writes to it 200 ms apart fold into one
    // step that holds the last value.
    for (const double v : {0.6, 0.7, 0.8}) {
        EXPECT_TRUE(fx::set_effect_param(*s, "a", "glow", json::Value(v), "fx-a-glow"));
        t += std::chrono::milliseconds(200);
    }
    EXPECT_EQ(params(0), R"({"glow":0.8,"tint":[1,0,0]})") << "the value keeps its place";
    EXPECT_EQ(steps(*s), before + 1);
    EXPECT_EQ(last_label(*s), "Warm Glow settings");
    // The clock has moved on by just 200 ms, so it is the different row that starts a new step.
    EXPECT_TRUE(fx::set_effect_param(*s, "a", "mode", json::Value("soft"), "fx-a-mode"));
    EXPECT_EQ(params(0), R"({"glow":0.8,"tint":[1,0,0],"mode":"soft"})") << "a new one follows";
    EXPECT_EQ(steps(*s), before + 2) << "another row, another step";
    // The stored text is not an object and is replaced by a new one that holds just this key.
    EXPECT_TRUE(fx::set_effect_param(*s, "b", "glow", json::Value(1), "fx-b-glow"));
    EXPECT_EQ(params(1), R"({"glow":1})");
    EXPECT_FALSE(fx::set_effect_param(*s, "b", "glow", json::Value(1), "fx-b-glow")) << "no change, no step";
    EXPECT_FALSE(fx::set_effect_param(*s, "c", "glow", json::Value(1), "fx-c-glow")) << "a layer has no params";
    EXPECT_FALSE(fx::set_effect_param(*s, "gone", "glow", json::Value(1), "x"));
    // Three steps: the drag, the mode and the write to clip b. The three refused calls add none.
    EXPECT_EQ(steps(*s), before + 3);
    // Takes back the newest step, the write to clip b, so its params return to what the reader
    // left.
    ASSERT_TRUE(s->undo());
    EXPECT_EQ(params(1), "none") << "the bad value is not kept by the reader";
}

TEST(EffectClipsFromAFile, BadValuesAreBroughtIntoRangeAndUnknownPresetsKept) {
    // A stored clip whose preset the library does not hold, and one whose numbers are out of range.
    auto stored = json::parse(R"([
        {"id": "a", "lane": 0, "start": 1, "end": 4, "effect": "qm:gone-away", "intensity": 100},
        {"id": "b", "lane": 1, "start": 2, "end": 5, "effect": "warm-glow", "intensity": 900, "speed": -4}])");
    auto s = session_of(10, kavro_core::model::Kind::Own, *stored);
    ASSERT_EQ(s->doc.effects.size(), 2U);
    EXPECT_EQ(clip(*s, 0).effect, "qm:gone-away") << "the clip stays, to draw once its preset is back";
    // The library cannot name a preset it does not hold, so the name is made from the id:
    // "gone-away" becomes "Gone Away".
    EXPECT_EQ(fx::effect_name(clip(*s, 0).effect), "Gone Away");
    // The stored 900 and -4 have to be brought inside the limits: strength at most 100, speed at
    // least 10.
    EXPECT_LE(clip(*s, 1).intensity, 100);
    EXPECT_GE(clip(*s, 1).speed, 10);
    // Its settings still change as one step each.
    EXPECT_TRUE(fx::set_effect_speed(*s, "a", 50));
    // The missing preset does not block a replacement; just the new effect has to be available.
    EXPECT_TRUE(fx::replace_effect(*s, "a", "warm-glow"));
}

}  // namespace
}  // namespace effect_clips_test
