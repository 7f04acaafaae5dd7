// Every step that changes the main track names what it took from what lies on the pictures: the layers, sounds and
// captions it removed and those it shortened (a text by its words, a sound by its title, a caption by its words; the
// first few by name, then a count), in its undo label and in what the session keeps for the answers about it, the
// same way whichever step it is.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/edit/took.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_text/captions/cues.h"
#include "support/own_session.h"
#include "support/project_text.h"

namespace step_took_test {
namespace {

using kavro_editor::editor::Session;
namespace edit = kavro_editor::editor::edit;
namespace cap = kavro_editor::editor::captions;

namespace pt = session_support::project_text;
using pt::Doc;
using pt::gap;
using pt::sound;
using pt::text;

// A cut of the minute-long clip.
std::string cut(int index, double start, double end, double offset) { return pt::cut(index, start, end, offset, 60); }

// Lengths on the pictures by name: what each named layer, sound or caption covers, its pieces added up.
std::map<std::string, double> covered(const Session& s) {
    std::map<std::string, double> out;
    for (const auto& o : s.doc.overlays) out[edit::clip_words(o)] += o.end - o.start;
    for (const auto& m : s.doc.music) out[edit::clip_words(m)] += m.end - m.start;
    for (const auto& c : kavro_text::captions::caption_cues_of(s.doc.project, 0)) {
        out[fmt::format("the caption \u201c{}\u201d", c.text)] += c.end - c.start;
    }
    return out;
}

class StepTook : public ::testing::Test {
  protected:
    void open(const Doc& d) {
        dir = std::make_unique<kavro_test::TempDir>();
        s = pt::open(d, dir->path());
        ASSERT_NE(s, nullptr);
    }
    // A project 0–6 / gap 6–18 / 18–24 with a title across the gap's start, a sound and a caption on the gap and a
    // caption over the first clip, as saved (the magnet leaves a saved gap alone).
    void open_gapped() {
        open({{cut(0, 0, 6, 0), gap(1, 6, 18), cut(2, 18, 24, 6)},
              {text("title", 0, 4, 9, "CHAPTER TWO")},
              {sound("tone", 1, 9, 10, "Tone")},
              24,
              30,
              {{1, 2, "Hello there"}, {14, 16, "Bikes at the end"}}});
    }
    [[nodiscard]] std::string last_label() const {
        const auto& steps = s->editing.history.undo_steps();
        return steps.empty() ? "" : steps.back().label;
    }

    std::unique_ptr<kavro_test::TempDir> dir;
    std::unique_ptr<Session> s;
};

// Every name whose cover a step removed or shortened is in `label`, or counted in its "… and {n} more".
void expect_named(const std::map<std::string, double>& before, const std::map<std::string, double>& after,
                  const std::string& label) {
    std::size_t unnamed = 0;
    for (const auto& [name, length] : before) {
        const auto now = after.find(name);
        const double left = now == after.end() ? 0 : now->second;
        if (left < length - 1e-3 && label.find(name) == std::string::npos) {
            ++unnamed;
        }
    }
    if (unnamed > 0) {
        EXPECT_NE(label.find(" more"), std::string::npos) << unnamed << " taken and not named in: " << label;
    }
}

// Cutting a stretch out removes the sound and the caption on the gap and shortens the title across its start: the
// label says so, and so does the sentence the answers give. Each way of closing the gap keeps them (where it closed)
// and says nothing was taken.
TEST_F(StepTook, ClosingAGapTakesNothingWhereCuttingItOutNamesWhatItTook) {
    struct Case {
        const char* how;
        std::function<bool(Session&)> step;
        const char* label;
        bool takes = false;
    };
    const std::string took =
        ", removed the sound \u201cTone\u201d and the caption \u201c"
        "Bikes at the end\u201d, and shortened the text \u201cCHAPTER TWO\u201d";
    const Case cases[] = {
        {"the magnet",
         [](Session& s) {
             s.editing.magnet = false;
             s.toggle_magnet();
             return s.editing.magnet;
         },
         "Magnet on: gaps closed"},
        {"Close gap", [](Session& s) { return s.close_gap_at(1); }, "Closed a gap"},
        {"Close all gaps", [](Session& s) { return s.close_every_gap(); }, "Closed every gap"},
        {"Delete on the gap",
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 1;
             return s.delete_picked_cuts(nullptr);
         },
         "Closed a gap"},
        {"cut_out 7–17",
         [](Session& s) {
             return cap::transcript::cut_out_spans(s, "Cut stretches out", {{7, 17}});
         },
         "Cut stretches out", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open_gapped();
        const auto before = s->snapshot();
        const auto covered_before = covered(*s);
        ASSERT_TRUE(c.step(*s));
        EXPECT_EQ(last_label(), c.takes ? c.label + took : std::string(c.label));
        EXPECT_EQ(edit::took_sentence(s->newest_took()),
                  c.takes ? "Removed the sound \u201cTone\u201d and the caption \u201cBikes at the end\u201d, and "
                            "shortened the text \u201cCHAPTER TWO\u201d."
                          : "");
        expect_named(covered_before, covered(*s), last_label());
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_TRUE(s->snapshot() == before) << "undo gives back what the step took";
    }
}

// `keep_only` of the first clip takes the rest of the video: everything past it is named, the title shortened.
// Every way of closing gaps says on screen what it did, in the words History keeps, and the steps to come into the
// next saved version are the undo list's: "Close all gaps" with the black at the end closes that too (a song with
// Music off 0–30 and a text reaching past the pictures are cut where the video now ends) and its one step names it.
TEST_F(StepTook, EveryClosingSaysWhatItDidAndNamesTheEndItClosed) {
    struct Case {
        const char* how;
        std::function<bool(Session&)> step;
        std::string label;
    };
    const std::string end_took = " and shortened the text \u201cPAST\u201d and the sound \u201csong30.m4a\u201d";
    // Closing the inner gap alone leaves the song, which stays where it is, further past the pictures.
    const std::string left =
        "Closed a gap and left the sound \u201csong30.m4a\u201d past the pictures\u2019 end, over "
        "3 s of black";
    const Case cases[] = {
        {"Close gap on the inner gap", [](Session& s) { return s.close_gap_at(1); }, left},
        {"Delete on the inner gap",
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 1;
             return s.delete_picked_cuts(nullptr);
         },
         left},
        {"Close all gaps", [](Session& s) { return s.close_every_gap(); },
         "Closed every gap and the black at the end" + end_took},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open({{cut(0, 0, 6, 0), gap(1, 6, 9), cut(2, 9, 24, 6), gap(3, 24, 30)},
              {text("past", 0, 23, 27, "PAST")},
              {sound("song", 0, 0, 30, "song30.m4a", false)},
              30});
        s->editing.magnet = false;
        s->editing.link_kinds.music = false;
        const std::size_t pending = s->editing.pending_steps.size();
        const std::size_t steps = s->editing.history.undo_steps().size();
        s->messages.clear();
        ASSERT_TRUE(c.step(*s));
        EXPECT_EQ(last_label(), c.label);
        EXPECT_EQ(s->editing.history.undo_steps().size(), steps + 1) << "one step";
        EXPECT_EQ(s->messages, std::vector<std::string>{c.label + "."}) << "the step says what it did, whole";
        ASSERT_EQ(s->editing.pending_steps.size(), pending + 1) << "the version to come holds it as one step";
        EXPECT_EQ(s->editing.pending_steps.back(), c.label);
    }
}

TEST_F(StepTook, KeepingOnlyAPartNamesWhatWentWithTheRest) {
    open_gapped();
    const auto covered_before = covered(*s);
    ASSERT_TRUE(cap::transcript::cut_out_spans(*s, "Kept the chosen parts", {{6.5, 24}}));
    EXPECT_EQ(last_label(),
              "Kept the chosen parts, removed the sound \u201cTone\u201d and the caption \u201cBikes at the end\u201d, "
              "and shortened the text \u201cCHAPTER TWO\u201d");
    expect_named(covered_before, covered(*s), last_label());
}

// Deleting a cut with many texts on it names the first few by their words and counts the rest; a step that takes
// nothing keeps its plain label and leaves no sentence for the answers.
TEST_F(StepTook, ManyTakenAreNamedFirstThenCounted) {
    open({{cut(0, 0, 6, 0), cut(1, 6, 18, 6), cut(2, 18, 24, 18)},
          {text("a", 0, 7, 8, "One"), text("b", 1, 8, 9, "Two"), text("c", 2, 9, 10, "Three"),
           text("d", 3, 10, 11, "Four"), text("e", 4, 11, 12, "Five")},
          {},
          24});
    ASSERT_TRUE(s->editing.linkage);
    s->editing.pick = {};
    s->editing.pick.cut = 1;
    ASSERT_TRUE(s->delete_picked_cuts(nullptr));
    EXPECT_TRUE(s->doc.overlays.empty());
    EXPECT_EQ(
        last_label(),
        "Deleted cut 2 and removed the text \u201cOne\u201d, the text \u201cTwo\u201d, the text \u201cThree\u201d "
        "and 2 more");
    EXPECT_EQ(edit::took_sentence(s->newest_took()),
              "Removed the text \u201cOne\u201d, the text \u201cTwo\u201d, the text \u201cThree\u201d and 2 more.");

    open({{cut(0, 0, 6, 0), cut(1, 6, 18, 6)}, {text("far", 0, 1, 2, "Far away")}, {}, 18});
    s->editing.pick = {};
    s->editing.pick.cut = 1;
    ASSERT_TRUE(s->delete_picked_cuts(nullptr));
    EXPECT_EQ(last_label(), "Deleted cut 2");
    EXPECT_EQ(edit::took_sentence(s->newest_took()), "");
}

// Q and W across a sound, a text and a caption, and moving a short cut a sound starts on (it can't follow the cut
// to the end): whatever the step removes or shortens of what lies on the pictures, its label names.
TEST_F(StepTook, SideDeletesAndMovesNameWhatTheyShortenOrRemove) {
    struct Case {
        const char* how;
        std::function<bool(Session&)> step;
        const char* names;  ///< what the label is known to name, when the step is known to take it
    };
    const Case cases[] = {
        {"W at 7.3 s",
         [](Session& s) {
             s.seek(7.3);
             s.editing.pick = {};
             return s.delete_side(kavro_editor::editor::Side::Left);
         },
         nullptr},
        {"Q at 7.3 s",
         [](Session& s) {
             s.seek(7.3);
             s.editing.pick = {};
             return s.delete_side(kavro_editor::editor::Side::Right);
         },
         "and shortened the text \u201cOver the cut\u201d, the sound \u201cTone\u201d and the caption \u201cHere we "
         "go\u201d"},
        {"moving the 0.2 s cut to the end", [](Session& s) { return s.move_own(1, 2, kavro_editor::editor::Copy::No); },
         "and removed the sound \u201cBlip\u201d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open({{cut(0, 0, 6, 0), cut(1, 6, 6.2, 6), cut(2, 6.2, 12, 6.2)},
              {text("t1", 0, 6.5, 8, "Over the cut")},
              {sound("tone", 1, 6.3, 8.3, "Tone"), sound("blip", 2, 6, 6.6, "Blip")},
              12,
              30,
              {{6.4, 7.9, "Here we go"}}});
        const auto covered_before = covered(*s);
        ASSERT_TRUE(c.step(*s));
        const std::string label = last_label();

        expect_named(covered_before, covered(*s), label);
        if (c.names != nullptr) {
            EXPECT_NE(label.find(c.names), std::string::npos) << label;
        }
    }
}

// A seeded walk of steps over a project with texts, sounds and captions on clips and gaps: no step removes or
// shortens what lies on the pictures without naming it, and undo gives back what it took.
TEST_F(StepTook, NoStepTakesWithoutNamingIt) {
    std::mt19937 random(172);
    const auto at = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int project = 0; project < 6; ++project) {
        SCOPED_TRACE(fmt::format("project {}", project));
        open({{cut(0, 0, 6, 0), gap(1, 6, 9), cut(2, 9, 15, 6), cut(3, 15, 20, 12)},
              {text("t0", 0, 2, 7, "On the first"), text("t1", 1, 7, 8, "On the gap"),
               text("t2", 0, 12, 16, "Across a cut")},
              {sound("s0", 0, 5, 10, "Swoosh"), sound("s1", 1, 16, 18, "Bell")},
              20,
              30,
              {{1, 2, "Hello"}, {7, 8.5, "In the gap"}, {13, 14, "Near the end"}}});
        s->editing.magnet = project % 2 == 0;
        for (int step = 0; step < 12; ++step) {
            const double length = s->doc.project.duration;
            if (length < 2) {
                break;
            }
            const auto covered_before = covered(*s);
            const auto before = s->snapshot();
            const std::size_t steps = s->editing.history.undo_steps().size();
            const int what = static_cast<int>(random() % 6);
            SCOPED_TRACE(fmt::format("step {} ({})", step, what));
            switch (what) {
                case 0:
                case 1:
                    s->seek(at(0.5, length - 0.5));
                    s->editing.pick = {};
                    (void)s->delete_side(what == 0 ? kavro_editor::editor::Side::Left
                                                   : kavro_editor::editor::Side::Right);
                    break;
                case 2: {
                    const double from = at(0, length - 1);
                    (void)cap::transcript::cut_out_spans(*s, "Cut stretches out", {{from, from + at(0.3, 3)}});
                    break;
                }
                case 3:
                    s->editing.pick = {};
                    s->editing.pick.cut = random() % s->doc.project.items.size();
                    (void)s->delete_picked_cuts(nullptr);
                    break;
                case 4:
                    (void)s->close_every_gap();
                    break;
                default:
                    s->toggle_magnet();
                    break;
            }
            if (s->editing.history.undo_steps().size() == steps) {
                continue;
            }
            expect_named(covered_before, covered(*s), last_label());
            if (random() % 4 == 0) {
                ASSERT_TRUE(s->undo().has_value());
                EXPECT_TRUE(s->snapshot() == before) << "undo is exact";
            }
        }
    }
}

// A still of the project's folder for the freeze.
const kavro_core::model::Visual& still() {
    static const auto v = kavro_core::model::read_visual_text(
                              R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png"})")
                              .value();
    return v;
}

// A speed change squeezes or stretches what lies on the cut and a freeze cuts a caption over it in two, and with
// Linkage off a step that shortens the pictures leaves what lay at their end past it, over black the video now ends
// with: each step names what it did so, in its label and in the sentence the answers give.
TEST_F(StepTook, SqueezedStretchedAndLeftPastTheEndAreNamed) {
    namespace speed_tab = kavro_editor::editor::speed_tab;
    struct Case {
        const char* how;
        bool linkage;
        std::function<bool(Session&)> step;
        const char* label;
    };
    const Case cases[] = {
        {"2x on the second cut", true,
         [](Session& s) {
             return speed_tab::set_clip_speed(s, kavro_editor::editor::details::Cut{1}, std::nullopt, 2);
         },
         "Speed of cut 2 and squeezed the caption \u201cOver the middle\u201d"},
        {"0.5x on the second cut", true,
         [](Session& s) {
             return speed_tab::set_clip_speed(s, kavro_editor::editor::details::Cut{1}, std::nullopt, 0.5);
         },
         "Speed of cut 2 and stretched the caption \u201cOver the middle\u201d"},
        {"a freeze inside the caption", true,
         [](Session& s) {
             s.playhead = 7.5;
             auto ask = speed_tab::freeze_ask(s);
             return ask && speed_tab::put_freeze(s, *ask, still());
         },
         "Froze cut 2 at 0:07.50 and cut the caption \u201cOver the middle\u201d in two"},
        {"Delete of cut 2 with Linkage off", false,
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 1;
             return s.delete_picked_cuts(nullptr);
         },
         "Deleted cut 2 and left the caption \u201cAt the end\u201d past the pictures\u2019 end, over 3 s of black"},
        {"2x on cut 2 with Linkage off", false,
         [](Session& s) {
             return speed_tab::set_clip_speed(s, kavro_editor::editor::details::Cut{1}, std::nullopt, 2);
         },
         "Speed of cut 2 and left the caption \u201cAt the end\u201d past the pictures\u2019 end, over 1.5 s of "
         "black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open({{cut(0, 0, 6, 0), cut(1, 6, 9, 6), cut(2, 9, 12, 9)},
              {},
              {},
              12,
              30,
              {{7, 8.6, "Over the middle"}, {11, 12, "At the end"}}});
        kavro_test::put(dir->path() / "media/still.png", "x");
        s->editing.linkage = c.linkage;
        const auto before = s->snapshot();
        ASSERT_TRUE(c.step(*s));
        EXPECT_EQ(last_label(), c.label);
        std::string sentence = std::string(c.label).substr(std::string_view(c.label).find(" and ") + 5) + ".";
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
        EXPECT_EQ(edit::took_sentence(s->newest_took()), sentence);
        ASSERT_TRUE(s->undo().has_value());
        EXPECT_TRUE(s->snapshot() == before) << "undo gives it back";
    }
}

// Deleting a layer alone names it by its words, as deleting a sound names it by its title.
TEST_F(StepTook, DeletingALayerNamesItByItsWords) {
    const std::pair<const char*, const char*> cases[] = {{"t1", "Deleted the text \u201cT1\u201d"},
                                                         {"st", "Deleted the sticker on track 2"}};
    for (const auto& [id, label] : cases) {
        SCOPED_TRACE(id);
        open({{cut(0, 0, 6, 0)}, {text("t1", 0, 1, 2, "T1"), pt::layer("st", 1, 1, 2, "sticker")}, {}, 6});
        s->editing.pick = kavro_editor::editor::Pick::of_overlay(id);
        ASSERT_TRUE(s->delete_selection());
        EXPECT_EQ(last_label(), label);
    }
}

}  // namespace
}  // namespace step_took_test
