// Stretches of time taken out of every track at once, by one rule whichever way in: the end gap closed, `cut_out`,
// `keep_only`. What lies in the stretch goes, what crosses an edge is trimmed there (or split, when it crosses both),
// what comes after moves earlier; it works at every frame of every rate, names what holds a stretch only when it
// really does, and undoes to the same document.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"
#include "support/project_text.h"

namespace stretch_cut_test {
namespace {

using kavro_editor::editor::Session;
namespace transcript = kavro_editor::editor::captions::transcript;

namespace pt = session_support::project_text;
using pt::cut;
using pt::Doc;
using pt::gap;
using pt::layer;
using pt::sound;

class StretchCut : public ::testing::Test {
  protected:
    void open(const Doc& d) {
        dir = std::make_unique<kavro_test::TempDir>();
        s = pt::open(d, dir->path());
    }

    [[nodiscard]] const kavro_core::overlays::Overlay* layer_of(std::string_view id) const {
        const auto& l = s->doc.overlays;
        const auto o = std::find_if(l.begin(), l.end(), [&](const auto& x) { return x.id == id; });
        return o == l.end() ? nullptr : &*o;
    }
    [[nodiscard]] const kavro_core::music::MusicClip* sound_of(std::string_view id) const {
        const auto& l = s->doc.music;
        const auto m = std::find_if(l.begin(), l.end(), [&](const auto& x) { return x.id == id; });
        return m == l.end() ? nullptr : &*m;
    }
    // The starts and ends of the sounds from the file, in the order of their starts.
    [[nodiscard]] std::vector<std::pair<double, double>> pieces_of(std::string_view title) const {
        std::vector<std::pair<double, double>> out;
        for (const auto& m : s->doc.music) {
            if (m.track.title == title) out.emplace_back(m.start, m.end);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    [[nodiscard]] std::string last_label() const {
        const auto& steps = s->editing.history.undo_steps();
        return steps.empty() ? "" : steps.back().label;
    }
    [[nodiscard]] std::size_t steps() const { return s->editing.history.undo_steps().size(); }

    std::unique_ptr<kavro_test::TempDir> dir;
    std::unique_ptr<Session> s;
};

void expect_pieces(const std::vector<std::pair<double, double>>& got,
                   const std::vector<std::pair<double, double>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].first, want[k].first, 1e-6) << "piece " << k;
        EXPECT_NEAR(got[k].second, want[k].second, 1e-6) << "piece " << k;
    }
}

constexpr double RATES[] = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60};

// A 6 s clip trimmed by dragging its end to a frame time near 4 s, under a 12 s song from 0 and a sticker that ends
// where the pictures end: Delete on the gap at the end closes it at every frame, and the song and the sticker end
// with the video. At a frame near 1 s the stretch from there to 2 s cuts out of the song too.
TEST_F(StretchCut, TheEndGapAndCutOutWorkAtEveryFrameOfEveryRate) {
    for (const double fps : RATES) {
        const double near4 = std::floor(4 * fps + 0.5);
        for (double frame = near4 - 3; frame <= near4 + 4; ++frame) {
            const double end = frame / fps;
            SCOPED_TRACE(fmt::format("{} fps, pictures ending at frame {} ({:.6f} s)", fps, frame, end));
            open({{cut(0, 0, 6, 0), gap(1, 6, 12)},
                  {layer("sticker", 0, 0.5, 6, "sticker")},
                  {sound("song", 0, 0, 12, "song12.m4a", false, 0.5, 3)},
                  12,
                  fps});
            ASSERT_EQ(s->doc.project.items.size(), 2u);
            ASSERT_TRUE(s->trim_cut_edge(0, end));
            // The sticker is trimmed to end with the pictures (when the trim did not cut it there already).
            (void)s->trim_clip_edge(kavro_editor::editor::ClipKind::Overlay, "sticker", true,
                                    s->doc.project.items[0].end);
            const double pictures_end = s->doc.project.items[0].end;
            ASSERT_NEAR(pictures_end, end, 1e-6);
            ASSERT_EQ(s->doc.project.items.size(), 2u) << "the song keeps room after the pictures";

            const auto before = s->snapshot();
            const std::size_t made = steps();
            s->messages.clear();
            s->editing.pick = {};
            s->editing.pick.cut = 1;
            ASSERT_TRUE(s->delete_picked_cuts(nullptr));
            EXPECT_EQ(steps(), made + 1);
            EXPECT_EQ(last_label(), "Closed a gap and shortened the sound \u201csong12.m4a\u201d");
            EXPECT_EQ(s->messages, std::vector<std::string>{last_label() + "."}) << "the step says what it did";
            ASSERT_EQ(s->doc.project.items.size(), 1u);
            EXPECT_NEAR(s->doc.project.duration, pictures_end, 1e-6);
            expect_pieces(pieces_of("song12.m4a"), {{0, pictures_end}});
            EXPECT_EQ(s->doc.music[0].fade_out, 3) << "the song still fades out";
            ASSERT_NE(layer_of("sticker"), nullptr) << "the sticker that ends with the pictures stays";
            EXPECT_NEAR(layer_of("sticker")->end, pictures_end, 1e-6);
            ASSERT_TRUE(s->undo().has_value());
            EXPECT_TRUE(s->snapshot() == before) << "undo gives the document back as it was";

            // A stretch from a frame near 1 s to 2 s, over the song and the sticker.
            const double from = (frame - near4 + std::floor(fps + 0.5)) / fps;
            const double to = std::floor(2 * fps + 0.5) / fps;  // 2 s is no frame time at 23.976 or 29.97
            ASSERT_TRUE(transcript::cut_out_spans(*s, "Cut stretches out", {{from, 2}}));
            EXPECT_NEAR(s->doc.project.duration, 12 - (to - from), 1e-6);
            EXPECT_NEAR(s->doc.project.items[1].end, pictures_end - (to - from), 1e-6);
            expect_pieces(pieces_of("song12.m4a"), {{0, from}, {from, 12 - (to - from)}});
            ASSERT_TRUE(s->undo().has_value());
            EXPECT_TRUE(s->snapshot() == before);
        }
    }
}

// What holds the end gap is named only when it really starts within half a second of the pictures' end.
TEST_F(StretchCut, TheEndGapNamesASoundOnlyWhenItStartsWithinHalfASecondOfThePicturesEnd) {
    struct Case {
        double fps;
        double before_end;  ///< how long before the pictures end the sound starts, in frames
        bool held;
    };
    const Case cases[] = {{30, 15, false},    {30, 14, true},    {25, 13, false},     {25, 12, true},
                          {59.94, 30, false}, {59.94, 29, true}, {23.976, 12, false}, {23.976, 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} fps, {} frames before", c.fps, c.before_end));
        const double end = std::floor(4 * c.fps + 0.5) / c.fps + 1 / c.fps;
        const double start = end - c.before_end / c.fps;
        open({{cut(0, 0, 6, 0), gap(1, 6, 12)}, {}, {sound("beep", 0, 0, 12, "Beep", true)}, 12, c.fps});
        ASSERT_TRUE(s->trim_cut_edge(0, end));
        ASSERT_TRUE(s->move_clip_to(kavro_editor::editor::ClipKind::Music, "beep", std::nullopt,
                                    kavro_editor::editor::Copy::No, start)
                        .has_value());
        ASSERT_NEAR(sound_of("beep")->start, start, 1e-6);
        const auto before = s->snapshot();
        s->messages.clear();
        EXPECT_EQ(s->close_gap_at(1), !c.held);
        if (c.held) {
            EXPECT_EQ(s->messages, std::vector<std::string>{
                                       "The gap at the end can't be closed: the sound \u201cBeep\u201d starts too "
                                       "close to where the pictures end to be cut there. Trim or move it first."});
            EXPECT_TRUE(s->snapshot() == before);
        } else {
            EXPECT_EQ(s->messages, std::vector<std::string>{last_label() + "."}) << "the step says what it did";
            EXPECT_NEAR(sound_of("beep")->end, s->doc.project.items[0].end, 1e-6);
        }
    }
}

// A 12 s clip, a song 0–12, sound effects 3–8, 5–6 and 6–10 (fading in over 1 s), texts 2–5 and 6–9: whatever
// the stretch's end, what starts in it and runs past it starts at the stretch's start, on its own lane, keeping its
// fade-in; what crosses both edges is split; what lies in it (the 5–6 sound, the 6–9 text from 4–9 on) goes.
TEST_F(StretchCut, CutOutKeepsWhatStartsInTheStretchAtTheStretchsStart) {
    for (const double e : {7.0, 8.0, 8.1, 8.4, 8.5, 9.0, 9.4}) {
        SCOPED_TRACE(fmt::format("cut out 4–{}", e));
        open({{cut(0, 0, 12, 0)},
              {layer("t1", 0, 2, 5, "text"), layer("t2", 0, 6, 9, "text")},
              {sound("song", 0, 0, 12, "Song", false), sound("a", 1, 3, 8, "Hum", true),
               sound("b", 2, 5, 6, "Click", true), sound("c", 2, 6, 10, "Tone", true, 1)},
              12});
        const auto before = s->snapshot();
        s->playhead = 10;
        ASSERT_TRUE(transcript::cut_out_spans(*s, "Cut stretches out", {{4, e}}));
        const double taken = e - 4;
        EXPECT_NEAR(s->doc.project.duration, 12 - taken, 1e-6);
        EXPECT_NEAR(s->playhead, 10 - taken, 1e-6) << "the playhead stays over the same picture";
        ASSERT_NE(layer_of("t1"), nullptr);
        EXPECT_NEAR(layer_of("t1")->start, 2, 1e-6);
        EXPECT_NEAR(layer_of("t1")->end, 4, 1e-6);
        if (e < 9) {
            ASSERT_NE(layer_of("t2"), nullptr);
            EXPECT_NEAR(layer_of("t2")->start, 4, 1e-6);
            EXPECT_NEAR(layer_of("t2")->end, 9 - taken, 1e-6);
            EXPECT_EQ(layer_of("t2")->lane, layer_of("t1")->lane) << "the texts meet on their lane, one after another";
        } else {
            EXPECT_EQ(layer_of("t2"), nullptr) << "the text lies in the stretch";
        }
        ASSERT_NE(sound_of("c"), nullptr);
        EXPECT_NEAR(sound_of("c")->start, 4, 1e-6);
        EXPECT_NEAR(sound_of("c")->end, 10 - taken, 1e-6);
        EXPECT_NEAR(sound_of("c")->fade_in, std::min(1.0, 10 - e), 1e-6)
            << "the tone still fades in (over 0.6 s at most when 0.6 s is left)";
        EXPECT_EQ(sound_of("b"), nullptr);
        expect_pieces(pieces_of("Song"), {{0, 4}, {4, 12 - taken}});
        if (e < 8) {
            expect_pieces(pieces_of("Hum"), {{3, 4}, {4, 8 - taken}});
        } else {
            expect_pieces(pieces_of("Hum"), {{3, 4}});
        }
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_TRUE(s->snapshot() == before);
    }
}

// A stretch that would leave a piece of a sound too short to keep is refused in words naming it, and nothing
// changes, the captions neither.
TEST_F(StretchCut, AStretchThatLeavesAPieceTooShortNamesWhatHoldsIt) {
    struct Case {
        double from, to;
        const char* said;
    };
    const Case cases[] = {
        {4, 7.9,
         "Nothing was cut: the sound \u201cHum\u201d ends too close after 0:07.90 to be cut there. Trim or move it "
         "first."},
        {3.2, 5,
         "Nothing was cut: the sound \u201cHum\u201d starts too close before 0:03.20 to be cut there. Trim or move it "
         "first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        open({{cut(0, 0, 12, 0)}, {}, {sound("a", 0, 3, 8, "Hum", true)}, 12});
        const auto before = s->snapshot();
        s->messages.clear();
        EXPECT_FALSE(transcript::cut_out_spans(*s, "Cut stretches out", {{c.from, c.to}}));
        EXPECT_EQ(s->messages, std::vector<std::string>{c.said});
        EXPECT_TRUE(s->snapshot() == before);
    }
}

// Closing every gap of a track with a gap inside and room at its end closes the inner gap and then the room, and the
// two closings are one step that names what both took: the sound lying wholly in the room, and the song cut where
// the pictures end (the text over the inner gap moves up whole).
TEST_F(StretchCut, ClosingTheGapsAndTheRoomIsOneStepNamingWhatBothTook) {
    open({{cut(0, 0, 4, 0), gap(1, 4, 8.1), cut(2, 8.1, 12, 8.1), gap(3, 12, 15)},
          {layer("text", 0, 6, 9, "text")},
          {sound("song", 0, 0, 15, "Song", false), sound("beep", 1, 13, 14, "Beep", true)},
          15});
    s->editing.magnet = false;
    const auto before = s->snapshot();
    const std::size_t made = steps();
    s->messages.clear();
    ASSERT_TRUE(s->close_every_gap());
    EXPECT_EQ(steps(), made + 1);
    EXPECT_EQ(last_label(),
              "Closed every gap and the black at the end, removed the sound \u201cBeep\u201d, and "
              "shortened the sound \u201cSong\u201d");
    EXPECT_EQ(s->messages, std::vector<std::string>{last_label() + "."}) << "one step, said whole";
    EXPECT_EQ(sound_of("beep"), nullptr);
    EXPECT_NEAR(s->doc.project.duration, 7.9, 1e-6);
    ASSERT_TRUE(s->undo().has_value());
    EXPECT_TRUE(s->snapshot() == before) << "one undo gives back both gaps with everything over them";
}

// What a close or a trim takes away with it is said in the step's words: a sound lying wholly in the gap at the end,
// a linked sticker left under half a second by trimming the clip it is on.
TEST_F(StretchCut, WhatGoesWithAStepIsNamedInItsLabel) {
    open({{cut(0, 0, 6, 0), gap(1, 6, 12)},
          {layer("sticker", 0, 5, 6, "sticker")},
          {sound("song", 0, 0, 12, "Song", false), sound("beep", 1, 8, 9, "Beep", true)},
          12});
    ASSERT_TRUE(s->close_gap_at(1));
    EXPECT_EQ(last_label(),
              "Closed a gap, removed the sound \u201cBeep\u201d, and shortened the sound \u201cSong\u201d");
    EXPECT_EQ(sound_of("beep"), nullptr);
    ASSERT_TRUE(s->undo().has_value());
    ASSERT_NE(sound_of("beep"), nullptr);

    // A sticker over the clip's last second starts on footage the trim to 5.3 s keeps: it stays there, over the
    // 0.3 s left of it; one over the trimmed tail alone goes with it.
    open({{cut(0, 0, 6, 0)}, {layer("sticker", 0, 5, 6, "sticker"), layer("tail", 1, 5.5, 6, "sticker")}, {}, 6});
    ASSERT_TRUE(s->trim_cut_edge(0, 5.3));
    ASSERT_NE(layer_of("sticker"), nullptr);
    EXPECT_NEAR(layer_of("sticker")->start, 5, 1e-9);
    EXPECT_NEAR(layer_of("sticker")->end, 5.3, 1e-9);
    EXPECT_EQ(layer_of("tail"), nullptr);
    EXPECT_EQ(last_label(),
              "Changed the length of cut 1, removed the sticker on track 2, and shortened the sticker on track 1");
    ASSERT_TRUE(s->undo().has_value());
    ASSERT_NE(layer_of("tail"), nullptr);

    // A cut deleted with linkage on takes the text and the sound that lie on it alone, with the magnet on or off:
    // the step names them. A sound starting on it that runs 1.9 s over the next clip keeps that part, over the
    // same pictures of that clip.
    for (const bool magnet : {true, false}) {
        SCOPED_TRACE(magnet ? "magnet on" : "magnet off");
        open({{cut(0, 0, 6, 0), cut(1, 6, 18, 6), cut(2, 18, 24, 18)},
              {layer("title", 0, 8, 11, "text")},
              {sound("song", 0, 0, 24, "Song", false), sound("tone", 1, 16, 19.9, "Tone", true),
               sound("ping", 2, 10, 12, "Ping", true)},
              24});
        ASSERT_TRUE(s->editing.linkage);
        s->editing.magnet = magnet;
        s->editing.pick = {};
        s->editing.pick.cut = 1;
        ASSERT_TRUE(s->delete_picked_cuts(nullptr));
        EXPECT_EQ(layer_of("title"), nullptr);
        EXPECT_EQ(sound_of("ping"), nullptr);
        ASSERT_NE(sound_of("tone"), nullptr);
        const double next_start = magnet ? 6 : 18;
        EXPECT_NEAR(sound_of("tone")->start, next_start, 1e-9);
        EXPECT_NEAR(sound_of("tone")->end, next_start + 1.9, 1e-9);
        // The song does not follow the pictures: with the magnet on, it now holds 12 s of black open at the end.
        EXPECT_EQ(last_label(),
                  std::string("Deleted cut 2, removed the text on track 1 and the sound \u201cPing\u201d, ") +
                      (magnet ? "shortened the sound \u201cTone\u201d, and left the sound \u201cSong\u201d past the "
                                "pictures\u2019 end, over 12 s of black"
                              : "and shortened the sound \u201cTone\u201d"));
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_NE(layer_of("title"), nullptr);
        EXPECT_NE(sound_of("ping"), nullptr);
        // One clip that goes is named.
        open({{cut(0, 0, 6, 0), cut(1, 6, 18, 6)}, {layer("title", 0, 8, 11, "text")}, {}, 18});
        s->editing.magnet = magnet;
        s->editing.pick = {};
        s->editing.pick.cut = 1;
        ASSERT_TRUE(s->delete_picked_cuts(nullptr));
        EXPECT_EQ(last_label(), "Deleted cut 2 and removed the text on track 1");
    }
}

// Two 10.01 s clips of a 29.97 fps camera (their ends off the frame grid) and a text over the second at 15 s: a
// stretch edge within a frame of where the clips meet goes to that edge, so the pictures are cut by the same
// stretch as the text, and no sliver of a clip is left behind.
TEST_F(StretchCut, AStretchEdgeWithinAFrameOfACutsEdgeGoesToThatEdge) {
    struct Case {
        double fps;
        double from, to;
        double taken;  ///< what leaves the pictures and every other track
    };
    using kavro_core::frame_grid::snap;
    const Case cases[] = {
        {30, 0, 10.01, 10.01},                              // the first clip exactly, as the timeline shows it
        {30, 0, 10.0, 10.01},                               // to the frame before its end
        {29.97, 150 / 29.97, 9.9766, 10.01 - 150 / 29.97},  // to a frame before the second clip
        {29.97, 10.0, 14, snap(14, 29.97) - 10.01},         // from the frame after the first clip's end
        {60, 10.02, 12, 1.99},                              // from the frame after the first clip's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} fps, {}\u2013{}", c.fps, c.from, c.to));
        open({{cut(0, 0, 10.01, 0), cut(1, 10.01, 20.02, 0)}, {layer("text", 0, 15, 17, "text")}, {}, 20.02, c.fps});
        ASSERT_EQ(s->doc.project.items.size(), 2u);
        const auto before = s->snapshot();
        s->messages.clear();
        ASSERT_TRUE(transcript::cut_out_spans(*s, "Cut stretches out", {{c.from, c.to}}));
        EXPECT_TRUE(s->messages.empty()) << s->messages.front();
        const auto& items = s->doc.project.items;
        EXPECT_NEAR(s->doc.project.duration, 20.02 - c.taken, 1e-6);
        ASSERT_FALSE(items.empty());
        EXPECT_NEAR(items[items.size() - 1].end, 20.02 - c.taken, 1e-6) << "the pictures lose what the rest loses";
        for (const auto& item : items) {
            EXPECT_TRUE(kavro_core::frame_grid::at_least_a_frame(item.start, item.end, c.fps))
                << "no sliver of a clip is kept: " << item.start << "\u2013" << item.end;
        }
        ASSERT_NE(layer_of("text"), nullptr);
        EXPECT_NEAR(layer_of("text")->start, 15 - c.taken, 1e-6);
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_TRUE(s->snapshot() == before);
    }
}

// A cut moved with the magnet off lands on a frame, alone or with others.
TEST_F(StretchCut, ACutMovedWithTheMagnetOffLandsOnAFrame) {
    struct Case {
        double fps, at, lands;
    };
    for (const Case c :
         {Case{30, 3.124477, 94 / 30.0}, Case{25, 4.01, 4}, Case{23.976, 4.7, 113 / 23.976}, Case{60, 5.9921, 6}}) {
        SCOPED_TRACE(fmt::format("{} fps at {}", c.fps, c.at));
        open({{cut(0, 0, 2, 0), gap(1, 2, 10), cut(2, 10, 14, 4)}, {}, {}, 14, c.fps});
        s->editing.magnet = false;
        ASSERT_TRUE(s->place_own(2, kavro_editor::editor::Copy::No, c.at));
        const auto& items = s->doc.project.items;
        const auto moved = std::find_if(items.begin(), items.end(), [](const auto& i) {
            return !kavro_core::model::is_gap(i) && i.shot().video_offset == 4;
        });
        ASSERT_NE(moved, items.end());
        EXPECT_NEAR(moved->start, c.lands, 1e-6);
        EXPECT_NEAR(moved->end, c.lands + 4, 1e-6);
    }
    open({{cut(0, 0, 2, 0), gap(1, 2, 10), cut(2, 10, 14, 4)}, {}, {}, 14});
    s->editing.magnet = false;
    ASSERT_TRUE(s->place_own_many({0}, 3.0123));
    EXPECT_NEAR(s->doc.project.items[1].start, 3, 1e-6) << "moved by 90 frames";
}

// A gap a track holds that no edit of the person's made (saved with the project with the magnet off, or brought back
// by undoing the magnet's closing) stays through edits that did not make it, with the magnet on: a text added, a
// split. Packing it by the main track alone would shorten the video and leave the title and the sound on the black
// over other pictures.
TEST_F(StretchCut, AGapTheEditDidNotMakeStaysWithTheMagnetOn) {
    struct Case {
        const char* what;
        bool undone_magnet;  // the magnet turned on (closing the gap) and that undone first
        std::function<bool(Session&)> edit;
        std::size_t cuts_after;
    };
    const auto add_text = [](Session& s) {
        return s.edit({.label = "Added a text"}, [](kavro_editor::editor::edit::Snapshot snap) {
            auto layers = snap.overlays;
            auto made = layers[0];
            made.id = "added";
            made.lane = 1;
            made.start = 1;
            made.end = 4;
            layers.push_back(made);
            snap.overlays = std::move(layers);
            return snap;
        });
    };
    const auto split = [](Session& s) {
        s.seek(2);
        return s.split_at_playhead();
    };
    const Case cases[] = {
        {"a text at 1 s", false, add_text, 3},
        {"a split at 2 s", false, split, 4},
        {"a text at 1 s after undoing the magnet", true, add_text, 3},
        {"a split at 2 s after undoing the magnet", true, split, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open({{cut(0, 0, 6, 0), gap(1, 6, 18), cut(2, 18, 24, 12)},
              {layer("title", 0, 8, 11, "text")},
              {sound("song", 0, 0, 12, "Song", false), sound("tone", 1, 9, 10, "Tone", true)},
              24});
        ASSERT_TRUE(s->editing.magnet) << "on by default";
        if (c.undone_magnet) {
            s->toggle_magnet();
            s->toggle_magnet();
            ASSERT_TRUE(s->editing.magnet);
            EXPECT_EQ(last_label(), "Magnet on: gaps closed") << "what lay on the gap is kept where it closed";
            EXPECT_NEAR(s->doc.project.duration, 12, 1e-6);
            expect_pieces(pieces_of("Song"), {{0, 12}});
            ASSERT_EQ(s->undo(), "Magnet on: gaps closed");
            ASSERT_TRUE(s->editing.magnet) << "undo leaves the magnet as it was";
        }
        const std::size_t made = steps();
        ASSERT_TRUE(c.edit(*s));
        EXPECT_EQ(steps(), made + 1);
        const auto& items = s->doc.project.items;
        ASSERT_EQ(items.size(), c.cuts_after);
        const auto& kept = items[items.size() - 2];
        EXPECT_TRUE(kavro_core::model::is_gap(kept)) << "the gap stays";
        EXPECT_NEAR(kept.start, 6, 1e-6);
        EXPECT_NEAR(kept.end, 18, 1e-6);
        EXPECT_NEAR(items[items.size() - 1].start, 18, 1e-6);
        EXPECT_NEAR(s->doc.project.duration, 24, 1e-6);
        ASSERT_NE(layer_of("title"), nullptr);
        EXPECT_NEAR(layer_of("title")->start, 8, 1e-6) << "the title stays on the black";
        ASSERT_NE(sound_of("tone"), nullptr);
        EXPECT_NEAR(sound_of("tone")->start, 9, 1e-6);
        expect_pieces(pieces_of("Song"), {{0, 12}});
    }
}

}  // namespace
}  // namespace stretch_cut_test
