// The edit transaction, applying, undo and redo, and the track switches, driven through `EditorState`.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <random>

#include "edit_fixture.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/link.h"
#include "support/frames_until.h"

namespace edit_transaction_test {

using namespace edit_fixture;
using edit::Snapshot;
using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;

namespace {

// A change that sets the volume of the first music clip.
Change volume(double db) {
    return [db](Snapshot s) {
        auto music = std::move(s.music);
        music.edit(0).volume_db = db;
        s.music = std::move(music);
        return s;
    };
}

// A change that moves overlay `id` to `lane` and `start`.
Change move_layer(std::string id, std::uint64_t lane, double start) {
    return [id, lane, start](Snapshot s) {
        auto layers = std::move(s.overlays);
        for (std::size_t i = 0; i < layers.size(); ++i) {
            if (layers[i].id == id) {
                Overlay& o = layers.edit(i);
                o.end = start + (o.end - o.start);
                o.start = start;
                o.lane = lane;
            }
        }
        s.overlays = std::move(layers);
        return s;
    };
}

Change same() {
    return [](Snapshot s) { return s; };
}

Tracks two_cuts_and_music() {
    return cuts({clips::cut(0, 4), clips::cut(4, 8)}).with_music({clips::music_clip("m1", 0, 0, 3)});
}

}  // namespace

struct Transaction : EditorTest {
    void random_edits(int cut_count, int check_every);
};

TEST_F(Transaction, EveryChangeIsOneStepAndUndoRedoRestoreTheExactState) {
    open(two_cuts_and_music());
    const std::string before = saved_text();
    const Snapshot was = edit::snapshot_of(state->doc);

    ASSERT_TRUE(state->edit({.label = "Louder"}, volume(-3)));
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"Louder"}));
    EXPECT_EQ(state->editing.edit_count, 1u);
    EXPECT_EQ(state->editing.autosave_at, now + 1s);
    EXPECT_EQ(state->doc.music[0].volume_db, -3);
    EXPECT_TRUE(state->messages.empty()) << "labels are not said";
    expect_in_step();
    const std::string after = saved_text();

    wait(200ms);
    EXPECT_EQ(state->undo(), "Louder");
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(edit::snapshot_of(state->doc), was);
    EXPECT_EQ(state->editing.edit_count, 2u) << "an undo installs a snapshot too";
    EXPECT_EQ(state->editing.autosave_at, now + 1s);
    EXPECT_EQ(state->editing.history.redo_steps().size(), 1u);
    expect_in_step();

    EXPECT_EQ(state->redo(), "Louder");
    EXPECT_EQ(saved_text(), after);
    expect_in_step();
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"Louder", "Undo: Louder", "Redo: Louder"}));

    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->edit({.label = "Quieter"}, volume(-9)));
    EXPECT_TRUE(state->editing.history.redo_steps().empty()) << "a new edit empties the redo list";
    EXPECT_EQ(steps(), 1u);
}

TEST_F(Transaction, NothingToUndoOrRedoChangesNothing) {
    open(two_cuts_and_music());
    EXPECT_FALSE(state->undo());
    EXPECT_FALSE(state->redo());
    EXPECT_EQ(state->editing.edit_count, 0u);
    EXPECT_FALSE(state->editing.autosave_at);
    EXPECT_TRUE(state->editing.pending_steps.empty());
}

TEST_F(Transaction, ALyricProjectTakesNoEdits) {
    open(cuts({clips::cut(0, 4)}).of_kind(Kind::Lyric));
    const std::string before = saved_text();
    bool ran = false;
    EXPECT_FALSE(state->edit({.label = "Anything"}, [&ran](Snapshot s) {
        ran = true;
        return s;
    }));
    EXPECT_FALSE(ran) << "the change is not even run";
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(Transaction, AChangeThatChangesNothingMakesNoStepNameOrMessage) {
    open(two_cuts_and_music());
    const std::string before = saved_text();
    EXPECT_FALSE(state->edit({.label = "Nothing"}, same()));
    EXPECT_FALSE(state->edit({.label = "Nothing taken"}, volume(0)));
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(state->editing.pending_steps.empty());
    EXPECT_TRUE(state->messages.empty());
    EXPECT_EQ(state->editing.edit_count, 0u);
    EXPECT_FALSE(state->editing.autosave_at);
    EXPECT_EQ(saved_text(), before);
    expect_in_step();
}

TEST_F(Transaction, AScriptProjectKeepsItsGapsAndItsLength) {
    open(cuts({clips::cut(0, 2), clips::cut(2, 4), clips::cut(4, 6)})
             .of_kind(std::nullopt)
             .with_music({clips::music_clip("m1", 0, 0, 14)})
             .lasting(6));
    ASSERT_TRUE(state->edit({.label = "Delete cut 2"}, [](Snapshot s) {
        s.items = kavro_core::edits::gaps::delete_cuts(s.items, {1});
        return s;
    }));
    ASSERT_EQ(state->doc.project.items.size(), 3u);
    EXPECT_TRUE(kavro_core::model::is_gap(state->doc.project.items[1])) << "no magnet";
    EXPECT_EQ(state->doc.project.items.back().end, 6) << "no room made for the music";
    EXPECT_EQ(state->doc.project.duration, 6);
}

TEST_F(Transaction, AnOwnProjectIsPackedAndKeepsRoomForItsLayers) {
    open(cuts({clips::cut(0, 10)}).with_music({clips::music_clip("m1", 0, 0, 14)}));
    // Any installed change makes room up to the end of the music.
    ASSERT_TRUE(state->edit({.label = "Louder"}, volume(-2)));
    auto& items = state->doc.project.items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(kavro_core::model::is_gap(items[1]));
    EXPECT_EQ(items[1].start, 10);
    EXPECT_EQ(items[1].end, 14);
    EXPECT_EQ(state->doc.project.duration, 14);

    ASSERT_TRUE(state->edit({.label = "Shorter music"}, [](Snapshot s) {
        auto music = std::move(s.music);
        music.edit(0).end = 9;
        s.music = std::move(music);
        return s;
    }));
    ASSERT_EQ(items.size(), 1u) << "the trailing gap goes";
    EXPECT_EQ(state->doc.project.duration, 10);
    expect_in_step();

    // A gap the track holds already is not the change's: a change that leaves it, and changes nothing else, makes no
    // step, and one that changes something else keeps it.
    open(cuts({clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 5)}).with_music({clips::music_clip("m1", 0, 0, 5)}));
    EXPECT_FALSE(state->edit({.label = "Nothing else"}, same()));
    EXPECT_TRUE(state->editing.history.undo_steps().empty());
    ASSERT_TRUE(state->edit({.label = "Louder"}, volume(-2)));
    ASSERT_EQ(state->doc.project.items.size(), 3u);
    EXPECT_TRUE(kavro_core::model::is_gap(state->doc.project.items[1]));
    EXPECT_EQ(state->doc.project.duration, 5);

    // The magnet closes a gap before the last cut that the change made.
    open(cuts({clips::cut(0, 2), clips::cut(2, 3), clips::cut(3, 5)}));
    ASSERT_TRUE(state->edit({.label = "A hole"}, [](Snapshot s) {
        auto items = std::move(s.items);
        items.set(1, clips::gap(2, 3));
        s.items = std::move(items);
        return s;
    }));
    ASSERT_EQ(state->doc.project.items.size(), 2u);
    EXPECT_EQ(state->doc.project.items[1].start, 2);
    EXPECT_EQ(state->doc.project.items[1].end, 4);
    EXPECT_EQ(kavro_core::model::index_of(state->doc.project.items, 1), 1u);
    EXPECT_EQ(state->doc.project.duration, 4);
    expect_in_step();
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.project.items.size(), 3u);
    EXPECT_EQ(state->doc.project.duration, 5);
}

TEST_F(Transaction, RoomMadeForCaptionsOutlivesTheNextEdit) {
    // Import left a gap so that the main track reaches the end of the heard words (14 s) and of a caption
    // language's (12 s); an unrelated edit must keep it, and with it the saved duration.
    open(cuts({clips::cut(0, 10), clips::gap(10, 14)}).lasting(14));
    auto& extra = state->doc.project.options.extra;
    extra["captions"] = kavro_test::parsed(
        R"({"on":true,"template":"plain","heard":{"lang":"en","words":[{"t":"hello","s":9,"e":14}]}})");
    extra["captionLanguages"] = kavro_test::parsed(
        R"([{"captions":{"on":true,"template":"plain","heard":{"words":[{"t":"hola","s":9,"e":12}]}}}])");
    ASSERT_TRUE(state->add_marker_at_playhead(false));
    ASSERT_EQ(state->doc.project.items.size(), 2u);
    EXPECT_EQ(state->doc.project.items[1].end, 14);
    EXPECT_EQ(state->doc.project.duration, 14);

    // Captions turned off no longer hold the room: the next edit drops it.
    // Written whole: after an edit the options hold the main captions apart from the tree, in the key's place.
    extra["captions"] = kavro_test::parsed(
        R"({"on":false,"template":"plain","heard":{"lang":"en","words":[{"t":"hello","s":9,"e":14}]}})");
    state->playhead = 5;
    ASSERT_TRUE(state->add_marker_at_playhead(false));
    ASSERT_EQ(state->doc.project.items.size(), 2u) << "the caption language still reaches 12 s";
    EXPECT_EQ(state->doc.project.items[1].end, 12);
    EXPECT_EQ(state->doc.project.duration, 12);
    expect_in_step();
}

TEST_F(Transaction, LockedRowsRefuseWithTheirNameAndLeaveEverythingAsItWas) {
    open(cuts({clips::cut(0, 8)})
             .with_layers({clips::layer("ov1", 0, 1, 2), clips::layer("ov2", 1, 4, 5)})
             .with_music({clips::music_clip("m1", 0, 0, 3)}));
    ASSERT_TRUE(state->edit({.label = "Louder"}, volume(-1)));
    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Overlay, 1});
    state->editing.pick.overlay = "ov1";
    state->editing.pick.cut = 0;
    const std::string before = saved_text();
    const Pick pick = state->editing.pick;
    const auto count = state->editing.edit_count;

    EXPECT_FALSE(state->edit({.label = "Move the overlay"}, move_layer("ov1", 1, 1)));
    EXPECT_EQ(state->messages, (std::vector<std::string>{"The Overlay 2 track is locked."}));
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(state->editing.pick, pick);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"Louder"}));
    EXPECT_EQ(state->editing.edit_count, count);
    expect_in_step();

    EXPECT_TRUE(state->edit({.label = "Move the overlay"}, move_layer("ov1", 0, 6))) << "within its own lane";

    state->messages.clear();
    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Main, 0});
    EXPECT_FALSE(state->edit({.label = "Split"}, [](Snapshot s) {
        s.items = kavro_core::edits::cuts::split_at_frame(std::move(s.items), 0, 4, 30);
        return s;
    }));
    EXPECT_EQ(state->messages, (std::vector<std::string>{"The Pictures track is locked."}));
    expect_in_step();
    EXPECT_TRUE(state->edit({.label = "Quieter"}, volume(-20))) << "the layers alone may change";
}

TEST_F(Transaction, RepeatsOfOneGestureFoldWhileTheyComeQuickly) {
    open(two_cuts_and_music());
    const std::string original = saved_text();
    const std::string key = "music-duck-db";

    ASSERT_TRUE(state->edit({.label = "Lower under the voice", .merge = key}, volume(-1)));
    wait(1200ms);
    ASSERT_TRUE(state->edit({.label = "Lower still", .merge = key}, volume(-2)));
    EXPECT_EQ(steps(), 1u) << "1.2 s apart: one step";
    EXPECT_EQ(state->editing.history.undo_steps()[0].label, "Lower under the voice") << "the first label stays";
    EXPECT_EQ(state->editing.pending_steps, (std::vector<std::string>{"Lower under the voice"}));
    wait(1200ms);
    ASSERT_TRUE(state->edit({.label = "Lower under the voice", .merge = key}, volume(-3))) << "the window slides";
    EXPECT_EQ(steps(), 1u);
    wait(1600ms);
    ASSERT_TRUE(state->edit({.label = "Lower under the voice", .merge = key}, volume(-4)));
    EXPECT_EQ(steps(), 2u) << "1.6 s later: a new step";

    // An undo in between ends the series.
    ASSERT_TRUE(state->undo());
    wait(100ms);
    ASSERT_TRUE(state->edit({.label = "Lower under the voice", .merge = key}, volume(-5)));
    EXPECT_EQ(steps(), 2u);
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved_text(), original) << "the first step holds the state before the whole series";

    // Another key or a plain edit in between ends it too; a merged call that changes nothing keeps the window.
    open(two_cuts_and_music());
    ASSERT_TRUE(state->edit({.label = "Volume", .merge = "music-volume"}, volume(-1)));
    ASSERT_TRUE(state->edit({.label = "Volume", .merge = "music-duck-db"}, volume(-2)));
    EXPECT_EQ(steps(), 2u);
    ASSERT_TRUE(state->edit({.label = "Volume"}, volume(-3)));
    ASSERT_TRUE(state->edit({.label = "Volume", .merge = "music-duck-db"}, volume(-4)));
    EXPECT_EQ(steps(), 4u);
    wait(1000ms);
    EXPECT_FALSE(state->edit({.label = "Volume", .merge = "music-duck-db"}, volume(-4)));
    wait(600ms);
    ASSERT_TRUE(state->edit({.label = "Volume", .merge = "music-duck-db"}, volume(-5)));
    EXPECT_EQ(steps(), 5u) << "the unchanged call did not restart the window";
    expect_in_step();
}

TEST_F(Transaction, ApplyingKeepsThePickThePlayheadAndTheOptionsInOrder) {
    open(cuts({clips::cut(0, 10), clips::cut(10, 20)}).with_layers({clips::layer("ov1", 0, 1, 2)}));
    state->doc.project.options.extra["captions"] = kavro_core::json::Object{{"on", true}};
    state->doc.project.options.extra["laneVolume"] = 1;
    Snapshot next = state->snapshot();
    next.items = kavro_core::lists::List<Item>{clips::cut(0, 10)};
    next.overlays = kavro_core::lists::List<Overlay>{};
    next.captions.reset();

    state->editing.pick.cut = 5;
    state->editing.pick.cut_set = {0, 1};
    state->editing.pick.transition = 0;
    state->editing.pick.overlay = "ov1";
    state->editing.pick.overlay_set = {"ov1", "ov9"};
    state->editing.pick.voice = true;
    state->editing.pick.caption_row = 3;
    state->playhead = 15;
    const auto remixes = state->sound.remixes();
    state->apply(next);

    const Pick& p = state->editing.pick;
    EXPECT_FALSE(p.cut);
    EXPECT_EQ(p.cut_set, (std::set<std::uint64_t>{0}));
    EXPECT_FALSE(p.transition);
    EXPECT_FALSE(p.overlay);
    EXPECT_TRUE(p.overlay_set.empty());
    EXPECT_TRUE(p.voice);
    EXPECT_EQ(p.caption_row, 3u);
    EXPECT_EQ(state->doc.project.duration, 10);
    EXPECT_EQ(state->playhead, 10) << "clamped to the new length";
    EXPECT_EQ(state->sound.remixes(), remixes + 1);

    // "laneVolume" was last: it takes the place of the removed "captions".
    const auto& options = state->doc.project.options.extra;
    std::vector<std::string> keys;
    for (const auto& kv : options) {
        keys.emplace_back(kv.key());
    }
    const auto at = std::find(keys.begin(), keys.end(), "laneVolume");
    ASSERT_NE(at, keys.end());
    EXPECT_EQ(keys.back(), "laneVolume") << "nothing else came after it";
    EXPECT_FALSE(options.contains("captions"));

    // Markers alone do not remix; a script project keeps its length.
    open(cuts({clips::cut(0, 12)}).of_kind(std::nullopt).lasting(30));
    Snapshot longer = state->snapshot();
    longer.items = kavro_core::lists::List<Item>{clips::cut(0, 12), clips::cut(12, 20)};
    longer.markers = kavro_core::lists::List<kavro_core::edits::markers::Marker>{{"mk-1", 3, "", std::nullopt}};
    const auto before_remix = state->sound.remixes();
    state->apply(longer);
    EXPECT_EQ(state->doc.project.duration, 30);
    Snapshot marked = state->snapshot();
    marked.markers = kavro_core::lists::List<kavro_core::edits::markers::Marker>{};
    state->apply(marked);
    EXPECT_EQ(state->sound.remixes(), before_remix + 1);
}

TEST_F(Transaction, TrackSwitchesAreNotEdits) {
    open(two_cuts_and_music());
    const auto remixes = state->sound.remixes();
    state->toggle_track(TrackSwitch::Mute, {TrackId::Kind::Music, 0});
    EXPECT_EQ(state->sound.remixes(), remixes + 1) << "muting remixes at once";
    state->toggle_track(TrackSwitch::Hide, {TrackId::Kind::Overlay, 0});
    EXPECT_EQ(state->sound.remixes(), remixes + 1);
    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Music, 0});
    EXPECT_EQ(state->editing.locks.music, (std::set<std::uint64_t>{0}));
    state->toggle_track(TrackSwitch::Lock, {TrackId::Kind::Music, 0});
    EXPECT_TRUE(state->editing.locks.music.empty());
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(state->editing.autosave_at);
    EXPECT_EQ(state->editing.edit_count, 0u);
}

TEST_F(Transaction, LeftoverWorkWaitsForAFrameWithoutAnEdit) {
    open(two_cuts_and_music());
    EXPECT_FALSE(state->tidy()) << "opening leaves nothing over";
    ASSERT_TRUE(state->edit({.label = "Louder"}, volume(-3)));
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->edit({.label = "Louder still"}, volume(-4))) << "drops the undone step";
    EXPECT_TRUE(state->tidy()) << "this frame shows the edit";
    int frames = 1;
    while (state->tidy()) {
        ++frames;
    }
    EXPECT_LT(frames, 10) << "a piece per frame, and then nothing";
    EXPECT_FALSE(state->tidy());
    expect_in_step();
    EXPECT_EQ(state->doc.music[0].volume_db, -4);
    ASSERT_TRUE(state->undo());
    expect_in_step();
}

// The quiet frames copy the option values for the next edit on a job, and a frame after the job made the copy takes
// it, so that the edit finds it made and waits for no job; it stands for the options while they hold what it was
// made of.
TEST_F(Transaction, QuietFramesTakeTheCopyOfTheOptionValuesOnceMade) {
    open(two_cuts_and_music());
    auto& options = state->doc.project.options;
    options.extra["captions"] = kavro_test::parsed(
        R"({"on":true,"template":"plain","heard":{"lang":"en","words":[{"t":"hello","s":1,"e":2}]}})");
    ASSERT_TRUE(state->edit({.label = "Louder"}, volume(-3)));
    EXPECT_FALSE(state->copying()) << "nothing is copied before a quiet frame";
    (void)state->tidy();
    EXPECT_FALSE(state->copying()) << "the frame showing the edit leaves the copy for the next";
    (void)state->tidy();
    (void)support::frames_until([&] { (void)state->tidy(); }, [&] { return !state->copying(); });
    EXPECT_FALSE(state->copying()) << "a quiet frame took the copy";
    const Snapshot first = state->snapshot();
    const Snapshot second = state->snapshot();
    ASSERT_TRUE(first.captions && second.captions);
    EXPECT_TRUE(first.captions->shares(*second.captions)) << "both are the copy taken";
    EXPECT_EQ(static_cast<const kavro_core::kept_options::Values&>(first),
              kavro_core::kept_options::values_of(options));

    options.extra["captions"] = kavro_core::json::Object{{"on", false}};
    const Snapshot written = state->snapshot();
    EXPECT_EQ(static_cast<const kavro_core::kept_options::Values&>(written),
              kavro_core::kept_options::values_of(options))
        << "a write to the options outside an edit is what the next snapshot sees";
    ASSERT_TRUE(state->edit({.label = "Louder still"}, volume(-4)));
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.music[0].volume_db, -3);
    expect_in_step();
}

// A track the transactions stopped remembering (pushed out by newer ones) may be the last holder of the copies a
// ripple made: it is let go in the quiet frames after the edits, not on another thread while the next edit copies
// the same cuts, and once they have passed nothing holds it.
TEST_F(Transaction, TracksNoLongerRememberedAreLetGoInQuietFrames) {
    open(cuts({clips::cut(0, 4), clips::cut(4, 8), clips::cut(8, 12)}));
    const auto last_end = [](double end) {
        return [end](Snapshot s) {
            s.items.edit_back().end = end;
            return s;
        };
    };
    ASSERT_TRUE(state->edit({.label = "Longer"}, last_end(13)));
    const edit::List<Item> held = state->doc.project.items;
    ASSERT_TRUE(state->undo());
    // The undone step goes with the next edit; the later edits each make a track of their own to remember, enough to
    // push the first out and few enough that no more wait than the quiet frames take.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(state->edit({.label = "Longer"}, last_end(14 + k)));
        EXPECT_FALSE(held.alone()) << "nothing is let go while edits follow each other";
    }
    while (state->tidy()) {
    }
    // Threads of the screen may hold a count of the track a moment longer (they let go of the lists they were given
    // on their own threads, which the load can delay): they are waited for, until they do (only a hang stops the wait).
    (void)support::frames_until([] {}, [&] { return held.alone(); });
    EXPECT_TRUE(held.alone()) << "the quiet frames let go of every other holder";
    expect_in_step();
    EXPECT_EQ(state->doc.project.items.back().end, 18);
}

// Quiet frames make ready the memory for copies of every cut of the main track, a piece a frame, and ask for frames
// until it is; the frame that shows an edit leaves it for the next.
TEST_F(Transaction, QuietFramesMakeReadyTheMemoryForCopiesOfEveryCut) {
    Tracks t;
    const int count = 64 * 200;  // 200 blocks: more than one frame's piece
    for (int i = 0; i < count; ++i) {
        t.cuts.push_back(clips::cut(i * 2.0, i * 2.0 + 2));
    }
    open(t);
    ASSERT_TRUE(edit::List<kavro_core::model::Item>::make_ready(0, 0)) << "nothing kept from before";
    EXPECT_TRUE(state->tidy()) << "the first frame asks for another";
    EXPECT_FALSE(edit::List<kavro_core::model::Item>::make_ready(count, 0)) << "the first frame leaves it alone";
    EXPECT_TRUE(state->tidy()) << "a piece made ready, more to come";
    EXPECT_FALSE(edit::List<kavro_core::model::Item>::make_ready(count, 0));
    int frames = 1;
    while (state->tidy()) {
        ++frames;
    }
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(edit::List<kavro_core::model::Item>::make_ready(count, 0)) << "ready for every cut";

    state->playhead = 101;
    ASSERT_TRUE(state->split_at_playhead());
    EXPECT_TRUE(state->tidy()) << "the frame showing the edit asks for more: the grown track needs another block";
    while (state->tidy()) {
    }
    EXPECT_TRUE(edit::List<kavro_core::model::Item>::make_ready(count + 1, 0)) << "ready for the grown track";
    expect_in_step();
}

// Random edits, undos, redos and quiet frames. With `cut_count` beyond a copy piece, shared copies are taken over
// several quiet frames and edits land while one is half taken; `check_every` spaces out the in-step checks (which
// finish any copy begun) so that half-taken copies live across edits.
void Transaction::random_edits(int cut_count, int check_every) {
    Tracks t;
    for (int i = 0; i < cut_count; ++i) {
        t.cuts.push_back(clips::cut(i * 2.0, i * 2.0 + 2, i % 3 == 0 ? "video" : "image"));
    }
    t.layers = {clips::layer("ov1", 0, 3, 9), clips::layer("ov2", 1, 20, 30, "")};
    t.music = {clips::music_clip("m1", 0, 0, 50)};
    open(t);
    state->editing.linkage = true;
    const std::string original = saved_text();
    const double end = cut_count * 2.0;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0, end);
    std::uniform_int_distribution<int> what(0, 7);
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        switch (what(random)) {
            case 0:
            case 1:
                state->playhead = at(random);
                state->editing.pick = {};
                state->split_at_playhead();
                break;
            case 2:
                state->edit({.label = "Volume"}, volume(-at(random) / end * 8));
                break;
            case 3:
                (void)state->undo();
                break;
            case 4:
                (void)state->redo();
                break;
            case 6:
            case 7:
                (void)state->tidy();
                break;
            default:
                state->edit({.label = "Layer"}, move_layer("ov1", 0, at(random)));
                break;
        }
        if (step % check_every == 0) {
            expect_in_step();
        }
        if (HasFailure()) {
            return;
        }
    }
    while (state->tidy()) {
    }
    expect_in_step();
    while (state->undo()) {
    }
    EXPECT_EQ(saved_text(), original);
}

TEST_F(Transaction, ManyEditsUndosAndRedosKeepTheEditorInStepWithItsDocument) { random_edits(40, 1); }

TEST_F(Transaction, CopiesTakenInPiecesStayInStepAcrossEdits) {
    random_edits(static_cast<int>(edit::Graveyard::PIECE) * 2 + 300, 7);
}

// An undo, a redo or an edit that lands after any number of quiet frames (so also while a shared copy of the long
// cut list is half taken) leaves the editor in step with its document.
TEST_F(Transaction, AnEditLandingWhileACopyIsHalfTakenKeepsTheEditorInStep) {
    Tracks t;
    const int count = static_cast<int>(edit::Graveyard::PIECE) * 2 + 300;
    for (int i = 0; i < count; ++i) {
        t.cuts.push_back(clips::cut(i * 2.0, i * 2.0 + 2));
    }
    for (int frames = 0; frames < 24; ++frames) {
        SCOPED_TRACE(fmt::format("{} quiet frames", frames));
        open(t);
        const std::string original = saved_text();
        state->playhead = 101;
        ASSERT_TRUE(state->split_at_playhead());
        for (int f = 0; f < frames; ++f) {
            (void)state->tidy();
        }
        ASSERT_TRUE(state->undo());
        for (int f = 0; f < frames; ++f) {
            (void)state->tidy();
        }
        state->playhead = 205;
        ASSERT_TRUE(state->split_at_playhead());
        for (int f = 0; f < frames; ++f) {
            (void)state->tidy();
        }
        ASSERT_TRUE(state->undo());
        expect_in_step();
        EXPECT_EQ(saved_text(), original);
        ASSERT_TRUE(state->redo());
        expect_in_step();
        EXPECT_EQ(state->doc.project.items.size(), static_cast<std::size_t>(count + 1));
    }
}

// With link following on, cuts carry link marks through the change; a change of any one field of a cut, a kept key
// the typed cut does not declare included, is still an edit and is recorded.
TEST_F(Transaction, AChangeOfAnyOneFieldOfACutIsRecordedWithLinkFollowingOn) {
    struct Case {
        const char* name;
        void (*change)(Item&);
    };
    const Case cases[] = {
        {"a kept key no record declares", [](Item& c) { c.extra["clipNote"] = "keep"; }},
        {"a kept key changed", [](Item& c) { c.extra["hookIntro"] = true; }},
        {"keyword", [](Item& c) { c.edit_shot().keyword = "beach"; }},
        {"phrase index", [](Item& c) { c.edit_shot().phrase_index = 7; }},
        {"the saved index", [](Item& c) { c.index_shift = 3; }},
        {"motion",
         [](Item& c) {
             c.edit_shot().motion = kavro_core::json::Object{{"zoomFrom", 2}};
         }},
        {"the visual's kept keys", [](Item& c) { c.edit_shot().visual.edit().extra["alt"] = "sea"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(two_cuts_and_music());
        state->editing.linkage = true;
        const std::string before = saved_text();
        ASSERT_TRUE(state->edit({.label = "Field"}, [&c](Snapshot s) {
            c.change(s.items.edit(1));
            return s;
        }));
        EXPECT_EQ(steps(), 1u);
        EXPECT_NE(saved_text(), before);
        expect_in_step();
        ASSERT_TRUE(state->undo());
        EXPECT_EQ(saved_text(), before);
    }
}

}  // namespace edit_transaction_test
