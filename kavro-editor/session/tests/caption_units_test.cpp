// A caption is one unit of its track: whatever step moves the pictures under it moves it, squeezes it or cuts it
// whole. Its words never join another caption or change order, two captions never become one, and the step's label
// says what it did to each caption it changed.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/freeze_work.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_text/captions/cues.h"
#include "support/project_text.h"

namespace caption_units_test {
namespace {

namespace pt = session_support::project_text;
namespace speed_tab = kavro_editor::editor::speed_tab;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using kavro_text::captions::files::Cue;

std::vector<Cue> shown(const Session& s) { return kavro_text::captions::caption_cues_of(s.doc.project, 0); }

std::vector<std::string> texts(const std::vector<Cue>& cues) {
    std::vector<std::string> out;
    for (const Cue& c : cues) out.push_back(c.text);
    return out;
}

std::string listed(const std::vector<Cue>& cues) {
    std::string out;
    for (const Cue& c : cues) out += fmt::format("[{} {}–{}] ", c.text, c.start, c.end);
    return out;
}

std::string last_label(const Session& s) {
    const auto& steps = s.editing.history.undo_steps();
    return steps.empty() ? "" : steps.back().label;
}

bool pick_and_delete(Session& s, std::size_t cut) {
    s.editing.pick = {};
    s.editing.pick.cut = cut;
    return s.delete_picked_cuts(nullptr);
}

// RED 0–6, a gap 6–9 and GREEN 9–18 with the magnet off, "ONE TWO THREE" on the gap and "FOUR FIVE" on GREEN:
// however the gap is closed, the caption on it keeps its words, squeezed into the second before "FOUR FIVE", which
// moves with its pictures; the label names the squeeze and removes nothing.
TEST(CaptionUnits, ClosingAGapKeepsEachCaptionsWords) {
    struct Case {
        const char* how;
        std::function<bool(Session&)> close;
        const char* label;
    };
    const Case cases[] = {
        {"Close gap", [](Session& s) { return s.close_gap_at(1); },
         "Closed a gap and squeezed the caption \u201cONE TWO THREE\u201d"},
        {"Delete on the gap", [](Session& s) { return pick_and_delete(s, 1); },
         "Closed a gap and squeezed the caption \u201cONE TWO THREE\u201d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        kavro_test::TempDir dir;
        auto s = pt::open({{pt::cut(0, 0, 6, 0), pt::gap(1, 6, 9), pt::cut(2, 9, 18, 6)},
                           {},
                           {},
                           18,
                           30,
                           {{6.5, 8.5, "ONE TWO THREE"}, {10, 12, "FOUR FIVE"}}},
                          dir.path());
        ASSERT_NE(s, nullptr);
        s->editing.magnet = false;
        ASSERT_TRUE(c.close(*s));
        const auto cues = shown(*s);
        SCOPED_TRACE(listed(cues));
        ASSERT_EQ(texts(cues), (std::vector<std::string>{"ONE TWO THREE", "FOUR FIVE"}));
        EXPECT_NEAR(cues[0].start, 6, 1e-6) << "kept where the gap closed";
        EXPECT_NEAR(cues[0].end, 7, 1e-6) << "in the room before the next caption";
        EXPECT_NEAR(cues[1].start, 7, 1e-6) << "with its pictures";
        EXPECT_NEAR(cues[1].end, 9, 1e-6);
        EXPECT_EQ(last_label(*s), c.label);
    }
}

// Four captions over the first clip: at 4× speed each keeps its own words in less time, and the label says so.
TEST(CaptionUnits, ASpeedChangeSqueezesEachCaptionWhole) {
    kavro_test::TempDir dir;
    auto s = pt::open({{pt::cut(0, 0, 8, 0), pt::cut(1, 8, 14, 8)},
                       {},
                       {},
                       14,
                       30,
                       {{0.2, 3, "alpha bravo"},
                        {3.2, 4, "charlie"},
                        {4.4, 5.6, "delta"},
                        {6, 7.6, "echo foxtrot"},
                        {9, 10, "golf"}}},
                      dir.path());
    ASSERT_NE(s, nullptr);
    s->editing.magnet = false;
    ASSERT_TRUE(speed_tab::set_clip_speed(*s, Cut{0}, {}, 4));
    const auto cues = shown(*s);
    SCOPED_TRACE(listed(cues));
    ASSERT_EQ(texts(cues), (std::vector<std::string>{"alpha bravo", "charlie", "delta", "echo foxtrot", "golf"}));
    EXPECT_NEAR(cues[0].start, 0.05, 1e-6);
    EXPECT_NEAR(cues[4].start, 3, 1e-6) << "the next clip's caption moves with it";
    const std::string label = last_label(*s);
    EXPECT_EQ(label.find("removed"), std::string::npos) << label;
    EXPECT_NE(label.find("squeezed the caption \u201calpha bravo\u201d"), std::string::npos) << label;
}

// The same four captions as the template pages heard words, by the pauses between them: at 4× speed the pauses
// would be too short to part them, but each caption stays its own.
// A project of two cuts 0–8 and 8–14 whose captions are the heard words `heard` (and `edits`, when given), paged by
// the template: "alpha bravo", "charlie", "delta", "echo foxtrot" over the first cut, "golf" over the second.
std::unique_ptr<Session> heard_project(const std::filesystem::path& folder, std::string_view edits = {}) {
    std::string doc = pt::document({{pt::cut(0, 0, 8, 0), pt::cut(1, 8, 14, 8)}, {}, {}, 14});
    const std::string captions =
        fmt::format(R"("captions":{{"on":true,"template":"bold-pop",{}"heard":{{"lang":"en","words":[)"
                    R"({{"t":"alpha","s":0.2,"e":0.6}},{{"t":"bravo","s":0.7,"e":1}},{{"t":"charlie","s":3.2,"e":4}},)"
                    R"({{"t":"delta","s":4.8,"e":5.6}},{{"t":"echo","s":6.4,"e":6.9}},{{"t":"foxtrot","s":7,"e":7.6}},)"
                    R"({{"t":"golf","s":9,"e":10}}]}}}},)",
                    edits);
    doc.insert(doc.find(R"("orientation")"), captions);
    auto s = session_support::session_of(doc, folder);
    kavro_test::put(folder / "media/clip.mp4", "x");
    s->editing.magnet = false;
    return s;
}

TEST(CaptionUnits, ASpeedChangeKeepsTheTemplatesCaptionsApart) {
    kavro_test::TempDir dir;
    auto s = heard_project(dir.path());
    ASSERT_EQ(texts(shown(*s)), (std::vector<std::string>{"alpha bravo", "charlie", "delta", "echo foxtrot", "golf"}));
    ASSERT_TRUE(speed_tab::set_clip_speed(*s, Cut{0}, {}, 4));
    const auto cues = shown(*s);
    SCOPED_TRACE(listed(cues));
    EXPECT_EQ(texts(cues), (std::vector<std::string>{"alpha bravo", "charlie", "delta", "echo foxtrot", "golf"}));
    const std::string label = last_label(*s);
    EXPECT_EQ(label.find("removed"), std::string::npos) << label;
    ASSERT_TRUE(s->undo().has_value());
    EXPECT_EQ(texts(shown(*s)), (std::vector<std::string>{"alpha bravo", "charlie", "delta", "echo foxtrot", "golf"}));
}

// Edits made on other heard words are no captions of the track's: a step leaves them as they are stored.
TEST(CaptionUnits, EditsOfOtherWordsAreKeptAsStored) {
    const auto edits_of = [](const Session& session) {
        const auto* settings = kavro_text::captions::track_settings(session.doc.project, 0);
        return settings != nullptr ? kavro_core::json::to_text(settings->get_object().at("edits")) : std::string();
    };
    // Whether or not their first word starts a caption.
    for (const std::string_view first : {R"({"t":"old","s":1,"e":2})", R"({"t":"old","s":1,"e":2,"p":1})"}) {
        SCOPED_TRACE(first);
        kavro_test::TempDir dir;
        auto s = heard_project(dir.path(), fmt::format(R"("edits":{{"for":"1:abc","words":[{}]}},)", first));
        const std::string before = edits_of(*s);
        ASSERT_NE(before.find("old"), std::string::npos);
        ASSERT_TRUE(speed_tab::set_clip_speed(*s, Cut{0}, {}, 4));
        EXPECT_EQ(edits_of(*s), before);
    }
}

const kavro_core::model::Visual& still() {
    static const auto v = kavro_core::model::read_visual_text(
                              R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png"})")
                              .value();
    return v;
}

// A caption over the point where a step tears its footage apart becomes two captions, each with its own words in
// order on its own pictures, and the label names the cut; the captions around it keep their words.
TEST(CaptionUnits, AStepThatTearsACaptionApartCutsItInTwo) {
    struct Case {
        const char* what;
        std::function<bool(Session&)> step;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"a freeze inside it",
         [](Session& s) {
             s.playhead = 4;
             auto ask = speed_tab::freeze_ask(s);
             return ask && speed_tab::put_freeze(s, *ask, still());
         },
         {"on the first", "one two", "three four", "on the second"}},
        {"the first cut swapped right",
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 0;
             return s.swap_picked(1);
         },
         {"three four", "on the second", "on the first", "one two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_test::TempDir dir;
        auto s = pt::open({{pt::cut(0, 0, 4, 0), pt::cut(1, 4, 8, 4)},
                           {},
                           {},
                           8,
                           30,
                           {{1, 2.5, "on the first"}, {3, 5, "one two three four"}, {6, 7, "on the second"}}},
                          dir.path());
        ASSERT_NE(s, nullptr);
        s->editing.magnet = false;
        ASSERT_TRUE(c.step(*s));
        const auto cues = shown(*s);
        SCOPED_TRACE(listed(cues));
        EXPECT_EQ(texts(cues), c.shown);
        const std::string label = last_label(*s);
        EXPECT_NE(label.find("cut the caption \u201cone two three four\u201d in two"), std::string::npos) << label;
        EXPECT_EQ(label.find("removed"), std::string::npos) << label;
    }
}

}  // namespace
}  // namespace caption_units_test
