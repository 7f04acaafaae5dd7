// A finished screen recording placed into the project through the session: where the new cut goes on the main
// track, the recording id it carries, one undo step for all of it, and a lyric project that takes none.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/recording.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace recording_place_test {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;

constexpr std::string_view NOT_PLACED =
    "The recording couldn\u2019t be put in the project \u2014 its files are kept in the project\u2019s media";

// A project of `kind` with three picture cuts: 0–3, 3–5 and 5–7 s.
std::string project_text(std::string_view kind) {
    const std::string pic =
        R"({"id":"pic","kind":"image","source":"local","localPath":"media/pic.jpg","creatorName":"pic.jpg",)"
        R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";
    int index = 0;
    const auto cut = [&](double start, double end) {
        return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{},"videoOffset":0,"phraseIndex":0,
            "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
                           index++, start, end, pic);
    };
    const std::string c0 = cut(0, 3);
    const std::string c1 = cut(3, 5);
    const std::string c2 = cut(5, 7);
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"{}","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
        "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
        "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos","voice":null,
        "cutLengthMode":"free"}},"items":[{},{},{}],"duration":7}})",
        kind, c0, c1, c2);
}

model::Visual recorded() {
    auto v = model::read_visual(json::parse(R"({"id":"local-rec-0123456789ab","kind":"video","source":"local",
        "localPath":"media/local-rec-0123456789ab.mp4","durationSeconds":4,"width":320,"height":240,
        "creatorName":"Screen recording","pexelsId":0,"sourceUrl":"media/local-rec-0123456789ab.mp4"})")
                                    .value());
    return std::move(v.value());
}

}  // namespace

TEST(ScreenRecordingPlace, GoesBeforeTheFirstCutStartingAfterThePlayhead) {
    const struct {
        double at;
        std::size_t index;
    } cases[] = {
        {0, 1},                  // the first cut starts at 0: it never qualifies
        {3, 1},                  // at a cut's start: before it
        {3.0000005, 1},          // within a microsecond after it: still before it
        {3.1, 2},       {6, 3},  // past every cut's start: after the last cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        kavro_test::TempDir dir;
        auto s = session_support::session_of(project_text("own"), dir.path());
        ASSERT_TRUE(s->place_screen_recording(recorded(), "local-rec-0123456789ab", c.at, 3));
        const auto& items = s->doc.project.items;
        ASSERT_EQ(items.size(), 4u);
        const auto& v = items[c.index].shot().visual;
        ASSERT_TRUE(v);
        EXPECT_EQ(v->id, "local-rec-0123456789ab");
        EXPECT_EQ(json::str_of(v->extra, "recording"), std::optional<std::string_view>("local-rec-0123456789ab"));
        EXPECT_NEAR(items[c.index].end - items[c.index].start, 4, 1e-9) << "the cut lasts the recording";
        EXPECT_EQ(s->editing.pick.cut, c.index);
        ASSERT_EQ(s->editing.history.undo_steps().size(), 1u);
        EXPECT_EQ(s->editing.history.undo_steps().back().label, "Screen recording");
        EXPECT_EQ(s->messages.back(), "Screen recording added");
        s->undo();
        EXPECT_EQ(s->doc.project.items.size(), 3u) << "one undo takes the recording out again";
    }
}

TEST(ScreenRecordingPlace, ItsSoundsStartWithTheNewCutInTheSameStep) {
    kavro_test::TempDir dir;
    auto s = session_support::session_of(project_text("own"), dir.path());
    std::vector<kavro_editor::editor::RecordedSound> sounds(2);
    sounds[0].track.source = "file";
    sounds[0].track.url = "media/local-rec-0123456789ab.mic.wav";
    sounds[0].track.title = "Voiceover";
    sounds[0].track.duration = 3.5;
    sounds[0].offset = 0.25;
    sounds[1] = sounds[0];
    sounds[1].track.url = "media/local-rec-0123456789ab.sound.wav";
    sounds[1].offset = -0.5;  // began half a second before the first frame
    // The playhead at 4 s: the cut goes at the cut starting at 5 s, and its sounds start there.
    ASSERT_TRUE(s->place_screen_recording(recorded(), "local-rec-0123456789ab", 4, 3, sounds));
    ASSERT_EQ(s->doc.music.size(), 2u);
    const double starts[2] = {5.25, 4.5};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const auto& clip = s->doc.music[k];
        EXPECT_NEAR(clip.start, starts[k], 1e-9);
        EXPECT_EQ(clip.volume_db, 0);
        EXPECT_FALSE(clip.sfx);
        EXPECT_EQ(json::str_of(clip.track.extra, "recording"),
                  std::optional<std::string_view>("local-rec-0123456789ab"));
    }
    EXPECT_EQ(s->editing.history.undo_steps().size(), 1u);
    s->undo();
    EXPECT_TRUE(s->doc.music.empty()) << "one undo takes the sounds out with the cut";
}

TEST(ScreenRecordingPlace, ARecordingPutInBeforeOthersPushesTheirSoundsWithTheirCuts) {
    // Two recordings made with the playhead at the end, each with its voice; a third made with the playhead at 0
    // goes in before them and pushes their cuts right: their voices go right with them, in that one step.
    kavro_test::TempDir dir;
    auto s = session_support::session_of(project_text("own"), dir.path());
    const auto voice = [](std::string_view name, double offset) {
        std::vector<kavro_editor::editor::RecordedSound> sounds(1);
        sounds[0].track.source = "file";
        sounds[0].track.url = fmt::format("media/{}.mic.wav", name);
        sounds[0].track.title = "Voiceover";
        sounds[0].track.duration = 3.5;
        sounds[0].offset = offset;
        return sounds;
    };
    const auto screen = [](std::string_view name) {
        model::Visual v = recorded();
        v.id = std::string(name);
        return v;
    };
    const std::string names[3] = {"local-rec-aaaaaaaaaaaa", "local-rec-bbbbbbbbbbbb", "local-rec-cccccccccccc"};
    ASSERT_TRUE(s->place_screen_recording(screen(names[0]), names[0], 7, 3, voice(names[0], 0)));
    ASSERT_TRUE(s->place_screen_recording(screen(names[1]), names[1], 11, 3, voice(names[1], 0.25)));
    const std::size_t steps = s->editing.history.undo_steps().size();
    ASSERT_TRUE(s->place_screen_recording(screen(names[2]), names[2], 0, 3, voice(names[2], 0.1)));
    EXPECT_EQ(s->editing.history.undo_steps().size(), steps + 1) << "one step for the whole insert";

    const double offsets[3] = {0, 0.25, 0.1};
    const std::size_t at[3] = {4, 5, 1};  // the third went in before the cut starting at 3 s
    const auto& items = s->doc.project.items;
    ASSERT_EQ(items.size(), 6u);
    ASSERT_EQ(s->doc.music.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        const auto& v = items[at[k]].shot().visual;
        ASSERT_TRUE(v);
        EXPECT_EQ(v->id, names[k]);
        std::size_t found = 0;
        for (const auto& clip : s->doc.music) {
            if (json::str_of(clip.track.extra, "recording") != std::optional<std::string_view>(names[k])) continue;
            ++found;
            EXPECT_NEAR(clip.start, items[at[k]].start + offsets[k], 1e-9) << "the voice starts with its picture";
            EXPECT_NEAR(clip.end - clip.start, 3.5, 1e-9);
        }
        EXPECT_EQ(found, 1u);
    }
    s->undo();
    ASSERT_EQ(s->doc.project.items.size(), 5u);
    ASSERT_EQ(s->doc.music.size(), 2u);
    EXPECT_NEAR(s->doc.music[0].start, 7, 1e-9) << "undo puts the voices back with their cuts";
    EXPECT_NEAR(s->doc.music[1].start, 11.25, 1e-9);
}

TEST(ScreenRecordingPlace, ALongRecordingIsPlacedWholeWithItsSound) {
    // Clips brought in from the media are cut to a minute; a recording of two and a half minutes is not, and
    // its microphone take ends where its cut ends.
    kavro_test::TempDir dir;
    auto s = session_support::session_of(project_text("own"), dir.path());
    model::Visual screen = recorded();
    screen.extra["durationSeconds"] = 150.5;
    std::vector<kavro_editor::editor::RecordedSound> sounds(1);
    sounds[0].track.source = "file";
    sounds[0].track.url = "media/music-0123456789ab.wav";
    sounds[0].track.title = "Voiceover";
    sounds[0].track.duration = 150.5;
    ASSERT_TRUE(s->place_screen_recording(screen, "local-rec-0123456789ab", 6, 3, sounds));
    const auto& cut = s->doc.project.items[3];
    EXPECT_NEAR(cut.start, 7, 1e-9);
    EXPECT_NEAR(cut.end, 157.5, 1e-9);
    ASSERT_EQ(s->doc.music.size(), 1u);
    EXPECT_NEAR(s->doc.music[0].end, cut.end, 1e-9);
}

TEST(ScreenRecordingPlace, ItsSoundsAreStillThereWhenTheProjectIsOpenedAgain) {
    // A recording placed at the end, its computer sound running two seconds past the picture: opened again, the
    // project has both sounds where they were placed.
    kavro_test::TempDir dir;
    auto s = session_support::session_of(project_text("own"), dir.path());
    std::vector<kavro_editor::editor::RecordedSound> sounds(2);
    for (auto& sound : sounds) {
        sound.track.source = "file";
        sound.track.url = "media/" + kavro_editor::editor::recorded_sound_file();
        sound.track.title = "Voiceover 1";
        sound.track.duration = 3.5;
    }
    sounds[1].track.title = "Computer sound";
    sounds[1].track.duration = 6;
    EXPECT_NE(sounds[0].track.url, sounds[1].track.url) << "every recorded sound gets a file of its own";
    ASSERT_TRUE(s->place_screen_recording(recorded(), "local-rec-0123456789ab", 7, 3, sounds));
    ASSERT_EQ(s->doc.music.size(), 2u);

    auto opened = session_support::session_of(json::to_text(s->doc.data()), dir.path());
    ASSERT_EQ(opened->doc.music.size(), 2u) << "no recorded sound is lost on opening the project again";
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const auto& placed = s->doc.music[k];
        const auto& clip = opened->doc.music[k];
        EXPECT_EQ(clip.track.url, sounds[k].track.url);
        EXPECT_NEAR(clip.start, 7, 1e-9);
        EXPECT_NEAR(clip.end, placed.end, 1e-9);
        EXPECT_NEAR(clip.end - clip.start, sounds[k].track.duration, 1e-9) << "the whole sound, not cut short";
        EXPECT_EQ(json::str_of(clip.track.extra, "recording"),
                  std::optional<std::string_view>("local-rec-0123456789ab"));
    }
}

model::Visual camera_movie() {
    auto v = model::read_visual(json::parse(R"({"id":"local-rec-0123456789ab-camera","kind":"video",
        "source":"local","localPath":"media/local-rec-0123456789ab-camera.mp4","durationSeconds":4,"width":640,
        "height":360,"creatorName":"Camera","pexelsId":0,"sourceUrl":"media/local-rec-0123456789ab-camera.mp4"})")
                                    .value());
    return std::move(v.value());
}

TEST(ScreenRecordingPlace, ItsCameraIsALayerOfItsOwnOverTheNewCut) {
    // The playhead at 6 s puts the cut after the last one, at 7 s: the camera starts there too (plus its offset),
    // not at the playhead, and lasts as the recording does, though the project was 7 s long before.
    kavro_test::TempDir dir;
    auto s = session_support::session_of(project_text("own"), dir.path());
    kavro_editor::editor::RecordedCamera camera;
    camera.visual = camera_movie();
    camera.offset = 0.05;
    camera.look = kavro_core::recording::camera_look({0.9, 0.8, 0.2}, "circle", true, 4.0 / 3.0, 16.0 / 9.0, 640, 360);
    ASSERT_TRUE(s->place_screen_recording(recorded(), "local-rec-0123456789ab", 6, 3, {}, camera));
    ASSERT_EQ(s->doc.overlays.size(), 1u);
    const auto& layer = s->doc.overlays[0];
    EXPECT_NEAR(layer.start, 7.05, 1e-9);
    EXPECT_NEAR(layer.end, 11, 1e-9);
    EXPECT_EQ(json::str_of(layer.visual.extra, "recording"), std::optional<std::string_view>("local-rec-0123456789ab"));
    const json::Object& keys = layer.extra.get();
    for (const char* key : {"crop", "transform", "mask", "flip", "camera"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(keys.contains(key));
    }
    EXPECT_TRUE(keys.at("camera").as_object().at("shrink").as_bool());
    EXPECT_EQ(s->editing.history.undo_steps().size(), 1u);
    s->undo();
    EXPECT_TRUE(s->doc.overlays.empty()) << "one undo takes the camera out with the cut";

    // Without the bubble on the screen the camera is placed plain.
    camera.look.reset();
    ASSERT_TRUE(s->place_screen_recording(recorded(), "local-rec-0123456789ab", 0, 3, {}, camera));
    ASSERT_EQ(s->doc.overlays.size(), 1u);
    EXPECT_FALSE(s->doc.overlays[0].extra.get().contains("transform"));
    EXPECT_NEAR(s->doc.overlays[0].start, 3.05, 1e-9);
}

TEST(ScreenRecordingPlace, ItsSoundsFollowItsCutWhereverTheyStartWhileLinkageIsOn) {
    // A recording with three sounds: one starting half a second before its first frame (over the cut before
    // it), one at it, one a quarter second into it. Its cut is moved along the track in one step, which undo takes
    // back. With Linkage on its sounds go with it, even with every link switch off; with Linkage off nothing
    // follows a main-track edit, a recording's sounds no more than any clip: they stay where they were.
    const double offsets[3] = {-0.5, 0, 0.25};
    const struct {
        const char* name;
        double at;          // the playhead when it was made: where it goes in
        std::size_t to;     // where its cut is moved to
        bool linkage;       // the timeline's Linkage switch
        bool switches_off;  // every one of the eight link switches off
        bool follow;
    } cases[] = {
        {"moved left", 7, 1, true, false, true},
        {"moved right", 0, 3, true, false, true},
        {"moved right with every link switch off", 0, 3, true, true, true},
        {"moved left with Linkage off", 7, 1, false, false, false},
        {"moved right with Linkage off", 0, 3, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavro_test::TempDir dir;
        auto s = session_support::session_of(project_text("own"), dir.path());
        std::vector<kavro_editor::editor::RecordedSound> sounds(3);
        for (std::size_t k = 0; k < 3; ++k) {
            sounds[k].track.source = "file";
            sounds[k].track.url = fmt::format("media/local-rec-0123456789ab.{}.wav", k);
            sounds[k].track.title = "Voiceover";
            sounds[k].track.duration = 3.5;
            sounds[k].offset = offsets[k];
        }
        ASSERT_TRUE(s->place_screen_recording(recorded(), "local-rec-0123456789ab", c.at, 3, sounds));
        s->editing.linkage = c.linkage;
        if (c.switches_off) s->editing.link_kinds = {false, false, false, false, false, false, false, false};
        const auto cut_of_recording = [&]() -> std::optional<std::size_t> {
            const auto& items = s->doc.project.items;
            for (std::size_t k = 0; k < items.size(); ++k) {
                if (items[k].shot().visual && items[k].shot().visual->id == "local-rec-0123456789ab") return k;
            }
            return std::nullopt;
        };
        const auto starts = [&] {
            std::vector<double> out(3, -1);
            for (const auto& clip : s->doc.music) {
                for (std::size_t k = 0; k < 3; ++k) {
                    if (clip.track.url == sounds[k].track.url) out[k] = clip.start;
                }
            }
            return out;
        };
        const auto from = cut_of_recording();
        ASSERT_TRUE(from);
        const double was = s->doc.project.items[*from].start;
        const std::vector<double> before = starts();
        ASSERT_NEAR(before[0], was - 0.5, 1e-9) << "the first sound starts over the cut before";
        const std::size_t steps = s->editing.history.undo_steps().size();

        ASSERT_TRUE(s->move_own(*from, c.to, kavro_editor::editor::Copy::No));
        EXPECT_EQ(s->editing.history.undo_steps().size(), steps + 1);
        const auto moved = cut_of_recording();
        ASSERT_TRUE(moved);
        const double now = s->doc.project.items[*moved].start;
        ASSERT_GT(std::abs(now - was), 1) << "the recording's cut moved";
        const std::vector<double> after = starts();
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(offsets[k]);
            EXPECT_NEAR(after[k], c.follow ? now + offsets[k] : before[k], 1e-9);
        }
        s->undo();
        EXPECT_NEAR(s->doc.project.items[*from].start, was, 1e-9);
        EXPECT_EQ(starts(), before) << "undo puts the sounds back with the cut";
    }
}

TEST(ScreenRecordingPlace, ALyricProjectTakesNoneAndSaysTheFilesAreKept) {
    kavro_test::TempDir dir;
    model::Project lyric;
    lyric.kind = model::Kind::Lyric;
    lyric.duration = 7;
    auto s = std::make_unique<kavro_editor::editor::Session>(
        "p", kavro_core::editor_doc::EditorDoc::make(std::move(lyric), dir.path()));
    EXPECT_FALSE(s->place_screen_recording(recorded(), "local-rec-0123456789ab", 0, 3));
    EXPECT_TRUE(s->doc.project.items.empty());
    EXPECT_TRUE(s->editing.history.undo_steps().empty());
    EXPECT_EQ(s->messages.back(), NOT_PLACED);
}

}  // namespace recording_place_test
