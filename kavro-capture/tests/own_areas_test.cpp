#include "detail/own_areas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kavro_capture::detail::OwnAreas;
using kavro_os::x11::Area;

constexpr Area EDITOR{80, 30, 1440, 940};
constexpr Area BAR{650, 40, 300, 52};
constexpr Area BAR_MOVED{100, 500, 300, 52};

}  // namespace

TEST(OwnAreasTest, APictureGrabbedBeforeAWindowChangedIsPaintedOverWhereItWasAndIsNow) {
    // The editor seen at 10 s; it becomes the recording bar, first seen so at 10.1 s; the bar is dragged away,
    // first seen there at 12 s. Pictures come in the order of their grab times.
    OwnAreas areas;
    areas.seen(7, EDITOR, 10.0);
    areas.seen(7, EDITOR, 10.05);  // the same place again: nothing new
    areas.seen(7, BAR, 10.1);
    const struct {
        double grabbed;
        std::vector<Area> cover;
    } cases[] = {
        {10.0, {EDITOR, BAR}},  // grabbed while the editor was whole: painted over as the editor and the bar
        {10.3, {EDITOR, BAR}},  // within the margin of the change
        {10.36, {BAR}},         // well after it: the bar alone, and the editor's place forgotten
        {10.2, {BAR}},          // forgotten for good
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grabbed);
        EXPECT_EQ(areas.to_cover(7, c.grabbed), c.cover);
    }
    areas.seen(7, BAR_MOVED, 12.0);
    EXPECT_EQ(areas.to_cover(7, 11.9), (std::vector<Area>{BAR, BAR_MOVED}));
    EXPECT_EQ(areas.to_cover(7, 12.5), (std::vector<Area>{BAR_MOVED}));
    EXPECT_TRUE(areas.to_cover(8, 12.5).empty()) << "a window never seen";
    areas.keep_only({8});
    EXPECT_TRUE(areas.to_cover(7, 12.5).empty()) << "a window no longer this program's";
}
