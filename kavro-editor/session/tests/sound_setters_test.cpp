// The sound setters of a clip on a session with no window: what each writes into the "sound" object, which
// changes fold into one undo step, switching the sound off and on again, and the clips that have no settings.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"

namespace sound_setters_test {
namespace {

namespace json = kavro_core::json;
namespace sp = kavro_editor::editor::sound_panels;
namespace chain = kavro_core::sound::chain;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using namespace std::chrono_literals;

// A session over one 4-second cut of `kind` whose kept values are `extra` (JSON text of an object).
struct SoundSession {
    std::unique_ptr<Session> s;
    // Set by hand like a stopwatch: a test adds 100ms between calls to imitate a drag, or leaves
    // it alone to show that two changes stay apart even at the same instant.
    kavro_editor::editor::Instant now = kavro_editor::editor::Instant{} + 1000s;

    // The defaults give a clip with no "localPath" in a folder that isn't meant to exist; tests
    // that need a real file pass both `visual` and `folder`.
    explicit SoundSession(std::string_view extra, std::string kind = "video", json::Object visual = {},
                          const std::filesystem::path& folder = "/nowhere") {
        kavro_core::model::Project project;
        project.kind = kavro_core::model::Kind::Own;
        kavro_core::model::Item cut;
        cut.start = 0;
        cut.end = 4;
        cut.edit_shot().visual = kavro_core::model::Visual{"v0", std::move(kind), json::Kept(std::move(visual))};
        cut.extra = json::parse(extra)->as_object();
        project.items.push_back(std::move(cut));
        project.duration = 4;
        s = std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), folder));
        // Captures `this`, so the object can't be moved after construction without leaving the
        // session with the old clock.
        s->clock = [this] { return now; };
    }
    [[nodiscard]] std::string sound() const {
        const auto* v = s->doc.project.items[0].extra.if_contains("sound");
        return v == nullptr ? "none" : json::to_text(*v);
    }
    // All kept values of the cut, for checking neighbours of "sound" such as "soundOff".
    [[nodiscard]] std::string kept() const { return json::to_text(json::Value(s->doc.project.items[0].extra.get())); }
    [[nodiscard]] std::size_t steps() const { return s->editing.history.undo_steps().size(); }
    [[nodiscard]] std::string label() const { return s->editing.history.undo_steps().back().label; }
};

// The one cut every SoundSession has; higher indexes such as Cut{7} serve as cuts past the end.
const Cut CUT{0};

}  // namespace

// The new volume is clamped to -60..20 and written first: 25 becomes 20 and -61.5 becomes -60.
// "pan" and "fill" follow in their stored order, while the unknown "x" is dropped.
TEST(ClipSoundValue, VolumeComesFirstAndOnlyChainMembersSurvive) {
    struct Case {
        const char* stored;
        double volume;
        const char* written;
    };
    const Case cases[] = {
        {R"({"volumeDb":3,"pan":10,"x":1,"fill":"left"})", -3.5, R"({"volumeDb":-3.5,"pan":10,"fill":"left"})"},
        {R"({"volumeDb":3})", 25, R"({"volumeDb":20})"},
        {R"({"volumeDb":3})", -61.5, R"({"volumeDb":-60})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The stored volume has to be valid for this to give a value, since a stored one out of
        // range is refused and not clamped. That is why the cases store 3 and pass the extreme
        // values as the new volume.
        const auto now =
            kavro_core::clip_sound::clip_sound_of(json::Kept(json::Object{{"sound", *json::parse(c.stored)}}));
        ASSERT_TRUE(now);
        EXPECT_EQ(json::to_text(json::Value(sp::sound_value(*now, c.volume))), c.written);
    }
}

TEST(ClipSoundValue, ClearingTakesTheVolumeKeysAndTheParkedSoundAlong) {
    json::Object extra =
        json::parse(R"({"sound":{"volumeDb":0},"soundOff":{"volumeDb":-3},"keys":{"volume":[]}})")->as_object();
    // "keys" held nothing but the volume keys, so it goes too and no empty object is left behind.
    sp::with_clip_sound(extra, std::nullopt);
    EXPECT_TRUE(extra.empty()) << json::to_text(json::Value(extra));
}

TEST(ClipSoundSetters, EachWritesItsMemberAsOneStep) {
    struct Case {
        const char* what;
        std::function<bool(Session&)> set;
        const char* label;
        const char* sound;
        bool rebuilt = true;  ///< the sound object is written afresh; the volume is a keyed value written in place
    };
    // Every expected text but the last lacks "x", because those setters rebuild the object from
    // the members they know. Pan -2.5 rounds to -3, enhancement 0 is raised to 1, and track index
    // 1 is labelled as track 2.
    const Case cases[] = {
        {"pan rounds halves away from zero", [](Session& s) { return sp::set_clip_pan(s, CUT, -2.5); }, "Pan",
         R"({"volumeDb":-3,"fill":"left","pan":-3})"},
        {"pan is kept within 100", [](Session& s) { return sp::set_clip_pan(s, CUT, 250); }, "Pan",
         R"({"volumeDb":-3,"fill":"left","pan":100})"},
        {"fill right", [](Session& s) { return sp::set_clip_fill(s, CUT, sp::Fill::Right); }, "Fill channel",
         R"({"volumeDb":-3,"fill":"right"})"},
        {"fill off", [](Session& s) { return sp::set_clip_fill(s, CUT, sp::Fill::None); }, "Fill channel",
         R"({"volumeDb":-3})"},
        {"the second sound track", [](Session& s) { return sp::set_clip_track(s, CUT, 1); }, "Sound track 2",
         R"({"volumeDb":-3,"fill":"left","track":1})"},
        {"noise reduction on", [](Session& s) { return sp::set_clip_denoise(s, CUT, true, 40); }, "Reduce noise on",
         R"({"volumeDb":-3,"fill":"left","denoise":{"strength":40}})"},
        {"enhancement never below 1", [](Session& s) { return sp::set_clip_enhance(s, CUT, true, 0); },
         "Enhance voice on", R"({"volumeDb":-3,"fill":"left","voiceEnhance":{"strength":1}})"},
        {"volume", [](Session& s) { return sp::set_clip_volume(s, CUT, -6); }, "Clip sound volume",
         R"({"volumeDb":-6,"fill":"left","x":1})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "x" and "soundOff" are markers: whether they survive shows if a setter rebuilt the sound
        // object or changed it in place.
        SoundSession t(R"({"sound":{"volumeDb":-3,"fill":"left","x":1},"soundOff":{"volumeDb":0}})");
        ASSERT_TRUE(c.set(*t.s));
        EXPECT_EQ(t.steps(), 1u);
        EXPECT_EQ(t.label(), c.label);
        // Compared as text, so the order of the members counts: a member that is newly set lands
        // after those already there, and a replaced one keeps its place.
        EXPECT_EQ(t.sound(), c.sound);
        if (c.rebuilt) {
            EXPECT_EQ(t.kept().find("soundOff"), std::string::npos) << "a rebuilt sound drops the parked one";
        }
        ASSERT_TRUE(t.s->undo());
        // Undo brings back the unknown "x" as well, so the step restores the stored object and not
        // a rebuilt one.
        EXPECT_EQ(t.sound(), R"({"volumeDb":-3,"fill":"left","x":1})");
    }
}

// Folding depends on the setting as well as on time. The first pan comes just 100 ms after the
// last volume, yet starts a step of its own, so six calls make two steps.
TEST(ClipSoundSetters, ADragIsOneStepAndASwitchIsAlwaysItsOwn) {
    SoundSession t(R"({"sound":{"volumeDb":0}})");
    for (const double v : {-1.0, -3.0, -6.0}) {
        ASSERT_TRUE(sp::set_clip_volume(*t.s, CUT, v));
        t.now += 100ms;
    }
    for (const double p : {-20.0, -60.0, -100.0}) {
        ASSERT_TRUE(sp::set_clip_pan(*t.s, CUT, p));
        t.now += 100ms;
    }
    EXPECT_EQ(t.steps(), 2u) << "a volume drag, then a pan drag";
    EXPECT_EQ(t.sound(), R"({"volumeDb":-6,"pan":-100})");

    // The clock stands still from here on, so time can't separate these steps. Switching on is
    // step 3; strengths 55 and 61 change an effect that is already on and fold into step 4.
    ASSERT_TRUE(sp::set_clip_denoise(*t.s, CUT, true, sp::DENOISE_START));
    ASSERT_TRUE(sp::set_clip_denoise(*t.s, CUT, true, 55));
    ASSERT_TRUE(sp::set_clip_denoise(*t.s, CUT, true, 61));
    EXPECT_EQ(t.steps(), 4u) << "on, then one strength drag";
    EXPECT_EQ(t.label(), "Reduce noise strength");
    // The strength passed along doesn't matter for folding here: switching off is step 5 and
    // switching on again is step 6.
    ASSERT_TRUE(sp::set_clip_denoise(*t.s, CUT, false, 61));
    ASSERT_TRUE(sp::set_clip_denoise(*t.s, CUT, true, sp::DENOISE_START));
    EXPECT_EQ(t.steps(), 6u) << "off and on are steps of their own even in quick succession";

    ASSERT_TRUE(sp::set_clip_fill(*t.s, CUT, sp::Fill::Left));
    EXPECT_FALSE(sp::set_clip_fill(*t.s, CUT, sp::Fill::Left)) << "the same side again changes nothing";
    EXPECT_EQ(t.steps(), 7u);
}

// Switching off moves the settings out of "sound", so the setters find nothing to change until the
// sound is switched on again.
TEST(ClipSoundSetters, TheSoundIsParkedWhileOffAndComesBackWithItsSettings) {
    SoundSession t(R"({"sound":{"volumeDb":-6,"pan":-100,"q":2},"keys":{"volume":[{"t":0,"v":-6}]}})");
    ASSERT_TRUE(sp::turn_clip_sound(*t.s, CUT, false));
    EXPECT_EQ(t.label(), "Clip sound off");
    EXPECT_EQ(t.sound(), "none");
    EXPECT_FALSE(sp::sound_now(*t.s, CUT));
    // The result says that the clip is in the wanted state, not that something changed;
    // set_clip_fill, by contrast, returns false for a repeat. No step is added.
    EXPECT_TRUE(sp::turn_clip_sound(*t.s, CUT, false)) << "already off";
    EXPECT_EQ(t.steps(), 1u);
    EXPECT_FALSE(sp::set_clip_pan(*t.s, CUT, 10)) << "a silent clip has no settings to change";

    ASSERT_TRUE(sp::turn_clip_sound(*t.s, CUT, true));
    EXPECT_EQ(t.label(), "Clip sound on");
    // The volume and pan return, but "q" does not: the sound is rebuilt from the members it knows,
    // as in the setters above.
    EXPECT_EQ(t.sound(), R"({"volumeDb":-6,"pan":-100})");
    EXPECT_EQ(t.kept().find("soundOff"), std::string::npos);
    EXPECT_EQ(t.steps(), 2u);
}

TEST(ClipSoundSetters, AClipWithNothingParkedAndNoFileSaysItHasNoSound) {
    // Neither "soundOff" to bring back nor a "localPath" to look for sound in, so switching on is
    // refused with a message and leaves no step.
    SoundSession t("{}");
    EXPECT_FALSE(sp::turn_clip_sound(*t.s, CUT, true));
    EXPECT_EQ(t.s->messages.back(), "This clip has no sound.");
    EXPECT_EQ(t.steps(), 0u);
}

// One invalid volume makes the whole sound object count as missing. 25 dB is clamped when passed
// as a new volume, but refused when stored. The picture has valid settings and is refused for its
// kind alone.
TEST(ClipSoundSetters, ClipsWithoutValidSettingsAreLeftAlone) {
    struct Case {
        const char* what;
        const char* extra;
        const char* kind;
    };
    const Case cases[] = {
        {"a volume past 20 dB", R"({"sound":{"volumeDb":25}})", "video"},
        {"a volume that is not a number", R"({"sound":{"volumeDb":"loud"}})", "video"},
        {"a picture", R"({"sound":{"volumeDb":0}})", "image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundSession t(c.extra, c.kind);
        EXPECT_FALSE(sp::set_clip_pan(*t.s, CUT, 10));
        EXPECT_FALSE(sp::set_clip_volume(*t.s, CUT, -6));
        EXPECT_FALSE(sp::set_clip_denoise(*t.s, CUT, true, 60));
        // An empty chain is refused too, although on a valid clip it is the way to clear the
        // effects.
        EXPECT_FALSE(sp::set_clip_chain(*t.s, CUT, {}, "Voice changer", std::nullopt));
        EXPECT_FALSE(sp::set_clip_pan(*t.s, Cut{7}, 10)) << "a cut past the end";
        EXPECT_EQ(t.steps(), 0u);
    }
}

TEST(ClipSoundChain, ALoneVoiceStepIsWrittenInTheOlderFormAndLongerChainsAsAList) {
    SoundSession t(R"({"sound":{"volumeDb":0}})");
    const auto robot = chain::add_step({}, chain::Kind::Tag::Voice, 2);
    ASSERT_TRUE(sp::set_clip_chain(*t.s, CUT, robot, "Add Robot", std::nullopt));
    // Looks for the key instead of comparing the full text, since this test is about which form is
    // chosen and not about what the step contains.
    EXPECT_NE(t.sound().find(R"("voice":)"), std::string::npos) << t.sound();
    const auto two = chain::add_step(robot, chain::Kind::Tag::Treatment, 0);
    ASSERT_TRUE(sp::set_clip_chain(*t.s, CUT, two, "Add Bass", std::nullopt));
    EXPECT_NE(t.sound().find(R"("fx":[)"), std::string::npos) << t.sound();
    // The colon in the pattern matters: it matches "voice" as a key, so a list entry that merely
    // has "voice" as a value would not count.
    EXPECT_EQ(t.sound().find(R"("voice":)"), std::string::npos) << t.sound();
    // Read back through chain_of, the list has to equal the chain that was written, with the same
    // steps in the same order.
    EXPECT_EQ(chain::chain_of(sp::sound_now(*t.s, CUT)->chain), two);
    ASSERT_TRUE(sp::set_clip_chain(*t.s, CUT, {}, "Clear the chain", std::nullopt));
    // Clearing removes the chain key itself and leaves no empty list.
    EXPECT_EQ(t.sound(), R"({"volumeDb":0})");
    EXPECT_EQ(t.steps(), 3u);
}

namespace {

// A Matroska file of `tones` sound tracks, one second each, in `folder`/media/`name`.
void tone_tracks(const std::filesystem::path& folder, const std::string& name, int tones) {
    std::filesystem::create_directories(folder / "media");
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    for (int i = 0; i < tones; ++i) {
        // Each track is an input of its own with its own pitch: two tones give 440 Hz and 880 Hz.
        args.insert(args.end(), {"-f", "lavfi", "-i", fmt::format("sine=frequency={}:duration=1", 440 * (i + 1))});
    }
    // Without an explicit map for each input, ffmpeg would pick a single audio stream and the file
    // would have one track whatever `tones` says. The maps are output options, so they must come
    // after all inputs.
    for (int i = 0; i < tones; ++i) args.insert(args.end(), {"-map", fmt::format("{}:a", i)});
    args.insert(args.end(), {"-c:a", "pcm_s16le", (folder / "media" / name).string()});
    const auto made = kavro_os::process::run_output(kavro_test::ffmpeg::reproducible(std::move(args)), 1 << 16);
    // A failed ASSERT ends just this helper, not the test that called it; it also requires the
    // function to return void.
    ASSERT_TRUE(made && made->exit_code == 0) << name;
}

}  // namespace

TEST(ClipSoundTracks, AVideosFileIsProbedOnceAndOtherClipsHaveNone) {
    const auto folder = kavro_os::folders::fresh_temp_dir("kavro-sound-tracks");
    tone_tracks(folder, "two.mkv", 2);
    tone_tracks(folder, "one.mkv", 1);
    const json::Object file{{"localPath", "media/two.mkv"}};

    SoundSession video(R"({"sound":{"volumeDb":0}})", "video", file, folder);
    // The caller owns the cache, and its lifetime decides how long a probed list is reused.
    sp::SoundTrackCache cache;
    EXPECT_EQ(sp::sound_tracks_of(*video.s, CUT, cache).size(), 2u);
    // A replaced file keeps the list it was first probed with while the editor is open.
    std::filesystem::copy_file(folder / "media" / "one.mkv", folder / "media" / "two.mkv",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(sp::sound_tracks_of(*video.s, CUT, cache).size(), 2u);
    sp::SoundTrackCache fresh;
    // An empty cache forces a new probe, which finds the single track of the file copied over
    // two.mkv. This shows that the 2 above came from the cache and not from a failed copy.
    EXPECT_EQ(sp::sound_tracks_of(*video.s, CUT, fresh).size(), 1u);

    struct Case {
        const char* what;
        const char* kind;
        const char* path;
        sp::Target target;
    };
    // In three of the cases two.mkv exists and has a sound track, so the empty result must come
    // from the clip's kind or from the target, not from the file.
    const Case cases[] = {
        {"a picture cut over a file with sound", "image", "media/two.mkv", CUT},
        {"a video whose file is gone", "video", "media/gone.mkv", CUT},
        {"a cut past the end", "video", "media/two.mkv", Cut{3}},
        {"a layer nobody has", "video", "media/two.mkv", kavro_editor::editor::details::Layer{"none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundSession t(R"({"sound":{"volumeDb":0}})", c.kind, json::Object{{"localPath", c.path}}, folder);
        sp::SoundTrackCache none;
        EXPECT_TRUE(sp::sound_tracks_of(*t.s, c.target, none).empty());
        // Not even an empty list is stored for these clips, the missing file included.
        EXPECT_TRUE(none.empty()) << "nothing was probed";
    }
    std::filesystem::remove_all(folder);
}

}  // namespace sound_setters_test
