// The sound setters of music clips, the voiceover and the music lanes on a session with no window: what each writes,
// its undo label, which changes fold into one step, and the settings that leave no key behind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_panels.h"

namespace sound_music_voice_test {
namespace {

namespace json = kavro_core::json;
namespace sp = kavro_editor::editor::sound_panels;
namespace chain = kavro_core::sound::chain;
using kavro_editor::editor::Session;
using namespace std::chrono_literals;

// A session over an own project of 10 s holding music clip "m1" with the kept keys `extra`.
struct MusicSession {
    std::unique_ptr<Session> s;
    // The tests move this clock by hand, so whether two changes fold into one undo step doesn't
    // depend on how fast the machine runs.
    kavro_editor::editor::Instant now = kavro_editor::editor::Instant{} + 1000s;

    explicit MusicSession(std::string_view extra = "{}") {
        kavro_core::model::Project project;
        project.kind = kavro_core::model::Kind::Own;
        project.duration = 10;
        s = std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere"));
        kavro_core::music::MusicClip m;
        m.id = "m1";
        m.start = 0;
        m.end = 8;
        // `extra` has to be the JSON text of an object, because the parse result is used directly
        // as one.
        m.extra = json::Kept(json::parse(extra)->as_object());
        // The clip goes straight into the document and not through a setter, so the undo history
        // starts empty and steps() counts what the test itself does.
        s->doc.music.push_back(m);
        // The lambda holds `this`, so a MusicSession must stay where it was constructed; a moved
        // one would leave the session reading the clock of the old object.
        s->clock = [this] { return now; };
    }
    [[nodiscard]] std::string kept() const { return json::to_text(json::Value(s->doc.music[0].extra.get())); }
    // A missing key reads as the bare word none. A stored JSON string would come back in quotes,
    // so the two can't be confused.
    [[nodiscard]] std::string option(const char* key) const {
        const auto* v = s->doc.project.options.extra.if_contains(key);
        return v == nullptr ? "none" : json::to_text(*v);
    }
    [[nodiscard]] std::size_t steps() const { return s->editing.history.undo_steps().size(); }
    // Needs at least one undo step, as it reads the last element of the history.
    [[nodiscard]] std::string label() const { return s->editing.history.undo_steps().back().label; }
};

}  // namespace

// Every case gets a fresh session, makes one change, and then undoes it to show that the stored
// keys come back whole.
TEST(MusicSoundSetters, EachWritesItsKeptKeyAsOneStep) {
    using Set = bool (*)(Session&);
    struct Case {
        const char* what;
        const char* stored;
        Set set;
        // Null when the exact text is not compared; the test then counts the steps of the stored
        // chain instead.
        const char* kept;
        const char* label;
    };
    // Resting values are stored as a missing key: pan 0.2 rounds to 0, so the stored 20 disappears
    // and "{}" remains. Enhance differs: strength 0.2 ends at 1, the lowest strength, because
    // switching it off is asked for with nullopt.
    const Case cases[] = {
        {"pan rounds halves away from zero", R"({"a":1})", [](Session& s) { return sp::set_music_pan(s, "m1", -40.5); },
         R"({"a":1,"pan":-41})", "Pan"},
        {"pan is clamped", "{}", [](Session& s) { return sp::set_music_pan(s, "m1", 300); }, R"({"pan":100})", "Pan"},
        {"pan 0 removes it", R"({"pan":20})", [](Session& s) { return sp::set_music_pan(s, "m1", 0.2); }, "{}", "Pan"},
        {"fill left", "{}", [](Session& s) { return sp::set_music_fill(s, "m1", sp::Fill::Left); },
         R"({"fill":"left"})", "Fill channel"},
        {"fill off", R"({"fill":"right"})", [](Session& s) { return sp::set_music_fill(s, "m1", sp::Fill::None); },
         "{}", "Fill channel"},
        {"enhance at a clamped, rounded strength", "{}", [](Session& s) { return sp::set_music_enhance(s, "m1", 0.2); },
         R"({"voiceEnhance":{"strength":1}})", "Enhance voice"},
        {"enhance off", R"({"voiceEnhance":{"strength":70}})",
         [](Session& s) { return sp::set_music_enhance(s, "m1", std::nullopt); }, "{}", "Enhance voice off"},
        {"a chain of two steps", "{}",
         [](Session& s) {
             // add_step returns the longer chain and the result has to be passed on; the second
             // call builds on the first, which gives the two steps counted below.
             chain::Chain steps = chain::add_step({}, chain::Kind::Tag::Treatment, 0);
             steps = chain::add_step(steps, chain::Kind::Tag::Clean, 0);
             return sp::set_music_chain(s, "m1", steps, "Add steps", std::nullopt);
         },
         nullptr, "Add steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicSession m(c.stored);
        ASSERT_TRUE(c.set(*m.s));
        EXPECT_EQ(m.steps(), 1U);
        EXPECT_EQ(m.label(), c.label);
        if (c.kept != nullptr) {
            EXPECT_EQ(m.kept(), c.kept);
        } else {
            EXPECT_EQ(chain::chain_of(m.s->doc.music[0].extra.get()).size(), 2U) << m.kept();
        }
        ASSERT_TRUE(m.s->undo());
        // The stored text is parsed and written again before comparing, so spacing in the case
        // table can't cause a mismatch.
        EXPECT_EQ(m.kept(), json::to_text(*json::parse(c.stored)));
    }
}

// The three pans come 200 ms apart and share one step that holds the last value, 30. The refused
// calls afterwards must leave the count at 1.
TEST(MusicSoundSetters, APanDragIsOneStepAndAnUnknownClipChangesNothing) {
    MusicSession m;
    for (double p : {10.0, 20.0, 30.0}) {
        ASSERT_TRUE(sp::set_music_pan(*m.s, "m1", p));
        m.now += 200ms;
    }
    EXPECT_EQ(m.steps(), 1U);
    EXPECT_EQ(m.kept(), R"({"pan":30})");
    // The same call returns true in the table above, where "right" was stored; the result tells
    // whether the document changed.
    EXPECT_FALSE(sp::set_music_fill(*m.s, "m1", sp::Fill::None)) << "no fill stored: nothing changes";
    EXPECT_FALSE(sp::set_music_pan(*m.s, "gone", 10));
    EXPECT_EQ(m.steps(), 1U);
}

TEST(VoiceSettings, EditVoiceStoresTheCleanedRecordAndRestLeavesNoKey) {
    MusicSession m;
    EXPECT_FALSE(sp::voice_now(*m.s)) << "no voiceAudio: the defaults";

    sp::VoiceAudio a;
    a.volume_db = 3.14;
    // The last argument is the key under which edits fold: the two edits with "voice-volume"
    // become one step, while those with nullopt further down each get their own.
    ASSERT_TRUE(sp::edit_voice(*m.s, "Voice volume", a, "voice-volume"));
    // The expected text is made by to_value from a record with 3.1, so the test needn't know which
    // other members are written. 3.14 is stored rounded to a tenth.
    EXPECT_EQ(m.option("voiceAudio"), json::to_text(json::Value([] {
                  sp::VoiceAudio want;
                  want.volume_db = 3.1;
                  return want.to_value();
              }())));
    EXPECT_EQ(sp::voice_now(*m.s)->volume_db, 3.1);

    a.volume_db = -0.04;
    m.now += 200ms;
    // Removing the key still belongs to the drag: it folds into the step that created the key.
    ASSERT_TRUE(sp::edit_voice(*m.s, "Voice volume", a, "voice-volume"));
    EXPECT_EQ(m.option("voiceAudio"), "none") << "-0.04 rounds to 0: every setting at rest";
    EXPECT_EQ(m.steps(), 1U) << "the drag folded into one step";

    sp::VoiceAudio b;
    b.denoise = sp::DENOISE_START;
    b.fx = chain::add_step({}, chain::Kind::Tag::Voice, 0);
    ASSERT_TRUE(sp::edit_voice(*m.s, "Reduce noise on", b, std::nullopt));
    EXPECT_EQ(m.label(), "Reduce noise on");
    ASSERT_TRUE(sp::voice_now(*m.s));
    EXPECT_EQ(sp::voice_now(*m.s)->denoise, 60);
    ASSERT_TRUE(sp::edit_voice(*m.s, "Reset voice", std::nullopt, std::nullopt));
    EXPECT_EQ(m.option("voiceAudio"), "none") << "the reset takes the chain along";
    // One step for the folded drag, one for the noise reduction with its chain, one for the reset.
    // The clock stands still between the last two, so it is the missing fold key that keeps them
    // apart.
    EXPECT_EQ(m.steps(), 3U);
    ASSERT_TRUE(m.s->undo());
    EXPECT_EQ(sp::voice_now(*m.s)->chain().size(), 1U);
    EXPECT_EQ(sp::voice_left_out(*m.s), 0U);
}

TEST(VoiceSettings, AStoredChainLongerThanTwelveStepsCountsWhatItLeavesOut) {
    MusicSession m;
    EXPECT_EQ(sp::voice_left_out(*m.s), 0U) << "no voiceAudio";
    std::string fx;
    for (const char* k : {"eq", "graphicEq", "lowCut", "highCut", "denoise", "dehum", "deess", "dereverb", "declick",
                          "compressor", "gate", "limiter", "robot", "eq"}) {
        fx += std::string(fx.empty() ? "" : ",") + R"({"kind":")" + k + R"("})";
    }
    // Written past edit_voice, directly into the options, so that the overlong list reaches the
    // reader as stored. It has 14 entries: 13 different kinds and a second "eq". Twelve are kept,
    // and 14 - 12 = 2 are reported as left out.
    json::set(m.s->doc.project.options.extra, "voiceAudio", *json::parse(R"({"volumeDb":0,"fx":[)" + fx + "]}"));
    EXPECT_EQ(sp::voice_now(*m.s)->chain().size(), chain::MAX_STEPS);
    EXPECT_EQ(sp::voice_left_out(*m.s), 2U) << "the thirteenth kind and a repeat";
}

TEST(LaneVolume, ASliderDragIsOneStepAndZeroEverywhereRemovesTheKey) {
    MusicSession m;
    EXPECT_EQ(sp::lane_volume(*m.s, 2), 0);
    // Volumes are kept in tenths: -2.97 is stored as -3, -3.04 rounds to the same value and is
    // refused, and -3.14 becomes -3.1.
    ASSERT_TRUE(sp::set_lane_volume(*m.s, 2, -2.97));
    m.now += 100ms;
    EXPECT_FALSE(sp::set_lane_volume(*m.s, 2, -3.04)) << "the same tenth: nothing changes";
    ASSERT_TRUE(sp::set_lane_volume(*m.s, 2, -3.14));
    // The list is indexed by lane and filled with 0 up to the lane that was set, so lane 2 needs
    // three entries. The undo label counts from 1 and says track 3.
    EXPECT_EQ(m.option("laneVolume"), "[0,0,-3.1]");
    EXPECT_EQ(sp::lane_volume(*m.s, 2), -3.1);
    EXPECT_EQ(m.steps(), 1U);
    EXPECT_EQ(m.label(), "Volume of sound track 3");
    m.now += 2s;
    ASSERT_TRUE(sp::set_lane_volume(*m.s, 2, 0));
    // With all lanes at 0 the whole key goes, instead of staying as [0,0,0].
    EXPECT_EQ(m.option("laneVolume"), "none");
    EXPECT_EQ(m.steps(), 2U) << "after a pause the next drag is a step of its own";
    ASSERT_TRUE(m.s->undo());
    EXPECT_EQ(m.option("laneVolume"), "[0,0,-3.1]");
}

}  // namespace sound_music_voice_test
