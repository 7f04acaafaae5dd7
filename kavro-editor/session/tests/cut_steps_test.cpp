// Going to a cut by its place and picking the weak cuts, as the command table runs them ("goToCut:1",
// "pickWeakCuts"): the pick, the playhead, and the sentence of a refusal.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace cut_steps_test {
namespace {

using kavro_test::TempDir;

constexpr std::string_view PIC = R"({"id":"pic","kind":"image","source":"local","localPath":"media/pic.jpg",
    "creatorName":"pic.jpg","pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";
// Carries no "weak" key: the vision verdict alone has to make its cut weak.
constexpr std::string_view REJECTED = R"({"id":"no","kind":"image","source":"local","localPath":"media/no.jpg",
    "creatorName":"no.jpg","pexelsId":0,"sourceUrl":"","thumbnailUrl":"","vision":{"keep":false}})";

// A script project of four 2.5 s cuts; `weak` gives each cut's extra keys and picture.
std::string project(const std::vector<std::pair<std::string_view, std::string_view>>& cuts) {
    // Each pair is the picture's JSON and then text added after "keyword", so extra keys must
    // begin with a comma, as in ,"weak":true. The length follows the list: four cuts give 10 s and
    // two give 5 s. Doubled braces are literal ones for fmt.
    std::string items;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (i > 0) items += ",";
        items += fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{},"videoOffset":0,"phraseIndex":0,
            "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"sea"{}}})",
                             i, 2.5 * static_cast<double>(i), 2.5 * static_cast<double>(i + 1), cuts[i].first,
                             cuts[i].second);
    }
    return fmt::format(R"({{"schemaVersion":5,"id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
        "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
        "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"images",
        "voice":null,"cutLengthMode":"free","frameRate":30}},"items":[{}],"duration":{}}})",
                       items, 2.5 * static_cast<double>(cuts.size()));
}

TEST(CutSteps, GoToCutAndPickWeakCutsThroughTheCommandTable) {
    kavro_editor::editor::commands::Table table;
    kavro_editor::editor::commands::add_editing(table);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string_view, std::string_view>> cuts;
        std::string command;
        // No value means that the command has to succeed; otherwise this is the exact sentence of
        // the refusal.
        std::optional<std::string> refused;
        std::set<std::uint64_t> picked;
        double playhead = 0;
    };
    // Places count from 0 while sentences count from 1: goToCut:2 goes to the third cut at 2 * 2.5
    // = 5 s, and with two cuts it is refused as "cut 3". Picking the weak cuts moves the playhead
    // to the first of them, here cut 1 at 2.5 s. A "weak" of 1 is not true and does not mark a
    // cut.
    const std::vector<Case> cases = {
        {"a cut by its place", {{PIC, ""}, {PIC, ""}, {PIC, ""}, {PIC, ""}}, "goToCut:2", std::nullopt, {2}, 5.0},
        {"the first cut", {{PIC, ""}, {PIC, ""}}, "goToCut:0", std::nullopt, {0}, 0.0},
        {"past the last cut", {{PIC, ""}, {PIC, ""}}, "goToCut:2", "There is no cut 3.", {}, 0.0},
        {"no place given", {{PIC, ""}, {PIC, ""}}, "goToCut:x", "Say which cut to go to.", {}, 0.0},
        {"the weak cuts: marked or rejected by the check",
         {{PIC, ""}, {PIC, R"(,"weak":true)"}, {PIC, ""}, {REJECTED, ""}},
         "pickWeakCuts",
         std::nullopt,
         {1, 3},
         2.5},
        {"no weak cut", {{PIC, ""}, {PIC, R"(,"weak":1)"}}, "pickWeakCuts", "No cut is weak.", {}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the session so that the folder outlives it. Each case gets a new
        // session, so no pick or playhead carries over; the command table is shared.
        TempDir dir;
        auto s = session_support::session_of(project(c.cuts), dir.path());
        // Splits at the colon: "goToCut:2" gives the command "goToCut" and the argument "2".
        const auto [id, tail] = kavro_editor::editor::commands::head_and_tail(c.command);
        const auto done = table.run(*s, id, {0, tail});
        if (c.refused) {
            // An ASSERT, because error() may be read only when there is no result.
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error().sentence, *c.refused);
            EXPECT_TRUE(s->editing.pick.is_empty()) << "a refusal leaves the pick";
        } else {
            ASSERT_TRUE(done) << done.error().sentence;
            const auto cuts = s->editing.pick.cuts();
            // Compared as a set, so the order in which cuts are picked does not matter.
            EXPECT_EQ(std::set<std::uint64_t>(cuts.begin(), cuts.end()), c.picked);
        }
        // Checked after a refusal too, where the playhead has to stay at 0.
        EXPECT_DOUBLE_EQ(s->playhead, c.playhead);
        EXPECT_EQ(s->editing.history.undo_steps().size(), 0u) << "going somewhere is no edit";
    }
}

}  // namespace
}  // namespace cut_steps_test
