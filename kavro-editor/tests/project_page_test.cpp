// The project page's facts line and editor panel.
#include <gtest/gtest.h>

#include "../../kavro-core/tests/support/clips.h"
#include "kavro_editor/project_page.h"

using namespace kavro_editor;
namespace clips = kavro_core::test_clips;

// With no frame set, the shape falls back on the orientation, 16:9 for landscape and 9:16 for
// portrait; a set frame wins over it, as 1:1 does over landscape. The last case has two cuts
// around a gap and counts 2.
TEST(ProjectPage, TheFactsLineNamesTheShapeLengthAndRealCuts) {
    struct Case {
        const char* what;
        std::optional<std::string> frame;
        std::string orientation;
        std::vector<kavro_core::model::Item> cuts;
        double duration;
        std::string facts;
    };
    const std::vector<Case> cases = {
        {"no frame, landscape",
         std::nullopt,
         "landscape",
         {clips::cut(0, 4)},
         4,
         "16:9 \u00B7 0:04 \u00B7 1 cut \u00B7 edited today \u00B7 file version 4"},
        {"no frame, portrait",
         std::nullopt,
         "portrait",
         {},
         0,
         "9:16 \u00B7 0:00 \u00B7 0 cuts \u00B7 edited today \u00B7 file version 4"},
        {"a gap is no cut",
         std::string("1:1"),
         "landscape",
         {clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 3725)},
         3725,
         "1:1 \u00B7 1:02:05 \u00B7 2 cuts \u00B7 edited today \u00B7 file version 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_core::model::Project project;
        project.schema_version = 4;
        project.options.frame = c.frame;
        project.options.orientation = c.orientation;
        project.items = kavro_core::lists::List<kavro_core::model::Item>(c.cuts.begin(), c.cuts.end());
        // 3725 seconds is 1 hour, 2 minutes and 5 seconds, printed as 1:02:05; a length under an
        // hour drops the hour, so 4 gives 0:04.
        project.duration = c.duration;
        EXPECT_EQ(project_page::facts_line(project, "today"), c.facts);
    }
}

TEST(ProjectPage, ThePanelListsWhatIsStillToComeThreeALine) {
    // Names go three to a row and a row adds 22 to the base of 70: 3 names give 92, and 7 names
    // need three rows, so 70 + 66 = 136.
    EXPECT_EQ(project_page::panel_height(0), 70);
    EXPECT_EQ(project_page::panel_height(3), 92);
    EXPECT_EQ(project_page::panel_height(7), 136);
    EXPECT_EQ(project_page::coming_sentence({"layers", "music"}),
              "The editor cannot show everything yet. Still to come for this project: layers, music.");
    // With nothing left to come the sentence changes altogether, so no empty list is shown.
    EXPECT_NE(project_page::coming_sentence({}).find("opens in the Kavro editor"), std::string::npos);
}
