/*
 * Checks the caption's box on the preview in two steps: turning a box in frame pixels into points
 * on the drawn picture, then deciding what a press at a point grabs. Neither call needs a session.
 */
#include <gtest/gtest.h>

#include "kavro_editor/editor/handles/caption.h"

namespace kavro_editor::editor::handles {
namespace {

TEST(CaptionHandle, TheFrameBoxLandsOnThePictureAtItsScale) {
    // A 1920 × 1080 frame drawn at 960 × 540 points from (100, 50).
    const CaptionRect picture{100, 50, 1060, 590};
    // The scale is 960 / 1920 = 0.5, then the picture's corner is added: 480 × 0.5 + 100 = 340 and
    // 800 × 0.5 + 50 = 450.
    EXPECT_EQ(caption_on_picture({480, 800, 1440, 960}, 1920, 1080, picture), (CaptionRect{340, 450, 820, 530}));
    EXPECT_EQ(caption_on_picture({0, 0, 1920, 1080}, 1920, 1080, picture), picture);
    EXPECT_EQ(caption_on_picture({10, 10, 20, 20}, 0, 1080, picture), (CaptionRect{100, 50, 100, 50}))
        << "a frame of no size gives an empty box at the picture's corner";
}

TEST(CaptionHandle, APressMovesInsideAndResizesAtACornerOnlyOnceSelected) {
    const CaptionRect box{100, 200, 300, 260};
    struct Case {
        const char* what;
        bool selected;
        std::pair<double, double> at;
        std::optional<CaptionGrab> want;
    };
    // The edge counts as inside. On a selected box a corner wins over a move, so (300, 260)
    // scales. A point 5 out on both axes is still in reach, 7 is not.
    const std::vector<Case> cases = {
        {"inside", false, {200, 230}, CaptionGrab::Move},
        {"on the edge", false, {100, 230}, CaptionGrab::Move},
        {"corner, not selected", false, {300, 260}, CaptionGrab::Move},
        {"corner, selected", true, {300, 260}, CaptionGrab::Scale},
        {"near a corner outside, selected", true, {305, 265}, CaptionGrab::Scale},
        {"near a corner outside, not selected", false, {305, 265}, std::nullopt},
        {"beyond the corner reach", true, {307, 267}, std::nullopt},
        {"inside, selected", true, {200, 230}, CaptionGrab::Move},
        {"outside", true, {50, 50}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(caption_grab(box, c.selected, c.at), c.want) << c.what;
    }
}

}  // namespace
}  // namespace kavro_editor::editor::handles
