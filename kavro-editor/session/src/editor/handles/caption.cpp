/*
 * Maps a caption's box from the frame's pixels onto the picture as it is drawn, and tells which
 * part of such a box a point grabs.
 */
#include "kavro_editor/editor/handles/caption.h"

#include <array>
#include <cmath>

namespace kavro_editor::editor::handles {

CaptionRect caption_on_picture(const CaptionRect& frame_box, double width, double height, const CaptionRect& picture) {
    // The negated tests also catch NaN. The result is an empty box at the picture's top left, with
    // no division by zero.
    if (!(width > 0) || !(height > 0)) {
        return {picture.left, picture.top, picture.left, picture.top};
    }
    // A 1920 wide frame drawn from x 100 to 1060 gives 0.5, so x 400 lands at 300.
    const double sx = (picture.right - picture.left) / width;
    const double sy = (picture.bottom - picture.top) / height;
    return {picture.left + frame_box.left * sx, picture.top + frame_box.top * sy, picture.left + frame_box.right * sx,
            picture.top + frame_box.bottom * sy};
}

std::optional<CaptionGrab> caption_grab(const CaptionRect& box, bool selected, kavro_render::placement::Point p) {
    // Corners go before the inside test because their grab circles overlap the box.
    if (selected) {
        const std::array<kavro_render::placement::Point, 4> corners = {
            {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}}};
        for (const auto& [cx, cy] : corners) {
            if (std::hypot(p.first - cx, p.second - cy) <= CAPTION_CORNER_PT) {
                return CaptionGrab::Scale;
            }
        }
    }
    const auto [x, y] = p;
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
        return CaptionGrab::Move;
    }
    return std::nullopt;
}

}  // namespace kavro_editor::editor::handles
