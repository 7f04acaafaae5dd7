// The popup of rows' size and placement.
#include <gtest/gtest.h>

#include "kavro_editor/editor/tracks_view.h"

namespace tracks_view_test {

using namespace kavro_editor::editor;
using tracks_view::Row;
using tracks_view::Section;

// Runs a table of content-space points through pop_rect and compares all four edges of the popup.
// Width is 210 in each case, while height grows with the sections: 12 with none, 124 with one
// section of three rows.
TEST(PopRows, SizeFollowsRowsAndSectionsAndStaysInsideTheBottomRight) {
    const kavro_editor::ui::Rect content{0, 0, 1000, 800};
    const std::vector<Section> one = {{"Track height", {Row{"Short"}, Row{"Default"}, Row{"Tall"}}}};
    // Reuses the first section unchanged, so the growth from 224 to 289 is the second section's 65
    // alone.
    const std::vector<Section> two = {one[0], {"Track", {Row{"Delete track"}}}};
    struct Case {
        const char* what;
        const std::vector<Section>* sections;
        float x, y;
        kavro_editor::ui::Rect want;
    };
    const std::vector<Section> none;
    const Case cases[] = {
        {"one section of three rows", &one, 100, 100, {100, 100, 310, 224}},
        {"a second section of one row", &two, 100, 100, {100, 100, 310, 289}},
        {"no sections", &none, 100, 100, {100, 100, 310, 112}},
        {"near the bottom-right corner it moves up and left", &one, 950, 750, {786, 672, 996, 796}},
        {"near the top-left corner it stays", &one, -20, -10, {-20, -10, 190, 114}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = tracks_view::pop_rect(content, *c.sections, c.x, c.y);
        EXPECT_FLOAT_EQ(r.min_x, c.want.min_x);
        EXPECT_FLOAT_EQ(r.min_y, c.want.min_y);
        EXPECT_FLOAT_EQ(r.max_x, c.want.max_x);
        EXPECT_FLOAT_EQ(r.max_y, c.want.max_y);
    }
}

TEST(LinkSwitches, LabelsAndFlagsShareTheOrderOfTheSettings) {
    kavro_core::linkage::LinkKinds kinds;
    const auto labels = tracks_view::link_labels();
    // Must be an ASSERT: a shorter list would make labels[4] read out of range.
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[4], "Music");
    // link_flag returns a reference into kinds, so assigning through it sets the named field
    // checked next.
    tracks_view::link_flag(kinds, 4) = true;
    EXPECT_TRUE(kinds.music);
    tracks_view::link_flag(kinds, 2) = true;
    EXPECT_TRUE(kinds.pictures_and_videos);
    tracks_view::link_flag(kinds, 7) = true;
    EXPECT_TRUE(kinds.adjustments);
}

}  // namespace tracks_view_test
