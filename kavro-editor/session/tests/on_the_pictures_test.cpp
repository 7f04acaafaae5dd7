// What lies on the pictures stays on them, whichever step moves the main track: a title on a gap moves with the
// gap, captions follow the footage they were spoken over as the layers do, and Delete right or left of the playhead
// keeps what starts on the footage it keeps, taking (and naming) only what lay on the footage it took out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/freeze_work.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "support/project_text.h"

namespace on_the_pictures_test {
namespace {

namespace pt = session_support::project_text;
namespace speed_tab = kavro_editor::editor::speed_tab;
namespace cap = kavro_editor::editor::captions;
using kavro_editor::editor::Session;
using kavro_editor::editor::Side;
using kavro_editor::editor::details::Cut;

const kavro_core::model::Visual& still() {
    static const auto v = kavro_core::model::read_visual_text(
                              R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png"})")
                              .value();
    return v;
}

bool freeze_at(Session& s, double t) {
    s.playhead = t;
    auto ask = speed_tab::freeze_ask(s);
    return ask && speed_tab::put_freeze(s, *ask, still());
}

bool pick_and_delete(Session& s, std::size_t cut) {
    s.editing.pick = {};
    s.editing.pick.cut = cut;
    return s.delete_picked_cuts(nullptr);
}

bool delete_side_at(Session& s, std::size_t cut, double t, Side side) {
    s.editing.pick = {};
    s.editing.pick.cut = cut;
    s.playhead = t;
    return s.delete_side(side);
}

const kavro_core::overlays::Overlay* layer_of(const Session& s, std::string_view id) {
    const auto& l = s.doc.overlays;
    const auto o = std::find_if(l.begin(), l.end(), [&](const auto& x) { return x.id == id; });
    return o == l.end() ? nullptr : &*o;
}
const kavro_core::music::MusicClip* sound_of(const Session& s, std::string_view id) {
    const auto& l = s.doc.music;
    const auto m = std::find_if(l.begin(), l.end(), [&](const auto& x) { return x.id == id; });
    return m == l.end() ? nullptr : &*m;
}
std::string last_label(const Session& s) {
    const auto& steps = s.editing.history.undo_steps();
    return steps.empty() ? "" : steps.back().label;
}
// The start of the main-track cut that shows the clip from `offset` seconds on.
double start_showing(const Session& s, double offset) {
    for (const auto& c : s.doc.project.items) {
        if (!kavro_core::model::is_gap(c) && std::abs(c.shot().video_offset - offset) < 1e-6) return c.start;
    }
    ADD_FAILURE() << "no cut shows the clip from " << offset;
    return -1;
}

// A title "CHAPTER TWO" 8–11 on the gap of 0–6 / gap 6–18 / 18–24, a sound 12–13 on the gap too, and a text over
// the last cut: whatever moves the gap moves them by as much as the cut after it.
TEST(OnThePictures, WhatLiesOnAGapMovesWithTheGap) {
    struct Case {
        const char* what;
        bool magnet;
        std::function<bool(Session&)> edit;
        double moved;  ///< how far the gap and the last cut move
    };
    const Case cases[] = {
        {"Delete on the first cut, magnet on", true, [](Session& s) { return pick_and_delete(s, 0); }, -6},
        {"W at 3 s, magnet on", true, [](Session& s) { return delete_side_at(s, 0, 3, Side::Right); }, -3},
        {"Q at 2 s, magnet on", true, [](Session& s) { return delete_side_at(s, 0, 2, Side::Left); }, -2},
        {"freeze at 2 s, magnet off", false, [](Session& s) { return freeze_at(s, 2); }, 3},
        {"2x speed on the first cut, magnet off", false,
         [](Session& s) { return speed_tab::set_clip_speed(s, Cut{0}, {}, 2); }, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_test::TempDir dir;
        auto s = pt::open({{pt::cut(0, 0, 6, 0), pt::gap(1, 6, 18), pt::cut(2, 18, 24, 6)},
                           {pt::layer("chapter", 0, 8, 11, "text"), pt::layer("last", 0, 19, 21, "text")},
                           {pt::sound("whoosh", 0, 12, 13, "Whoosh")},
                           24},
                          dir.path());
        s->editing.magnet = c.magnet;
        ASSERT_TRUE(s->editing.linkage);
        ASSERT_TRUE(c.edit(*s));
        EXPECT_NEAR(start_showing(*s, 6), 18 + c.moved, 1e-6);
        ASSERT_NE(layer_of(*s, "chapter"), nullptr);
        EXPECT_NEAR(layer_of(*s, "chapter")->start, 8 + c.moved, 1e-6);
        EXPECT_NEAR(layer_of(*s, "chapter")->end, 11 + c.moved, 1e-6);
        ASSERT_NE(sound_of(*s, "whoosh"), nullptr);
        EXPECT_NEAR(sound_of(*s, "whoosh")->start, 12 + c.moved, 1e-6);
        ASSERT_NE(layer_of(*s, "last"), nullptr);
        EXPECT_NEAR(layer_of(*s, "last")->start, 19 + c.moved, 1e-6);
        EXPECT_EQ(last_label(*s).find("removed"), std::string::npos) << last_label(*s);
    }
    // A short gap after the first cut: Delete on it takes nothing off the gap.
    kavro_test::TempDir dir;
    auto s = pt::open({{pt::cut(0, 0, 6, 0), pt::gap(1, 6, 9), pt::cut(2, 9, 12, 6)},
                       {pt::layer("title", 0, 6.5, 8.5, "text")},
                       {pt::sound("whoosh", 0, 7, 8.5, "Whoosh")},
                       12},
                      dir.path());
    ASSERT_TRUE(pick_and_delete(*s, 0));
    EXPECT_EQ(last_label(*s), "Deleted cut 1");
    const double moved = start_showing(*s, 6) - 9;
    ASSERT_NE(layer_of(*s, "title"), nullptr);
    EXPECT_NEAR(layer_of(*s, "title")->start, 6.5 + moved, 1e-6);
    ASSERT_NE(sound_of(*s, "whoosh"), nullptr);
    EXPECT_NEAR(sound_of(*s, "whoosh")->start, 7 + moved, 1e-6);
}

// Three cuts 0–4, 4–8, 8–12 with the caption "CAP ON D" and a text over the third: with linkage on the caption's
// words move with its pictures as the text does, by every step; with it off nothing follows.
TEST(OnThePictures, CaptionsFollowTheirFootageAsLayersDo) {
    struct Case {
        const char* what;
        bool magnet;
        std::function<bool(Session&)> edit;
    };
    const Case cases[] = {
        {"freeze at 1 s", true, [](Session& s) { return freeze_at(s, 1); }},
        {"2x speed on the first cut", true, [](Session& s) { return speed_tab::set_clip_speed(s, Cut{0}, {}, 2); }},
        {"ripple delete of the first cut", true, [](Session& s) { return pick_and_delete(s, 0); }},
        {"Q at 2 s", true, [](Session& s) { return delete_side_at(s, 0, 2, Side::Left); }},
        {"W at 2 s", true, [](Session& s) { return delete_side_at(s, 0, 2, Side::Right); }},
        {"swap the third cut with the second", true,
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 2;
             return s.swap_picked(-1);
         }},
        {"move the first cut to the end", true,
         [](Session& s) { return s.move_own(0, 2, kavro_editor::editor::Copy::No); }},
        {"freeze at 1 s, magnet off", false, [](Session& s) { return freeze_at(s, 1); }},
    };
    for (const bool linkage : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (linkage ? "" : ", linkage off"));
            kavro_test::TempDir dir;
            auto s = pt::open({{pt::cut(0, 0, 4, 0), pt::cut(1, 4, 8, 4), pt::cut(2, 8, 12, 8)},
                               {pt::layer("over-d", 0, 9, 11, "text")},
                               {},
                               12},
                              dir.path());
            const std::vector<cap::Cue> cues = {{9.0, 10.0, "CAP ON D"}};
            ASSERT_TRUE(cap::import_cues(*s, 0, cues));
            s->editing.magnet = c.magnet;
            s->editing.linkage = linkage;
            const auto words_before = cap::transcript::words(*s, 0);
            ASSERT_EQ(words_before.size(), 3u);
            const auto captions_before = s->snapshot().captions;
            ASSERT_TRUE(c.edit(*s));
            const double moved = linkage ? start_showing(*s, 8) - 8 : 0;
            if (linkage) {
                ASSERT_NE(layer_of(*s, "over-d"), nullptr);
                EXPECT_NEAR(layer_of(*s, "over-d")->start, 9 + moved, 1e-6) << "the text follows its pictures";
            }
            const auto words = cap::transcript::words(*s, 0);
            ASSERT_EQ(words.size(), words_before.size());
            for (std::size_t k = 0; k < words.size(); ++k) {
                EXPECT_EQ(words[k].text, words_before[k].text);
                EXPECT_NEAR(words[k].start, words_before[k].start + moved, 1e-6) << words[k].text;
                EXPECT_NEAR(words[k].end, words_before[k].end + moved, 1e-6) << words[k].text;
            }
            ASSERT_TRUE(s->undo().has_value());
            EXPECT_TRUE(s->snapshot().captions == captions_before) << "undo puts the words back as they were";
        }
    }
}

// Words spoken over footage a step takes out go with it; those over the footage kept after it move up, at the
// rate their pictures now play.
TEST(OnThePictures, CaptionWordsOverRemovedFootageGoAndSpeedScalesThem) {
    kavro_test::TempDir dir;
    auto s = pt::open({{pt::cut(0, 0, 4, 0), pt::cut(1, 4, 8, 4), pt::cut(2, 8, 12, 8)}, {}, {}, 12}, dir.path());
    const std::vector<cap::Cue> cues = {{1.0, 2.0, "gone"}, {5.0, 7.0, "half speed"}};
    ASSERT_TRUE(cap::import_cues(*s, 0, cues));
    const auto before = cap::transcript::words(*s, 0);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(delete_side_at(*s, 0, 3, Side::Left));  // 0–3 of the first cut goes; the rest moves 3 s earlier
    ASSERT_TRUE(speed_tab::set_clip_speed(*s, Cut{1}, {}, 0.5));
    const auto words = cap::transcript::words(*s, 0);
    ASSERT_EQ(words.size(), 2u);
    // The second cut now starts at 1 s and plays its 4 s in 8.
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(words[k].text);
        EXPECT_EQ(words[k].text, before[k + 1].text);
        EXPECT_NEAR(words[k].start, 1 + (before[k + 1].start - 4) * 2, 1e-6);
        EXPECT_NEAR(words[k].end, 1 + (before[k + 1].end - 4) * 2, 1e-6);
    }
}

// Delete right or left of the playhead keeps what starts on the footage it keeps where it is, takes what lay only on
// the footage it took out and names it, and keeps of a text reaching over later footage the part over that.
TEST(OnThePictures, DeletingOneSideKeepsWhatLiesOnKeptFootage) {
    struct Placed {
        const char* id;
        bool kept;
        double start = 0, end = 0;
    };
    struct Case {
        const char* what;
        pt::Doc doc;
        std::size_t cut;
        double at;
        Side side;
        std::vector<Placed> after;
        const char* label;
    };
    const std::vector<std::string> three = {pt::cut(0, 0, 5, 0), pt::cut(1, 5, 11, 5), pt::cut(2, 11, 15, 11)};
    const std::vector<std::string> thirds = {pt::cut(0, 0, 4, 0), pt::cut(1, 4, 8, 4), pt::cut(2, 8, 12, 8)};
    const Case cases[] = {
        {"W at 12.4 in the last cut",
         {three,
          {pt::layer("T0", 0, 12, 13, "text"), pt::layer("T1", 1, 13, 14, "text")},
          {pt::sound("beep", 0, 12.5, 13.5, "Beep")},
          15},
         2,
         12.4,
         Side::Right,
         {{"T0", true, 12, 12.4}, {"T1", false}, {"beep", false}},
         "Deleted right of the playhead, removed the text on track 2 and the sound \u201cBeep\u201d, and shortened the "
         "text on track 1"},
        {"W at 5 in the middle cut",
         {thirds,
          {pt::layer("kept", 0, 4.5, 6, "text"), pt::layer("only", 1, 6, 7, "text"),
           pt::layer("reaching", 2, 7.5, 9.5, "text"), pt::layer("later", 3, 9, 10, "text")},
          {},
          12},
         1,
         5,
         Side::Right,
         {{"kept", true, 4.5, 6}, {"only", false}, {"reaching", true, 5, 6.5}, {"later", true, 6, 7}},
         "Deleted right of the playhead, removed the text on track 2, and shortened the text on track 3"},
        {"Q at 6 in the middle cut",
         {thirds,
          {pt::layer("only", 0, 4.5, 5.5, "text"), pt::layer("reaching", 1, 5, 7, "text"),
           pt::layer("later", 2, 9, 10, "text")},
          {pt::sound("beep", 0, 4.2, 5.9, "Beep")},
          12},
         1,
         6,
         Side::Left,
         {{"only", false}, {"reaching", true, 4, 5}, {"later", true, 7, 8}, {"beep", false}},
         "Deleted left of the playhead, removed the text on track 1 and the sound \u201cBeep\u201d, and shortened the "
         "text on track 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_test::TempDir dir;
        auto s = pt::open(c.doc, dir.path());
        ASSERT_TRUE(s->editing.magnet);
        const auto before = s->snapshot();
        ASSERT_TRUE(delete_side_at(*s, c.cut, c.at, c.side));
        for (const Placed& p : c.after) {
            SCOPED_TRACE(p.id);
            const auto* layer = layer_of(*s, p.id);
            const auto* sound = sound_of(*s, p.id);
            const bool there = layer != nullptr || sound != nullptr;
            ASSERT_EQ(there, p.kept);
            if (!p.kept) continue;
            EXPECT_NEAR(layer != nullptr ? layer->start : sound->start, p.start, 1e-6);
            EXPECT_NEAR(layer != nullptr ? layer->end : sound->end, p.end, 1e-6);
        }
        EXPECT_EQ(last_label(*s), c.label);
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_TRUE(s->snapshot() == before) << "one undo takes it all back";
    }
}

// The first and last heard word of a caption track, as (first start, last end); (-1, -1) when it holds none.
std::pair<double, double> caption_span(const Session& s) {
    const auto words = cap::transcript::words(s, 0);
    if (words.empty()) return {-1, -1};
    return {words.front().start, words.back().end};
}

// Where a clip of each kind lies after a step, and whether it is there at all.
struct Where {
    double start = 0, end = 0;
};
void expect_at(const kavro_core::overlays::Overlay* o, Where w, std::string_view what) {
    ASSERT_NE(o, nullptr) << what << " is kept";
    EXPECT_NEAR(o->start, w.start, 1e-6) << what;
    EXPECT_NEAR(o->end, w.end, 1e-6) << what;
}

// A 4.12 s gap 6–10.12 with the title "SUNDAY: THE LAKE" exactly on it, the caption "CAP ON GAP" 7–8 and a sound
// 8–9 on it, a sticker over the cut after it and a song 2–15 across: every way of closing the gap closes it as a
// ripple Delete would, keeping what lies on the gap where it closed, the sticker on its pictures and the song whole.
TEST(OnThePictures, ClosingAGapKeepsWhatLiesOnItWhereItClosed) {
    struct Case {
        const char* how;
        std::function<bool(Session&)> close;
        std::string label;
        bool linkage = true;
        bool music_follows = false;
        double song_end = 15;  ///< a song that follows is cut where the pictures now end, as a ripple Delete cuts it
    };
    const auto close_gap = [](Session& s) { return s.close_gap_at(1); };
    const auto magnet = [](Session& s) {
        s.toggle_magnet();
        return s.editing.magnet;
    };
    // The song that stays whole now runs 3 s past the pictures: the step says so.
    const std::string past = " and left the sound \u201csong.mp3\u201d past the pictures\u2019 end, over 3 s of black";
    const Case cases[] = {
        {"Close gap", close_gap, "Closed a gap" + past},
        {"Close all gaps", [](Session& s) { return s.close_every_gap(); }, "Closed every gap" + past},
        {"Delete on the gap", [](Session& s) { return pick_and_delete(s, 1); }, "Closed a gap" + past},
        {"the magnet", magnet, "Magnet on: gaps closed" + past},
        {"the magnet, Music following", magnet, "Magnet on: gaps closed and shortened the sound \u201csong.mp3\u201d",
         true, true, 12},
        {"Close gap, linkage off", close_gap,
         "Closed a gap and left the sticker on track 1 and the sound \u201csong.mp3\u201d past the pictures\u2019 "
         "end, over 3 s of black",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        kavro_test::TempDir dir;
        auto s =
            pt::open({{pt::cut(0, 0, 6, 0), pt::gap(1, 6, 10.12), pt::cut(2, 10.12, 16.12, 6)},
                      {pt::text("title", 0, 6, 10.12, "SUNDAY: THE LAKE"), pt::layer("sticker", 0, 12, 13, "sticker")},
                      {pt::sound("song", 0, 2, 15, "song.mp3", false), pt::sound("whoosh", 1, 8, 9, "Whoosh")},
                      16.12,
                      30,
                      {{7.0, 8.0, "CAP ON GAP"}}},
                     dir.path());
        ASSERT_NE(s, nullptr);
        s->editing.magnet = false;
        s->editing.linkage = c.linkage;
        s->editing.link_kinds.music = c.music_follows;
        const auto before = s->snapshot();
        s->messages.clear();
        ASSERT_TRUE(c.close(*s));
        EXPECT_EQ(last_label(*s), c.label) << "nothing on the gap is removed or shortened";
        if (std::string_view(c.how).starts_with("the magnet")) {
            EXPECT_EQ(s->messages, std::vector<std::string>{c.label + "."})
                << "the switch says what it did where the person looks";
        }
        EXPECT_NEAR(start_showing(*s, 6), 6, 1e-6) << "the cut after the gap moves up to where it began";
        expect_at(layer_of(*s, "title"), {6, 10.12}, "the title on the gap");
        expect_at(layer_of(*s, "sticker"), c.linkage ? Where{7.88, 8.88} : Where{12, 13},
                  "the sticker over the last cut");
        ASSERT_EQ(s->doc.music.size(), 2u) << "the song is not cut in two";
        EXPECT_NEAR(sound_of(*s, "song")->start, 2, 1e-6);
        EXPECT_NEAR(sound_of(*s, "song")->end, c.song_end, 1e-6) << "no stretch is cut out of the song";
        const auto [first, last] = caption_span(*s);
        EXPECT_NEAR(first, c.linkage ? 6 : 7, 1e-6) << "the caption on the gap is kept where it closed";
        EXPECT_NEAR(last, c.linkage ? 7 : 8, 1e-6);
        ASSERT_NE(sound_of(*s, "whoosh"), nullptr) << "the sound on the gap is kept";
        EXPECT_NEAR(sound_of(*s, "whoosh")->start, c.linkage ? 6 : 8, 1e-6) << "where the gap closed";
        EXPECT_NEAR(sound_of(*s, "whoosh")->end, c.linkage ? 7 : 9, 1e-6);
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_TRUE(s->snapshot() == before) << "undo gives the gap back with everything on it";
    }
}

// A gap at the very start closes at 0, where the first cut now starts: what lay on it starts there.
TEST(OnThePictures, ClosingAGapAtTheStartKeepsWhatLiesOnIt) {
    for (const bool magnet : {false, true}) {
        SCOPED_TRACE(magnet ? "the magnet" : "Close gap");
        kavro_test::TempDir dir;
        auto s = pt::open({{pt::gap(0, 0, 6), pt::cut(1, 6, 10, 0), pt::cut(2, 10, 14, 4)},
                           {pt::text("on-gap", 0, 2, 3, "ON GAP")},
                           {},
                           14},
                          dir.path());
        s->editing.magnet = false;
        if (magnet) {
            s->toggle_magnet();
        } else {
            ASSERT_TRUE(s->close_gap_at(0));
        }
        ASSERT_FALSE(kavro_core::model::is_gap(s->doc.project.items[0]));
        EXPECT_NEAR(start_showing(*s, 0), 0, 1e-6);
        expect_at(layer_of(*s, "on-gap"), {0, 1}, "the text on the gap");
    }
}

// With the magnet off and Linkage on, a gap holding the text "ON GAP" and the caption "CAP ON GAP" moves with
// whatever step moves it, and takes them along; nothing goes before the timeline's start.
TEST(OnThePictures, MovingAGapMovesWhatLiesOnIt) {
    struct Case {
        const char* what;
        pt::Doc doc;
        std::size_t pick;
        int step;
        Where gap, text, caption;
    };
    const std::vector<std::string> middle = {pt::cut(0, 0, 6, 0), pt::gap(1, 6, 11), pt::cut(2, 11, 16, 6)};
    const std::vector<std::string> on_gap = {pt::text("on-gap", 0, 7, 8, "ON GAP")};
    const cap::Cue caption{8.5, 9.5, "CAP ON GAP"};
    const Case cases[] = {
        {"the cut before swapped right", {middle, on_gap, {}, 16, 30, {caption}}, 0, 1, {0, 5}, {1, 2}, {2.5, 3.5}},
        // At the end the gap is the room kept under what lies on it.
        {"the last cut swapped left",
         {middle, on_gap, {}, 16, 30, {caption}},
         2,
         -1,
         {11, 14.5},
         {12, 13},
         {13.5, 14.5}},
        {"the cut after a gap at the start moved left",
         {{pt::gap(0, 0, 6), pt::cut(1, 6, 11, 0), pt::cut(2, 11, 16, 5)},
          {pt::text("on-gap", 0, 2, 3, "ON GAP")},
          {},
          16,
          30,
          {{3.5, 4.5, "CAP ON GAP"}}},
         1,
         -1,
         {5, 11},
         {7, 8},
         {8.5, 9.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_test::TempDir dir;
        auto s = pt::open(c.doc, dir.path());
        ASSERT_NE(s, nullptr);
        s->editing.magnet = false;
        ASSERT_TRUE(s->editing.linkage);
        s->editing.pick = {};
        s->editing.pick.cut = c.pick;
        ASSERT_TRUE(s->swap_picked(c.step));
        const auto& items = s->doc.project.items;
        const auto gap =
            std::find_if(items.begin(), items.end(), [](const auto& i) { return kavro_core::model::is_gap(i); });
        ASSERT_NE(gap, items.end());
        EXPECT_NEAR(gap->start, c.gap.start, 1e-6);
        EXPECT_NEAR(gap->end, c.gap.end, 1e-6);
        expect_at(layer_of(*s, "on-gap"), c.text, "the text on the gap");
        const auto [first, last] = caption_span(*s);
        EXPECT_NEAR(first, c.caption.start, 1e-6) << "the caption on the gap";
        EXPECT_NEAR(last, c.caption.end, 1e-6);
        for (const auto& o : s->doc.overlays) EXPECT_GE(o.start, 0) << o.id;
    }
}

// With the magnet off and Linkage on, a step beside a gap leaves what lies on the gap on black: it moves with the gap
// (also when the step merges it with another gap), stays where the gap stays, and stays past the pictures where the
// step only took the black at the end away; the step's label names nothing it did not do.
TEST(OnThePictures, WhatLiesOnBlackStaysOnBlackByEveryStepBesideIt) {
    struct Case {
        const char* what;
        pt::Doc doc;
        std::function<bool(Session&)> step;
        std::vector<double> cut_starts;  ///< the starts of the pictures after the step (by their clip offsets)
        Where text, caption;
        double video_end;          ///< where the main track ends after the step
        const char* label;         ///< the step's undo label; null when the step changes nothing
        double picked_start = -1;  ///< where the picked cut starts after a move (-1: not looked at)
    };
    const auto pick = [](std::size_t cut, int step) {
        return [cut, step](Session& s) {
            s.editing.pick = {};
            s.editing.pick.cut = cut;
            return s.swap_picked(step);
        };
    };
    const auto on = [](double start, double end, const char* words) { return pt::text("on", 0, start, end, words); };
    const std::vector<std::string> after_split = {pt::gap(0, 0, 3), pt::cut(1, 3, 6, 3), pt::gap(2, 6, 11),
                                                  pt::cut(3, 11, 15, 11)};
    const std::vector<std::string> three = {pt::cut(0, 0, 4, 0), pt::cut(1, 4, 8, 4), pt::cut(2, 8, 12, 8),
                                            pt::gap(3, 12, 14.8)};
    const Case cases[] = {
        {"swapRight of B across two gaps that merge",
         {{pt::gap(0, 0, 6), pt::cut(1, 6, 11, 6), pt::gap(2, 11, 13), pt::cut(3, 13, 15, 13)},
          {on(11.5, 12, "ON MID")},
          {},
          15,
          30,
          {{12.1, 12.6, "CAP MID"}}},
         pick(1, 1),
         {8, 13},
         {6.5, 7},
         {7.1, 7.6},
         15,
         "Moved cut 2 to 3",
         8},
        {"swapLeft of A's second part beside a gap that stays",
         {after_split, {on(7, 8, "ON GAP")}, {}, 15, 30, {{8.5, 9.5, "CAP ON GAP"}}},
         pick(1, -1),
         {0, 11},
         {7, 8},
         {8.5, 9.5},
         15,
         "Moved cut 2 to 1",
         0},
        {"Delete of the last clip after a gap",
         {{pt::cut(0, 0, 6, 0), pt::gap(1, 6, 11), pt::cut(2, 11, 15, 11)},
          {on(7, 8, "ON GAP")},
          {},
          15,
          30,
          {{8.5, 9.5, "CAP ON GAP"}}},
         [](Session& s) { return pick_and_delete(s, 2); },
         {0},
         {7, 8},
         {8.5, 9.5},
         9.5,
         "Deleted cut 3 and left the text \u201cON GAP\u201d and the caption \u201c"
         "CAP ON GAP\u201d past the pictures\u2019 end, over 3.5 s of black"},
        {"Delete of an inner clip with a text and a caption past the pictures",
         {three, {on(12.5, 13.5, "PAST")}, {}, 14.8, 30, {{14.0, 14.8, "CAP PAST"}}},
         [](Session& s) { return pick_and_delete(s, 1); },
         {0, 8},
         {12.5, 13.5},
         {14.0, 14.8},
         14.8,
         "Deleted cut 2"},
        {"swapRight of the last clip before the black at the end",
         {three, {on(12.5, 13.5, "PAST")}, {}, 14.8, 30, {{14.0, 14.8, "CAP PAST"}}},
         pick(2, 1),
         {0, 4, 8},
         {12.5, 13.5},
         {14.0, 14.8},
         14.8,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_test::TempDir dir;
        auto s = pt::open(c.doc, dir.path());
        ASSERT_NE(s, nullptr);
        s->editing.magnet = false;
        ASSERT_TRUE(s->editing.linkage);
        const auto before = s->snapshot();
        const std::size_t steps = s->editing.history.undo_steps().size();
        const bool done = c.step(*s);
        if (c.label == nullptr) {
            EXPECT_EQ(s->editing.history.undo_steps().size(), steps) << "no step: " << last_label(*s);
            EXPECT_TRUE(s->snapshot() == before) << "nothing changes";
        } else {
            ASSERT_TRUE(done);
            EXPECT_EQ(last_label(*s), c.label);
            if (c.picked_start >= 0) {
                ASSERT_TRUE(s->editing.pick.cut.has_value());
                EXPECT_NEAR(s->doc.project.items[*s->editing.pick.cut].start, c.picked_start, 1e-6)
                    << "the moved cut stays picked";
            }
        }
        std::vector<double> starts;
        for (const auto& i : s->doc.project.items) {
            if (!kavro_core::model::is_gap(i)) starts.push_back(i.start);
        }
        ASSERT_EQ(starts.size(), c.cut_starts.size());
        for (std::size_t k = 0; k < starts.size(); ++k) EXPECT_NEAR(starts[k], c.cut_starts[k], 1e-6) << k;
        expect_at(layer_of(*s, "on"), c.text, "the text on black");
        const auto [first, last] = caption_span(*s);
        EXPECT_NEAR(first, c.caption.start, 1e-6) << "the caption on black";
        EXPECT_NEAR(last, c.caption.end, 1e-6);
        ASSERT_FALSE(s->doc.project.items.empty());
        EXPECT_NEAR(s->doc.project.items.back().end, c.video_end, 1e-6) << "the video's length";
        if (c.label != nullptr) {
            ASSERT_TRUE(s->undo().has_value());
            EXPECT_TRUE(s->snapshot() == before) << "one undo takes it all back";
        }
    }
}

// RED 0–6, a gap 6–9, GREEN 9–18 and BLUE 18–24 with the magnet off, and "PAST END" 23–27 reaching from BLUE over
// the black after the pictures: GREEN dragged left lands on the side of RED it is let go on, the cuts it meets move
// only as far as the black lets them (the video keeps its 27 s), and what lies past the pictures stays.
TEST(OnThePictures, ACutLetGoOverAnotherLandsOnThatSideAndTheBlackTakesThePush) {
    struct Case {
        double let_go;
        double red, green, blue;  ///< where each starts after the drop
    };
    const Case cases[] = {
        {0.3, 9, 0, 18},  // over RED's first half: before it, RED into the room GREEN left
        {3, 0, 6, 18},    // over RED's second half: after it, into the gap and the room GREEN left
        {20, 0, 18, 27},  // over BLUE's first half: before it, BLUE moved on, and the text past the end with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.let_go);
        kavro_test::TempDir dir;
        auto s = pt::open(
            {{pt::cut(0, 0, 6, 0), pt::gap(1, 6, 9), pt::cut(2, 9, 18, 3), pt::cut(3, 18, 24, 12), pt::gap(4, 24, 27)},
             {pt::text("past", 0, 23, 27, "PAST END")},
             {},
             27},
            dir.path());
        ASSERT_NE(s, nullptr);
        s->editing.magnet = false;
        const auto before = s->snapshot();
        ASSERT_TRUE(s->place_own(2, kavro_editor::editor::Copy::No, c.let_go));
        EXPECT_EQ(last_label(*s), "Moved cut 3");
        EXPECT_NEAR(start_showing(*s, 0), c.red, 1e-6);
        EXPECT_NEAR(start_showing(*s, 3), c.green, 1e-6);
        EXPECT_NEAR(start_showing(*s, 12), c.blue, 1e-6);
        const double moved = c.blue - 18;
        EXPECT_NEAR(s->doc.project.items.back().end, 27 + moved, 1e-6)
            << "the video grows only by what no black could hold";
        expect_at(layer_of(*s, "past"), {23 + moved, 27 + moved}, "the text past the pictures");
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_TRUE(s->snapshot() == before);
    }
}

}  // namespace
}  // namespace on_the_pictures_test
