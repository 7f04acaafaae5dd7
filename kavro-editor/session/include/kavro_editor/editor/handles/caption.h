#pragma once
// The captions as an object on the preview picture: where the box of the caption shown at the playhead lies on
// the picture, which part of it a press takes (the inside moves the captions, a corner of selected captions
// resizes them), and the state of the gesture between frames. A gesture is written as the caption track's
// settings, not as a layer's box.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "kavro_core/work/job.h"
#include "kavro_render/placement.h"
#include "kavro_text/captions/settings.h"

namespace kavro_text::captions::burn {
class PageLayout;
}

namespace kavro_editor::editor::handles {

/// How near (points) a press must come to a corner of selected captions to resize them.
inline constexpr double CAPTION_CORNER_PT = 8;

/// A rectangle on the screen in points: left, top, right, bottom.
struct CaptionRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    [[nodiscard]] double centre_x() const { return (left + right) / 2; }
    [[nodiscard]] double centre_y() const { return (top + bottom) / 2; }
    bool operator==(const CaptionRect&) const = default;
};

/// What a press on the captions does.
enum class CaptionGrab : std::uint8_t { Move = 0, Scale = 1 };

/// A caption gesture: the track's settings, the press point and the box's centre (screen points) at the press.
struct CaptionDrag {
    kavro_text::captions::settings::CaptionSettings start;
    kavro_render::placement::Point press;
    kavro_render::placement::Point centre;
    CaptionGrab kind = CaptionGrab::Move;
};

/// The captions' state on the picture: selected (drawn with corner dots), the gesture running, and the shown
/// track's layout kept while the document and the track stay the same.
struct CaptionHandleUi {
    bool selected = false;
    std::optional<CaptionDrag> drag;
    std::shared_ptr<const kavro_text::captions::burn::PageLayout> layout;
    std::uint64_t layout_edit = ~std::uint64_t{0};
    std::size_t layout_track = ~std::size_t{0};
    /// The layout being made on a job for the document at `making_edit`: laying out a long track takes longer
    /// than a frame, so the layout before stays shown until the job is done. One job at a time.
    std::shared_ptr<kavro_core::work::Channel<std::shared_ptr<const kavro_text::captions::burn::PageLayout>>> made;
    kavro_core::work::Job making;
    std::uint64_t making_edit = ~std::uint64_t{0};
    std::size_t making_track = ~std::size_t{0};
    /// Drops the selection and any gesture.
    void idle() {
        selected = false;
        drag.reset();
    }
};

/// A box in a `width` × `height` frame's pixels mapped onto a picture drawn at `picture` (screen points).
[[nodiscard]] CaptionRect caption_on_picture(const CaptionRect& frame_box, double width, double height,
                                             const CaptionRect& picture);

/// What a press at `p` takes: a corner (within `CAPTION_CORNER_PT`) of selected captions resizes, the inside of
/// the box (its edges included) moves; none elsewhere.
[[nodiscard]] std::optional<CaptionGrab> caption_grab(const CaptionRect& box, bool selected,
                                                      kavro_render::placement::Point p);

}  // namespace kavro_editor::editor::handles
