// A screen recording's look through the session: the time mapping, zooms added, moved, deleted and planned again
// from the clicks, and every look edit one undo step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/recording/screen.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace screen_look_test {
namespace {

namespace sl = kavro_editor::editor::screen_look;
using kavro_editor::editor::details::Cut;
using kavro_test::TempDir;

// A 10 s own-footage project of one screen recording shown from 2 s of its file, with clicks at 3 s and 7 s.
struct Recording {
    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session works on files in this folder.
    TempDir dir;
    std::unique_ptr<kavro_editor::editor::Session> session;

    // The clip fills 0 to 10 s of the timeline and starts 2 s into its file, so recording time is
    // timeline time plus 2. `screen` is the clip's look as JSON. `more_items` is pasted right
    // behind the first item and therefore has to begin with a comma, and `duration` has to cover
    // whatever it adds.
    explicit Recording(bool with_track = true, std::string_view screen = R"({"zooms":[]})",
                       std::string_view more_items = "", double duration = 10) {
        std::filesystem::create_directories(dir.path() / "media");
        std::ofstream(dir.path() / "media" / "rec.mp4") << "not decoded here";
        // The last number of a sample is the button: it goes from 0 to 1 at 3 s and at 7 s, which
        // makes the two clicks. Without this file the recording has no pointer track, the case the
        // refusals are tested with.
        if (with_track)
            std::ofstream(dir.path() / "media" / "rec.pointer.json")
                << R"({"v":2,"hz":60,"size":[1000,500],"samples":[[0,100,100,0],[3,250,100,1],[3.1,250,100,0],)"
                   R"([7,750,400,1],[7.1,750,400,0],[12,750,400,0]]})";
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":30}},
            "items":[{{"index":0,"start":0,"end":10,"videoOffset":2,"phraseIndex":0,"keyword":"",
                "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},
                "visual":{{"id":"rec","kind":"video","source":"local","localPath":"media/rec.mp4","recording":"r1",
                    "durationSeconds":12,"pexelsId":0,"sourceUrl":"","thumbnailUrl":""}},"screen":{}}}{}],
            "overlays":[],"music":[],"duration":{}}})",
            screen, more_items, duration);
        session = session_support::session_of(text, dir.path());
    }
    // A copy, so a test can change it freely and nothing reaches the project until it is handed to
    // put_look. Cut 0 must have a look, as the result is dereferenced unchecked.
    [[nodiscard]] kavro_core::recording::screen::ScreenLook look() const { return *sl::look_of(*session, Cut{0}); }
    [[nodiscard]] std::size_t steps() const { return session->editing.history.undo_steps().size(); }
    // Needs at least one undo step, so call it after an edit that was written.
    [[nodiscard]] std::string last_label() const { return session->editing.history.undo_steps().back().label; }
};

TEST(ScreenLookEdits, TimesMapBetweenTheRecordingAndTheTimeline) {
    Recording r;
    r.session->seek(4);
    // Playhead 4 s plus the clip's 2 s offset gives 6 s in the recording; the next line goes the
    // other way.
    EXPECT_EQ(sl::time_at_playhead(*r.session, Cut{0}), 6);
    EXPECT_NEAR(*sl::to_timeline(*r.session, Cut{0}, 6), 4, 1e-9);
    EXPECT_NEAR(*sl::to_timeline(*r.session, Cut{0}, 14), 12, 1e-9);  // past the end: at the clip's rate
    // The project holds a single cut, so index 3 has no clip and there is no time to give.
    EXPECT_FALSE(sl::to_timeline(*r.session, Cut{3}, 6));
    ASSERT_NE(sl::track_of(*r.session, Cut{0}), nullptr);
    EXPECT_EQ(sl::track_of(*r.session, Cut{0})->click_times.size(), 2u);
}

TEST(ScreenLookEdits, ZoomsAreAddedMovedDeletedAndEachIsOneStep) {
    Recording r;
    r.session->seek(1);  // recording time 3 s, where the pointer is at (250, 100) of 1000 × 500
    const auto id = sl::add_zoom(*r.session, Cut{0});
    ASSERT_TRUE(id);
    EXPECT_EQ(r.last_label(), "Add zoom");
    auto look = r.look();
    ASSERT_EQ(look.zooms.size(), 1u);
    const auto& z = look.zooms[0];
    EXPECT_EQ(z.id, *id);
    EXPECT_EQ(z.id.front(), 'z');
    EXPECT_NEAR(z.start, 3, 1e-9);
    // A new zoom starts at the playhead's recording time and lasts two seconds here, 3 to 5 s.
    EXPECT_NEAR(z.end, 5, 1e-9);
    // The centre is the pointer's place as a fraction of the recorded picture: 250 / 1000 = 0.25
    // across and 100 / 500 = 0.2 down.
    EXPECT_NEAR(z.x, 0.25, 1e-9);
    EXPECT_NEAR(z.y, 0.2, 1e-9);
    EXPECT_EQ(z.scale, 1.8);

    // A span wholly before the recording is pulled in, not refused: the start is held at 0 and the
    // end at the shortest length after it, 0.3 s.
    EXPECT_TRUE(sl::set_zoom_span(*r.session, Cut{0}, *id, -1, -0.5));
    EXPECT_EQ(r.last_label(), "Move zoom");
    EXPECT_EQ(r.look().zooms[0].start, 0);
    EXPECT_NEAR(r.look().zooms[0].end, 0.3, 1e-9);
    EXPECT_FALSE(sl::set_zoom_span(*r.session, Cut{0}, "nope", 1, 2));

    look = r.look();
    look.pointer.size = 3;
    const auto before = r.steps();
    // The two writes share the key "screen-pointer-size", which lets the second join the first
    // one's undo step while its value, 3.5, replaces 3.
    EXPECT_TRUE(sl::put_look(*r.session, Cut{0}, "Pointer size", "screen-pointer-size", look));
    look.pointer.size = 3.5;
    EXPECT_TRUE(sl::put_look(*r.session, Cut{0}, "Pointer size", "screen-pointer-size", look));
    EXPECT_EQ(r.steps(), before + 1);  // one slider drag, one step
    EXPECT_EQ(r.look().pointer.size, 3.5);

    EXPECT_TRUE(sl::delete_zoom(*r.session, Cut{0}, *id));
    EXPECT_EQ(r.last_label(), "Delete zoom");
    EXPECT_TRUE(r.look().zooms.empty());
    // The zoom is already gone, so nothing is deleted. The undo that follows then brings the zoom
    // back, taking back the delete that did work.
    EXPECT_FALSE(sl::delete_zoom(*r.session, Cut{0}, *id));
    r.session->undo();
    EXPECT_EQ(r.look().zooms.size(), 1u);
}

TEST(ScreenLookEdits, AutoZoomKeepsTheZoomsMadeByHand) {
    // A zoom without the "auto" key counts as made by hand. "old" carries it, so planning again
    // may throw it away and put new ones in its place.
    Recording r(true, R"({"zooms":[{"id":"mine","start":0.2,"end":0.8,"scale":2},
                                   {"id":"old","start":9,"end":10,"auto":true}]})");
    ASSERT_EQ(sl::auto_zoom_again(*r.session, Cut{0}), sl::Rezoomed::Changed);
    EXPECT_EQ(r.last_label(), "Auto zoom");
    const auto zooms = r.look().zooms;
    ASSERT_GE(zooms.size(), 2u);
    EXPECT_EQ(zooms[0].id, "mine");
    // Starts at 1 because the handmade zoom, at 0.2 s, sorts ahead of those planned from the
    // clicks at 3 s and 7 s.
    for (std::size_t i = 1; i < zooms.size(); ++i) {
        EXPECT_TRUE(zooms[i].automatic);
        EXPECT_NE(zooms[i].id, "old");
        EXPECT_GE(zooms[i].start, zooms[i - 1].start);
    }

    // With no pointer track there are no clicks to plan from. That is Refused, a different answer
    // from NoClicks, which is for a track that has none.
    Recording bare(false);
    EXPECT_EQ(sl::auto_zoom_again(*bare.session, Cut{0}), sl::Rezoomed::Refused);
    EXPECT_FALSE(sl::add_zoom(*bare.session, Cut{3}));
}

// Planning again what is planned already is no failure: the zooms are there, and nothing is written. Before, the
// unchanged write was taken for a refused one, and the outside tool answered "No zooms could be made.".
TEST(ScreenLookEdits, AutoZoomOverZoomsAlreadyPlannedSaysTheyAreThere) {
    Recording r;
    ASSERT_EQ(sl::auto_zoom_again(*r.session, Cut{0}), sl::Rezoomed::Changed);
    const auto planned = r.look().zooms;
    ASSERT_FALSE(planned.empty());
    const std::size_t steps = r.steps();
    // Emptied so that the check below sees only what the second run says.
    r.session->messages.clear();
    EXPECT_EQ(sl::auto_zoom_again(*r.session, Cut{0}), sl::Rezoomed::AsPlanned);
    EXPECT_EQ(r.steps(), steps) << "nothing to write, no step";
    EXPECT_EQ(r.look().zooms, planned);
    EXPECT_TRUE(r.session->messages.empty());

    // No clicks at all, and no automatic zooms to take away: said, and nothing changes.
    Recording quiet(true, R"({"zooms":[{"id":"mine","start":0.2,"end":0.8,"scale":2}]})");
    // Replaces the track after the project was opened but before anything here asks for it. The
    // pointer still moves, but the button is never pressed.
    std::ofstream(quiet.dir.path() / "media" / "rec.pointer.json")
        << R"({"v":2,"hz":60,"size":[1000,500],"samples":[[0,100,100,0],[12,750,400,0]]})";
    EXPECT_EQ(sl::auto_zoom_again(*quiet.session, Cut{0}), sl::Rezoomed::NoClicks);
    ASSERT_FALSE(quiet.session->messages.empty());
    EXPECT_EQ(quiet.session->messages.back(), "No clicks to zoom on in this recording");
    EXPECT_EQ(quiet.steps(), 0u);
}

TEST(ScreenLookEdits, AZoomIsPickedWhenAddedAndUnpickedWhenDeleted) {
    Recording r(true, R"({"zooms":[{"id":"a","start":1,"end":2},{"id":"b","start":4,"end":5},
                                   {"id":"a","start":8,"end":9}]})");
    // Playhead 5 s is recording time 7 s, so the new zoom lands between "b" at 4 s and the second
    // "a" at 8 s.
    r.session->seek(5);
    const auto id = sl::add_zoom(*r.session, Cut{0});
    ASSERT_TRUE(id);
    ASSERT_TRUE(r.session->picked_zoom);
    EXPECT_EQ(r.session->picked_zoom->second, *id);

    // Every zoom of the id goes, the others keep their order; the pick of another zoom stays.
    r.session->picked_zoom = std::pair{kavro_editor::editor::details::Target{Cut{0}}, std::string("b")};
    ASSERT_TRUE(sl::delete_zoom(*r.session, Cut{0}, "a"));
    std::vector<std::string> ids;
    for (const auto& z : r.look().zooms) ids.push_back(z.id);
    // Both zooms called "a" are gone with one call, and the new one still follows "b".
    EXPECT_EQ(ids, (std::vector<std::string>{"b", *id}));
    EXPECT_TRUE(r.session->picked_zoom);
    ASSERT_TRUE(sl::delete_zoom(*r.session, Cut{0}, "b"));
    EXPECT_FALSE(r.session->picked_zoom);
}

TEST(ScreenLookEdits, TheDeleteKeyTakesThePickedZoomOnlyOnTheSelectedClip) {
    Recording r(true, R"({"zooms":[{"id":"a","start":1,"end":2},{"id":"b","start":4,"end":5}]})");
    r.session->picked_zoom = std::pair{kavro_editor::editor::details::Target{Cut{0}}, std::string("b")};
    EXPECT_FALSE(sl::delete_picked_zoom(*r.session));  // nothing selected: the zoom stays picked
    EXPECT_TRUE(r.session->picked_zoom);
    // Selecting the clip that holds the picked zoom is what lets the delete go through; the pick
    // alone was not enough above.
    r.session->editing.pick.cut = 0;
    EXPECT_TRUE(sl::delete_picked_zoom(*r.session));
    EXPECT_EQ(r.last_label(), "Delete zoom");
    ASSERT_EQ(r.look().zooms.size(), 1u);
    EXPECT_EQ(r.look().zooms[0].id, "a");
    EXPECT_FALSE(r.session->picked_zoom);
    // The clip is still selected, but the first delete cleared the picked zoom, so a second press
    // finds nothing to take.
    EXPECT_FALSE(sl::delete_picked_zoom(*r.session));
}

TEST(ScreenLookEdits, AMovedZoomKeepsItsShortestLengthAndTheListItsOrder) {
    Recording r(true, R"({"zooms":[{"id":"a","start":1,"end":2,"auto":true},{"id":"b","start":4,"end":5}]})");
    // The asked span is 0.1 s long, under the shortest length, so the start stays at 0.5 and the
    // end moves out to 0.5 + 0.3 = 0.8. That also puts "b" ahead of "a", which starts at 1.
    ASSERT_TRUE(sl::set_zoom_span(*r.session, Cut{0}, "b", 0.5, 0.6));
    const auto zooms = r.look().zooms;
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_EQ(zooms[0].id, "b");  // sorted by start
    EXPECT_NEAR(zooms[0].end, 0.8, 1e-9);
    EXPECT_FALSE(zooms[0].automatic);
    // Moving one zoom leaves the other's automatic mark alone, so planning again can still replace
    // it.
    EXPECT_TRUE(zooms[1].automatic);
}

// ---- Click sounds ----

// The samples of a 16-bit mono WAV the project's own music holds.
std::vector<std::int16_t> wav_samples(const std::filesystem::path& file) {
    // Expects the plain layout with a 44-byte header and the samples right behind it. They are
    // copied as they lie, low byte first, which suits a little-endian machine.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out;
    // A file shorter than the header gives no samples; without this the unsigned subtraction below
    // would wrap to a huge size.
    if (bytes.size() < 44) return out;
    out.resize((bytes.size() - 44) / 2);
    std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

// A look with more zooms than are read is shown with those read, and no edit writes it back without the rest.
TEST(ScreenLookEdits, ALookWithZoomsLeftOutIsNeverWrittenBackShortened) {
    // Two more than the limit, so the count left out is known. "z1" is among those read, so its
    // move and delete can't be turned down merely for an unknown id.
    const std::size_t total = kavro_core::recording::zoom::MAX_ZOOMS + 2;
    std::string zooms;
    // Starts lie 0.0001 s apart, so the last of the 20,002 begins at about 2 s and every zoom fits
    // within the 12 s recording.
    for (std::size_t i = 0; i < total; ++i)
        zooms += fmt::format(R"({}{{"id":"z{}","start":{},"end":{}}})", i ? "," : "", i, i * 1e-4, i * 1e-4 + 0.5);
    Recording r(true, R"({"zooms":[)" + zooms + "]}");
    ASSERT_EQ(r.look().zooms.size(), kavro_core::recording::zoom::MAX_ZOOMS);
    EXPECT_EQ(r.look().zooms_left_out, 2u);
    const std::string sentence =
        "This recording has more zooms than Kavro can hold: the 2 past the first 20,000 are left out, so its look "
        "can\u2019t be changed here (the project file keeps them all).";
    EXPECT_EQ(kavro_core::recording::screen::too_many_zooms(r.look()), sentence);
    // The clip's stored keys as text, taken from the project and not through look_of, which would
    // show the shortened list. An edit that wrote that list back would change this text.
    const auto before =
        kavro_core::json::to_text(kavro_core::model::shown(r.session->doc.project.items[0]).extra().get());
    struct Case {
        const char* name;
        std::function<bool()> edit;
    };
    // Each edit is brought down to one answer, whether it wrote. Planning again has several
    // outcomes, and only Changed counts as a write.
    const Case cases[] = {
        {"add", [&] { return sl::add_zoom(*r.session, Cut{0}).has_value(); }},
        {"move", [&] { return sl::set_zoom_span(*r.session, Cut{0}, "z1", 3, 4); }},
        {"delete", [&] { return sl::delete_zoom(*r.session, Cut{0}, "z1"); }},
        {"plan again", [&] { return sl::auto_zoom_again(*r.session, Cut{0}) == sl::Rezoomed::Changed; }},
        {"pointer",
         [&] {
             auto look = r.look();
             look.pointer.size = 3;
             return sl::put_look(*r.session, Cut{0}, "Pointer", std::nullopt, look);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so every edit has to give the sentence itself and can't pass on
        // the one before it.
        r.session->messages.clear();
        EXPECT_FALSE(c.edit());
        ASSERT_FALSE(r.session->messages.empty());
        EXPECT_EQ(r.session->messages.back(), sentence);
        EXPECT_EQ(r.steps(), 0u);
        EXPECT_EQ(kavro_core::json::to_text(kavro_core::model::shown(r.session->doc.project.items[0]).extra().get()),
                  before);
    }
}

TEST(ClickSounds, TheClickIsFixedAndClicksAddUpInTheBuffer) {
    const auto& wave = sl::click_wave();
    ASSERT_EQ(wave.size(), 992u);
    // A second call has to give the same samples, noise included, so the generator must start from
    // the same state.
    EXPECT_EQ(wave, sl::click_wave());
    // The first sample: noise from one step of the generator, the two tones at their start.
    const std::uint32_t state = 2654435769u * 1664525u + 1013904223u;
    // The state wraps at 32 bits. Its upper 24 bits over 16777216, which is 2^24, give a number
    // from 0 up to 1; that is stretched to the range -1 to 1 and scaled by 0.35. The tones add
    // nothing at the first sample.
    EXPECT_NEAR(wave[0], 0.35 * (2 * ((state >> 8) / 16777216.0) - 1), 1e-6);
    EXPECT_NEAR(wave[991], 0.0, 0.02);  // died away

    const auto two_seconds = sl::click_buffer(std::vector<double>{}, 2);
    // Two seconds at 22050 samples a second, plus the length of one click, so that a click at the
    // very end has room to sound in full.
    EXPECT_EQ(two_seconds.size(), 44100u + 992u);
    const std::vector<double> times{0, 0.01, 2};
    const auto clicks = sl::click_buffer(times, 2);
    EXPECT_EQ(clicks[0], wave[0]);
    // 0.01 × 22050 is 220.5, which rounds up to 221. A click is 992 samples long, so the second
    // begins while the first still sounds.
    const std::size_t second = 221;  // 0.01 × 22050 rounded
    // Sample 226 holds the first click at 226 and the second at 5, added together. If the later
    // click replaced the earlier one, the first term would be missing.
    EXPECT_FLOAT_EQ(clicks[second + 5], wave[second + 5] + wave[5]);
    EXPECT_FLOAT_EQ(clicks[44100 + 991], wave[991]);  // the last click runs to the buffer's end
}

TEST(ClickSounds, AreMadeFromTheClicksInsideTheClipAndTakenAwayAgain) {
    Recording r;
    const auto target = Cut{0};
    EXPECT_EQ(sl::recording_name(*r.session, target), "r1");
    EXPECT_FALSE(sl::has_click_sounds(*r.session, target));
    ASSERT_TRUE(sl::toggle_click_sounds(*r.session, target));
    EXPECT_EQ(r.last_label(), "Click sounds");
    ASSERT_TRUE(sl::has_click_sounds(*r.session, target));
    ASSERT_EQ(r.session->doc.music.size(), 1u);
    const auto& clip = r.session->doc.music[0];
    // Searching backwards from position 0 can match only at the front, so this checks that the id
    // begins with "music-".
    EXPECT_EQ(clip.id.rfind("music-", 0), 0u);
    EXPECT_TRUE(clip.sfx);
    EXPECT_EQ(clip.volume_db, -6);
    EXPECT_EQ(clip.start, 0);
    EXPECT_EQ(clip.fade_in, 0);
    EXPECT_EQ(clip.track.title, "Click sounds");
    EXPECT_EQ(kavro_core::json::str_of(clip.track.extra, "recording"), "r1");
    EXPECT_EQ(kavro_core::json::str_of(clip.extra, "clickOf"), "r1");

    // The clip shows the file from 2 s: the clicks at 3 s and 7 s fall at 1 s and 5 s of the clip.
    const auto samples = wav_samples(r.dir.path() / clip.track.url);
    // The sound covers the whole 10 s clip, not just the stretch with clicks, plus one click's
    // length: 220,500 + 992 = 221,492 samples.
    ASSERT_EQ(samples.size(), 10u * 22050u + 992u);
    // The loudest of 200 samples, about 9 ms, which is well inside a click. Widened to int before
    // abs, since the lowest 16-bit value has no positive counterpart in 16 bits.
    const auto loud = [&](std::size_t from) {
        int most = 0;
        for (std::size_t i = from; i < from + 200; ++i) most = std::max(most, std::abs(int{samples[i]}));
        return most;
    };
    EXPECT_EQ(loud(0), 0);
    EXPECT_GT(loud(22050), 1000);
    EXPECT_GT(loud(5 * 22050), 1000);
    // The first click is at 3 s of the file, so silence at 3 s of the clip shows that the 2 s
    // offset was taken off.
    EXPECT_EQ(loud(3 * 22050), 0);

    ASSERT_TRUE(sl::toggle_click_sounds(*r.session, target));
    EXPECT_EQ(r.last_label(), "Remove click sounds");
    EXPECT_TRUE(r.session->doc.music.empty());
    EXPECT_TRUE(std::filesystem::exists(r.dir.path() / clip.track.url));  // the imported file stays
    r.session->undo();
    EXPECT_TRUE(sl::has_click_sounds(*r.session, target));
}

TEST(ClickSounds, SayWhyWhenThereIsNothingToMakeThemFrom) {
    {
        Recording bare(false);
        EXPECT_FALSE(sl::toggle_click_sounds(*bare.session, Cut{0}));
        ASSERT_FALSE(bare.session->messages.empty());
        EXPECT_EQ(bare.session->messages.back(), "This recording has no pointer track to take its clicks from");
        EXPECT_EQ(bare.steps(), 0u);
    }
    {
        // The clip shows 2 s to 12 s of the file: a click at 12 s falls on the clip's end and is left out.
        Recording r;
        // The press at 12 s maps to 12 - 2 = 10 s, exactly the clip's length. The end is not part
        // of the clip, so no click is left to make a sound from.
        std::ofstream(r.dir.path() / "media" / "rec.pointer.json")
            << R"({"v":2,"hz":60,"size":[1000,500],"samples":[[0,100,100,0],[12,750,400,1],[12.1,750,400,0]]})";
        EXPECT_FALSE(sl::toggle_click_sounds(*r.session, Cut{0}));
        ASSERT_FALSE(r.session->messages.empty());
        EXPECT_EQ(r.session->messages.back(), "No clicks in this recording");
        EXPECT_TRUE(r.session->doc.music.empty());
    }
    // The unnamed recording lives until the end of the whole expression, so its session and folder
    // are there throughout the call.
    EXPECT_FALSE(sl::toggle_click_sounds(*Recording().session, Cut{5}));  // no clip: nothing said
}

TEST(ClickSounds, TwoClipsOfOneRecordingShareThem) {
    const std::string second =
        R"(,{"index":1,"start":10,"end":14,"videoOffset":6,"phraseIndex":0,"keyword":"",)"
        R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},)"
        R"("visual":{"id":"rec","kind":"video","source":"local","localPath":"media/rec.mp4","recording":"r1",)"
        R"("durationSeconds":12,"pexelsId":0,"sourceUrl":"","thumbnailUrl":""},"screen":{}})";
    // The second clip shows 6 to 10 s of the same file at 10 to 14 s of the timeline, so of the
    // two clicks only the one at 7 s is in it. Both clips carry the recording name "r1".
    Recording r(true, R"({"zooms":[]})", second, 14);
    ASSERT_TRUE(sl::toggle_click_sounds(*r.session, Cut{1}));  // the click at 7 s falls at 1 s of the second clip
    ASSERT_EQ(r.session->doc.music.size(), 1u);
    // The sound starts with its clip, not at the first click; the wait of 1 s before the click is
    // silence inside the file.
    EXPECT_EQ(r.session->doc.music[0].start, 10);
    // The sounds are found by the recording's name, not by the clip they were made from. The first
    // clip therefore reports them too, and switching them there removes them for both instead of
    // adding a second set.
    EXPECT_TRUE(sl::has_click_sounds(*r.session, Cut{0}));
    ASSERT_TRUE(sl::toggle_click_sounds(*r.session, Cut{0}));
    EXPECT_EQ(r.last_label(), "Remove click sounds");
    EXPECT_FALSE(sl::has_click_sounds(*r.session, Cut{1}));
}

}  // namespace
}  // namespace screen_look_test
