// Copy, cut and paste through the editor's clipboard, duplicating, and the clip switches (off, volume, arrange).
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_editor/editor/clipboard.h"

namespace edit_clipboard_test {

using namespace edit_fixture;
using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;

namespace {

Item looked(double start, double end, std::string_view kind, std::string_view extra, std::string_view id) {
    return clips::cut(start, end, kind, extra, id);
}

// Gives 99 when no overlay has the id. The tests expect lanes 0 and 1, so a lost overlay fails the
// comparison instead of passing as lane 0.
std::uint64_t lane_of(const EditorState& s, std::string_view id) {
    for (const auto& o : s.doc.overlays) {
        if (o.id == id) {
            return o.lane;
        }
    }
    return 99;
}

}  // namespace

struct Clipboard : EditorTest {
    // Four items in a row: a (0 to 2), a gap (2 to 3), b (3 to 5) and c (5 to 8). Messages number
    // a cut by its place among all items, gaps included, so index 3 is "cut 4". The two overlays
    // share start 4, and ov2 stands first in the list although its lane is higher; that lets a
    // test tell list order from lane order.
    Tracks busy() {
        return cuts({clips::cut(0, 2, "image", "{}", "a"), clips::gap(2, 3), clips::cut(3, 5, "video", "{}", "b"),
                     clips::cut(5, 8, "image", "{}", "c")})
            .of_kind(std::nullopt)
            .with_layers({clips::layer("ov2", 1, 4, 6), clips::layer("ov1", 0, 4, 6)})
            .with_music({clips::music_clip("m1", 0, 0, 3), clips::music_clip("m2", 0, 4, 6)})
            .with_effects({clips::effect("fx1", 0, 1, 2)});
    }
};

TEST_F(Clipboard, CopyingTakesOneKindAndSaysWhatItHolds) {
    open(busy());
    struct Case {
        const char* name;
        Pick pick;
        std::optional<std::string> said;
    };
    // The main pick and the set are counted together, so ov2 plus a set holding ov1 makes two
    // overlays.
    Pick two_layers = Pick::of_overlay("ov2");
    two_layers.overlay_set = {"ov1"};
    // The effect id matches no clip, while cut 0 is real. Copying must not fall back to the cut,
    // because the effect pick decides the kind even when its clip is gone.
    Pick stale_effect = Pick::of_effect("gone");
    stale_effect.cut = 0;
    // A set without a main pick counts as nothing picked, though m1 exists.
    Pick set_only;
    set_only.music_set = {"m1"};
    const Case cases[] = {
        {"one cut", cuts_pick(3), "Copied cut 4"},
        {"a gap and two cuts", cuts_pick(0, {1, 2}), "Copied 2 cuts"},
        {"gaps only", cuts_pick(1), std::nullopt},
        {"two overlays", two_layers, "Copied 2 overlays"},
        {"one music clip", Pick::of_music("m2"), "Copied the music clip"},
        {"an effect clip", Pick::of_effect("fx1"), "Copied the effect clip"},
        {"a stale effect before cuts", stale_effect, std::nullopt},
        {"music only in the set", set_only, std::nullopt},
    };
    // The clipboard is emptied before every case, so a filled one afterwards can only come from
    // that case's copy. Return value, message and clipboard have to agree: all three show a copy,
    // or none does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->messages.clear();
        state->editing.clipboard.reset();
        state->editing.pick = c.pick;
        EXPECT_EQ(state->copy_selection(), c.said.has_value());
        EXPECT_EQ(state->messages, c.said ? std::vector<std::string>{*c.said} : std::vector<std::string>{});
        EXPECT_EQ(state->editing.clipboard.has_value(), c.said.has_value());
    }
    EXPECT_EQ(steps(), 0u) << "copying is no edit";

    // Overlays come in order of start, equal starts in list order; pieces keep their cut's length.
    state->editing.pick = two_layers;
    ASSERT_TRUE(state->copy_selection());
    // This reference points into the clipboard, so it is read before the next copy replaces what
    // is held. std::get throws if another kind is held, which also fails the test.
    const auto& layers = std::get<kavro_core::lists::List<Overlay>>(state->editing.clipboard->held);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].id, "ov2");
    // The pick leaves out the gap at index 1, so the pieces are a, b and c. Piece 1 is then b,
    // whose length is 5 - 3 = 2.
    state->editing.pick = cuts_pick(0, {2, 3});
    ASSERT_TRUE(state->copy_selection());
    const auto& cuts = std::get<clipboard::Cuts>(state->editing.clipboard->held);
    ASSERT_EQ(cuts.pieces.size(), 3u);
    EXPECT_EQ(cuts.first, 0u);
    EXPECT_EQ(cuts.pieces[1].length, 2);
    EXPECT_EQ(cuts.pieces[2].content.visual->id, "c");
}

TEST_F(Clipboard, CuttingRemovesWhatWasCopiedInOneStep) {
    open(busy());
    const std::string before = saved_text();
    // One clip as the main pick and the other in the set: both must go in a single step, which one
    // undo brings back.
    Pick both = Pick::of_music("m1");
    both.music_set = {"m2"};
    state->editing.pick = both;
    ASSERT_TRUE(state->cut_selection());
    EXPECT_TRUE(state->doc.music.empty());
    EXPECT_EQ(last_label(*state), "Cut out 2 music clips");
    EXPECT_EQ(state->messages.back(), "Cut out 2 music clips");
    EXPECT_TRUE(state->editing.pick.is_empty());
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved_text(), before);
    // The clipboard lies outside the undo history: the document is restored, yet both clips can
    // still be pasted.
    EXPECT_EQ(std::get<kavro_core::lists::List<MusicClip>>(state->editing.clipboard->held).size(), 2u)
        << "undo keeps the clipboard";

    // Cuts go through the cut-out delete: a script project keeps a gap in the cut's place.
    state->editing.pick = cuts_pick(3);
    // Cut c is the last item, so the gap left in its place is found at the back of the list. The
    // clipboard now holds cuts instead of music, which the locked case below relies on.
    ASSERT_TRUE(state->cut_selection());
    EXPECT_EQ(last_label(*state), "Cut out cut 4");
    EXPECT_TRUE(kavro_core::model::is_gap(state->doc.project.items.back()));
    ASSERT_TRUE(std::holds_alternative<clipboard::Cuts>(state->editing.clipboard->held));

    // A locked overlay track: the lock is said, the pick and the clipboard stay.
    state->toggle_track(TrackSwitch::Lock, TrackId{TrackId::Kind::Overlay, 0});
    state->messages.clear();
    state->editing.pick = Pick::of_overlay("ov1");
    // True here means that the request was answered, not that something was removed. The clipboard
    // still holding cuts from the step before proves that a refused cut does not copy the overlay
    // either.
    EXPECT_TRUE(state->cut_selection());
    EXPECT_EQ(state->messages, std::vector<std::string>{"The Overlay 1 track is locked."});
    EXPECT_EQ(state->editing.pick, Pick::of_overlay("ov1"));
    EXPECT_TRUE(std::holds_alternative<clipboard::Cuts>(state->editing.clipboard->held));
}

TEST_F(Clipboard, CopiedClipsPasteBackAtThePlayheadWithNewIds) {
    // The cuts end at 8, but the clip pasted at 10 needs room up to 12, hence the longer length.
    open(busy().lasting(20));
    // A music clip round trip: copied, pasted at the playhead on a free lane, picked, one step.
    state->editing.pick = Pick::of_music("m2");
    ASSERT_TRUE(state->copy_selection());
    state->playhead = 10;
    const std::string before = saved_text();
    ASSERT_TRUE(state->paste_selection(Look::Whole));
    EXPECT_EQ(last_label(*state), "Pasted a music clip");
    ASSERT_EQ(state->doc.music.size(), 3u);
    // A reference into the document's list, so it is used up before the undo and redo check below
    // changes that list.
    const MusicClip& pasted = state->doc.music.back();
    EXPECT_EQ(pasted.id.rfind("music-", 0), 0u);
    EXPECT_EQ(pasted.start, 10);
    EXPECT_EQ(pasted.end, 12);
    EXPECT_EQ(state->editing.pick, Pick::of_music(pasted.id));
    expect_undo_redo_exact(before);

    // A layer round trip: grouped on copy, ungrouped on paste, labelled with its track.
    Overlay grouped = state->doc.overlays[0];
    ASSERT_TRUE(state->undo());
    state->editing.pick = Pick::of_overlay(grouped.id);
    ASSERT_TRUE(state->copy_selection());
    // The copy would run from 4.5 to 6.5, and both existing overlays cover 4 to 6 on lanes 0 and
    // 1. The first free lane is therefore 2, shown as "Overlay 3".
    state->playhead = 4.5;
    ASSERT_TRUE(state->paste_selection(Look::Only)) << "the look flag is ignored for layers";
    EXPECT_EQ(last_label(*state), "Pasted an overlay on Overlay 3");
    EXPECT_EQ(state->doc.overlays.size(), 3u);

    // An effect clip pastes onto a free effect lane and is picked.
    state->editing.pick = Pick::of_effect("fx1");
    ASSERT_TRUE(state->copy_selection());
    // fx1 fills 1 to 2 on lane 0, so its copy at 1.5 would overlap it there and goes to lane 1.
    state->playhead = 1.5;
    ASSERT_TRUE(state->paste_selection(Look::Whole));
    EXPECT_EQ(last_label(*state), "Paste an effect clip");
    ASSERT_TRUE(state->editing.pick.effect);
    EXPECT_EQ(state->editing.pick.effect->rfind("fx-", 0), 0u);
    EXPECT_EQ(state->doc.effects.back().lane, 1u);

    // An empty clipboard pastes nothing, silently.
    state->editing.clipboard.reset();
    state->messages.clear();
    // An empty clipboard returns false and says nothing, unlike a paste without a target, which
    // returns true and explains itself.
    EXPECT_FALSE(state->paste_selection(Look::Whole));
    EXPECT_FALSE(state->paste_insert());
    EXPECT_TRUE(state->messages.empty());
}

TEST_F(Clipboard, CopiedCutsPasteOntoPickedCutsWholeOrAsALook) {
    // The source has a speed and opacity keyframes; the picture below has a crop and volume
    // keyframes. Each rule of the look then has a value that must arrive, go away or stay.
    Item source = looked(0, 2, "video", R"({"opacity":0.5,"speed":2,"keys":{"opacity":[1]}})", "src");
    source.edit_shot().video_offset = 1;
    Item picture = looked(2, 4, "image", R"({"crop":{"x":1},"keys":{"volume":[3]}})", "pic");
    open(cuts({source, picture, clips::gap(4, 5), looked(5, 7, "video", "{}", "vid")}).of_kind(std::nullopt));
    state->editing.pick = cuts_pick(0);
    ASSERT_TRUE(state->copy_selection());

    state->editing.pick = Pick{};
    // The clipboard is full but no cut is picked, so the paste changes nothing and asks for a
    // target.
    EXPECT_TRUE(state->paste_selection(Look::Whole));
    EXPECT_EQ(state->messages.back(), "Select a cut to paste on.");

    // The look: speed only on a video, crop gone, volume keyframes kept; place, visual and offset stay.
    state->editing.pick = cuts_pick(1, {2, 3});
    ASSERT_TRUE(state->paste_selection(Look::Only));
    EXPECT_EQ(last_label(*state), "Pasted the look on 3 cuts");
    // A reference to the document's own list, so the checks after the second paste below read the
    // new state through it.
    const auto& items = state->doc.project.items;
    EXPECT_EQ(items[1].shot().visual->id, "pic");
    EXPECT_FALSE(items[1].extra.contains("speed"));
    EXPECT_FALSE(items[1].extra.contains("crop"));
    EXPECT_EQ(items[1].extra.at("opacity"), kavro_test::parsed("0.5"));
    // The two sets of keyframes are merged: opacity comes from the source, volume was the
    // picture's own.
    EXPECT_EQ(items[1].extra.at("keys"), kavro_test::parsed(R"({"opacity":[1],"volume":[3]})"));
    EXPECT_TRUE(kavro_core::model::is_gap(items[2])) << "the gap stays a gap";
    EXPECT_EQ(items[3].extra.at("speed"), kavro_test::parsed("2"));
    EXPECT_EQ(items[3].shot().visual->id, "vid");

    // The whole content: the picked cut shows the copied visual and is marked chosen; its times stay.
    state->editing.pick = cuts_pick(3);
    // The same copy is pasted a second time, so pasting does not use up the clipboard. Now the
    // visual and its offset of 1 come along too, while the start of 5 remains the target's.
    ASSERT_TRUE(state->paste_selection(Look::Whole));
    EXPECT_EQ(last_label(*state), "Pasted on cut 4");
    EXPECT_EQ(items[3].shot().visual->id, "src");
    EXPECT_EQ(items[3].shot().video_offset, 1);
    EXPECT_EQ(items[3].start, 5);
    EXPECT_EQ(items[3].extra.at("chosen"), kavro_core::json::Value(true));

    // A locked main track refuses the paste.
    state->toggle_track(TrackSwitch::Lock, TrackId{TrackId::Kind::Main, 0});
    state->editing.pick = cuts_pick(1);
    // Taken after the lock is set, so the comparison below measures the paste alone and not the
    // switch.
    const std::string before = saved_text();
    EXPECT_TRUE(state->paste_selection(Look::Whole));
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(state->messages.back(), "The Pictures track is locked.");
}

TEST_F(Clipboard, CopiedCutsAreInsertedAtThePlayhead) {
    // An own project: every copied cut goes in at the frame under the playhead and is picked.
    open(cuts({clips::cut(0, 2, "image", "{}", "a"), clips::cut(2, 4, "image", "{}", "b")}));
    state->editing.pick = cuts_pick(0, {1});
    ASSERT_TRUE(state->copy_selection());
    // The time is brought to a frame before use. Rounding 2.016 to hundredths would give 0:02.02,
    // but the label must say 0:02.00.
    state->playhead = 2.016;
    state->messages.clear();
    ASSERT_TRUE(state->paste_insert());
    EXPECT_EQ(last_label(*state), "Pasted 2 cuts in at 0:02.00");
    // Two old cuts plus two new ones. The insert lands on the edit point at 2, so no cut is split;
    // a split would leave a fifth item.
    EXPECT_EQ(state->doc.project.items.size(), 4u);
    EXPECT_EQ(state->editing.pick.cuts().size(), 2u) << "the inserted cuts are picked";
    EXPECT_TRUE(state->messages.empty());

    // A script project without a gap after the playhead: the sentence, nothing changes.
    open(cuts({clips::cut(0, 2, "image", "{}", "a"), clips::gap(2, 3), clips::cut(3, 4, "image", "{}", "b")})
             .of_kind(std::nullopt));
    state->editing.pick = cuts_pick(0, {2});
    ASSERT_TRUE(state->copy_selection());
    // The only gap runs from 2 to 3 and lies wholly before the playhead. The request is answered
    // with a sentence and true, but makes no step.
    state->playhead = 3.5;
    EXPECT_TRUE(state->paste_insert());
    EXPECT_EQ(state->messages.back(),
              "No gap at or after the playhead — a voice video is as long as its voice. Delete a cut to make room, "
              "then paste.");
    EXPECT_EQ(steps(), 0u);
    // Into the 1 s gap only part of the copy fits, and that is said.
    state->playhead = 2;
    ASSERT_TRUE(state->paste_insert());
    EXPECT_EQ(last_label(*state), "Pasted a cut in at 0:02.00");
    EXPECT_EQ(state->messages.back(), "1 of 2 cuts went in; the last one was shortened to 1.00 s to fit the gap.");
}

// Whether or not the editor knows the facts of the track (as the opening's job hands them over), an insert makes
// the same project, the clips after it follow alike, and the edit after it (which reads what the insert left the
// transactions knowing) comes out the same too.
TEST_F(Clipboard, InsertedCutsSaveAlikeWhetherTheTracksFactsAreKnown) {
    const std::string_view fade = R"({"transitionIn": {"type": "dissolve", "duration": 0.5}})";
    // Builds the same track for both runs of a case. The overlays and the music clip lie late on
    // the track, where an insert before them has to decide whether they move.
    const auto track = [&](bool with_gap) {
        std::vector<Item> c = {clips::cut(0, 2, "image", "{}", "a"), clips::cut(2, 4, "video", fade, "b"),
                               clips::cut(4, 6, "image", "{}", "c"), clips::cut(6, 9, "image", fade, "d")};
        if (with_gap) {
            // The gap goes in at index 2, from 4 to 5. The items from index 3 on move 1 s later,
            // so c becomes 5 to 7 and d 7 to 10, and the track stays without holes or overlaps.
            c.insert(c.begin() + 2, clips::gap(4, 5));
            for (std::size_t k = 3; k < c.size(); ++k) {
                c[k].start += 1;
                c[k].end += 1;
            }
        }
        return cuts(std::move(c))
            .with_layers({clips::layer("t1", 0, 4.5, 5.5), clips::layer("t2", 1, 7, 8)})
            .with_music({clips::music_clip("s1", 0, 6.5, 7.5)});
    };
    struct Case {
        const char* name;
        bool with_gap;
        bool magnet;
        Pick copied;
        double playhead;
    };
    const Case cases[] = {
        {"one cut into the middle of a cut, magnet on", false, true, cuts_pick(0), 3},
        {"two cuts on an edit point, magnet on", false, true, cuts_pick(0, {2}), 4},
        {"one cut at the start, magnet off", false, false, cuts_pick(3), 0},
        {"past the end", false, true, cuts_pick(1), 30},
        {"into a track with a gap, magnet off", true, false, cuts_pick(0), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Indexed by the bool below: 0 without the facts, 1 with them. Each list gets two texts,
        // one after the insert and one after the delete.
        std::vector<std::string> saved[2];
        for (const bool known : {false, true}) {
            SCOPED_TRACE(known ? "facts known" : "facts not known");
            open(track(c.with_gap));
            if (known) {
                // The facts are worked out from the very items that were just opened, so they
                // describe the track as it stands before the insert.
                state->know_track(state->doc.project.items, kavro_core::own_track::facts_of(state->doc.project.items));
            }
            state->editing.magnet = c.magnet;
            const std::string opened = saved_text();
            state->editing.pick = c.copied;
            ASSERT_TRUE(state->copy_selection());
            state->playhead = c.playhead;
            ASSERT_TRUE(state->paste_insert());
            expect_undo_redo_exact(opened);
            saved[known].push_back(saved_text());
            // The next ripple reads the facts the insert left.
            state->editing.magnet = true;
            state->editing.pick = cuts_pick(1);
            ASSERT_TRUE(state->delete_selection());
            saved[known].push_back(saved_text());
        }
        EXPECT_EQ(saved[0], saved[1]);
    }
}

TEST_F(Clipboard, PastingAndDuplicatingMusicKeepsWithinTheVideoAndItsLanes) {
    MusicClip a = clips::music_clip("a", 0, 0, 2);
    MusicClip b = clips::music_clip("b", 1, 3, 5);
    a.role = "reel";
    a.beats = std::vector<double>{1, 2};
    a.extra["mood"] = "calm";
    a.volume_db = -3;
    open(cuts({clips::cut(0, 20)}).of_kind(std::nullopt).with_music({a, b}));

    // The group keeps its spacing and is pulled back to end with the video.
    state->paste_music_at({a, b}, 18, Paste::Paste);
    EXPECT_EQ(last_label(*state), "Pasted 2 music clips");
    ASSERT_EQ(state->doc.music.size(), 4u);
    const MusicClip& first = state->doc.music[2];
    EXPECT_EQ(first.start, 15);
    EXPECT_EQ(state->doc.music[3].start, 18);
    // Role, beats and extra values belong to the original and are dropped from the copy; the
    // volume of -3 is kept.
    EXPECT_FALSE(first.role);
    EXPECT_FALSE(first.beats);
    EXPECT_TRUE(first.extra.empty());
    EXPECT_EQ(first.volume_db, -3);
    // The first pasted clip becomes the main pick and the other goes into the set.
    Pick placed = Pick::of_music(first.id);
    placed.music_set = {state->doc.music[3].id};
    EXPECT_EQ(state->editing.pick, placed);

    // Duplicating places the copy right after the original.
    state->editing.pick = Pick::of_music("b");
    ASSERT_TRUE(state->duplicate_selection());
    EXPECT_EQ(last_label(*state), "Duplicated a music clip");
    EXPECT_EQ(state->doc.music.back().start, 5);

    // Refusals: too many clips, no lane free, too close to the end; nothing changes.
    const std::size_t before = steps();
    // The document holds five clips by now: two at the start, two pasted and one duplicate. With
    // 47 more it would reach 52, over the limit of 50, and the whole paste is refused instead of a
    // part of it.
    kavro_core::lists::List<MusicClip> many(std::vector<MusicClip>(47, b));
    state->paste_music_at(many, 0, Paste::Paste);
    EXPECT_EQ(state->messages.back(), "A video holds 50 music clips at most.");
    kavro_core::lists::List<MusicClip> blocking;
    // One clip on each of the four lanes from 8 to 12, where nothing lies yet. This paste succeeds
    // and fills that stretch for the refusal that follows.
    for (std::uint64_t lane = 0; lane < 4; ++lane) {
        blocking.push_back(clips::music_clip("busy" + std::to_string(lane), lane, 8, 12));
    }
    state->paste_music_at(blocking, 8, Paste::Paste);
    // Exactly one step more: the four clips went in together, and the refused 47 left none.
    EXPECT_EQ(steps(), before + 1) << "four lanes take four clips";
    state->paste_music_at({b}, 9, Paste::Paste);
    EXPECT_EQ(state->messages.back(), "The Music track is full there (4 lanes). Move or delete a clip first.");
    // A video of 0.4 s has too little room even for a clip placed at 0.
    open(cuts({clips::cut(0, 0.4)}).of_kind(std::nullopt).with_music({b}));
    // Each is refused as what it is: before, a sound effect was refused "for music".
    state->paste_music_at({b}, 0, Paste::Paste);
    EXPECT_EQ(state->messages.back(), "Too close to the end of the video for a sound effect.");
    MusicClip song = b;
    song.sfx = false;
    state->paste_music_at({song}, 0, Paste::Paste);
    EXPECT_EQ(state->messages.back(), "Too close to the end of the video for music.");
    EXPECT_EQ(steps(), 0u);
    // The comma expression sets the pick and then duplicates. Its own parentheses keep the macro
    // from reading two arguments.
    EXPECT_FALSE((state->editing.pick = Pick::of_effect("x"), state->duplicate_selection()));
}

TEST_F(Clipboard, TurningClipsOffAndOn) {
    // Three ways to write the state: no key at all, "off" as true, and "off" as false with another
    // key behind it.
    Item off = clips::cut(2, 4, "image", R"({"off":true})");
    Item falsely = clips::cut(4, 6, "image", R"({"off":false,"z":1})");
    MusicClip m = clips::music_clip("m1", 0, 0, 3);
    m.off = true;
    open(cuts({clips::cut(0, 2), off, falsely, clips::gap(6, 7), clips::cut(7, 8)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("ov1", 0, 0, 2)})
             .with_music({m})
             .with_effects({clips::effect("fx1", 0, 0, 1)}));
    const std::string before = saved_text();
    state->editing.pick = cuts_pick(0, {1, 2});
    // The picked cuts are on, off and on. One clip that is on is enough to turn the whole pick
    // off, and the label counts the one that already was. Only when all are off does the next
    // toggle turn them on.
    ASSERT_TRUE(state->toggle_off());
    EXPECT_EQ(last_label(*state), "Turned off 3 clips");
    const auto& items = state->doc.project.items;
    for (std::size_t i : {0, 1, 2}) {
        EXPECT_EQ(items[i].extra.at("off"), kavro_core::json::Value(true));
    }
    EXPECT_EQ(items[2].extra.begin()->key(), "off") << "an existing key keeps its place";
    ASSERT_TRUE(state->toggle_off());
    EXPECT_EQ(last_label(*state), "Turned on 3 clips");
    // Turning on removes the key instead of writing false, so a cut that never had it looks as it
    // did before.
    EXPECT_FALSE(items[0].extra.contains("off"));

    Pick mixed = cuts_pick(1);
    mixed.music = "m1";
    mixed.effect = "fx1";
    state->editing.pick = mixed;
    // With several kinds picked the effect comes first. The cut and the music clip are left alone,
    // so the count is 1.
    ASSERT_TRUE(state->toggle_off());
    EXPECT_EQ(last_label(*state), "Turned off 1 clip") << "the effect clip alone";
    EXPECT_TRUE(state->doc.effects[0].off);
    state->editing.pick = Pick::of_overlay("ov1");
    ASSERT_TRUE(state->toggle_off());
    EXPECT_EQ(state->doc.overlays[0].extra.at("off"), kavro_core::json::Value(true));
    state->editing.pick = cuts_pick(3);
    EXPECT_FALSE(state->toggle_off()) << "a gap alone";
    EXPECT_EQ(state->editing.pick, cuts_pick(3));
    // Undo returns false once no step is left, which ends the loop. The text must then match
    // exactly, including the "off" that was stored as false.
    while (state->undo()) {
    }
    EXPECT_EQ(saved_text(), before);
}

TEST_F(Clipboard, VolumeNudgesFoldWhileTheyComeQuickly) {
    MusicClip loud = clips::music_clip("m1", 0, 0, 3);
    loud.volume_db = 19.95;
    Item with_sound = clips::cut(0, 2, "video", R"({"sound":{"volumeDb":3.14}})");
    Item bare_sound = clips::cut(2, 4, "video", R"({"sound":{"muted":false}})");
    open(cuts({with_sound, bare_sound, clips::cut(4, 6)}).of_kind(std::nullopt).with_music({loud}));

    state->editing.pick = Pick::of_music("m1");
    // 19.95 + 0.1 would be 20.05, so the value stops at 20. The second press finds nothing to
    // change, returns false and makes no step.
    ASSERT_TRUE(state->nudge_volume(0.1));
    EXPECT_EQ(state->doc.music[0].volume_db, 20);
    EXPECT_FALSE(state->nudge_volume(0.1)) << "at the limit";
    EXPECT_EQ(last_label(*state), "Music volume");

    // Five quick presses on a cut: one step; one undo goes back to before the first.
    wait(2s);
    state->editing.pick = cuts_pick(0);
    const std::string before = saved_text();
    const std::size_t steps_before = steps();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(state->nudge_volume(0.1));
        wait(300ms);
    }
    EXPECT_EQ(steps(), steps_before + 1);
    EXPECT_EQ(last_label(*state), "Clip sound volume");
    // Plain addition would give 3.14 + 0.5 = 3.64, but the stored value keeps one decimal: 3.2
    // after the first press, then 3.3, 3.4, 3.5 and 3.6.
    EXPECT_EQ(state->doc.project.items[0].extra.at("sound"), kavro_test::parsed(R"({"volumeDb":3.6})"));
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved_text(), before);

    // A missing "volumeDb" is added last; no "sound" at all: nothing.
    state->editing.pick = cuts_pick(1);
    // A missing volume counts as 0, so one press gives 0.1. The "muted" key stays as it is and
    // keeps its place in front.
    ASSERT_TRUE(state->nudge_volume(0.1));
    EXPECT_EQ(state->doc.project.items[1].extra.at("sound"), kavro_test::parsed(R"({"muted":false,"volumeDb":0.1})"));
    state->editing.pick = cuts_pick(2);
    EXPECT_FALSE(state->nudge_volume(0.1));
    wait(2s);
    state->editing.pick = Pick::of_effect("fx");
    EXPECT_FALSE(state->nudge_volume(0.1));
}

TEST_F(Clipboard, ArrangingLayersAmongOverlappingOnes) {
    open(cuts({clips::cut(0, 10)})
             .of_kind(std::nullopt)
             .with_layers({clips::layer("A", 0, 0, 4), clips::layer("B", 1, 2, 6), clips::layer("C", 2, 8, 9)}));
    state->editing.pick = Pick::of_overlay("A");
    // A passes B by trading places with it: A goes from lane 0 to 1 and B from 1 to 0.
    state->arrange(kavro_core::edits::layers::ArrangeStep::BringForward);
    EXPECT_EQ(last_label(*state), "Bring forward");
    EXPECT_EQ(lane_of(*state, "A"), 1u);
    EXPECT_EQ(lane_of(*state, "B"), 0u);
    EXPECT_EQ(state->editing.pick, Pick::of_overlay("A"));
    const std::size_t before = steps();
    state->editing.pick = Pick::of_overlay("C");
    state->arrange(kavro_core::edits::layers::ArrangeStep::SendToBack);
    // Lanes 0 and 1 are below C, yet sending it to the back makes no step.
    EXPECT_EQ(steps(), before) << "C overlaps nothing";
    state->editing.pick = Pick{};
    state->arrange(kavro_core::edits::layers::ArrangeStep::BringToFront);
    EXPECT_EQ(steps(), before);
    // Arranging stays silent throughout, whether it moved a layer, found nothing to pass or had no
    // pick.
    EXPECT_TRUE(state->messages.empty());
}

}  // namespace edit_clipboard_test
