#pragma once
// The crop window: a modal card over the editor with the clip's frame at the playhead (read on a job and shown when
// it arrives), a box marking the kept part with eight handles, the ratio chips and Reset, Cancel and Confirm.
// Nothing changes in the project before Confirm, which is one undoable step (clip_windows.h).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_render/crop_box.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

/// A drag of the box or of one handle: where the pointer was pressed, what it holds, the box then.
struct CropDrag {
    std::pair<float, float> press;
    kavro_render::crop_box::Handle handle = kavro_render::crop_box::Handle::Move;
    clip_windows::Box start;
};

/// The open crop window.
struct CropWin {
    Target target;
    std::string ratio = "free";
    clip_windows::Box box = clip_windows::FULL;  ///< as the picture stands in the frame
    std::optional<CropDrag> drag;
    kavro_render::crop_box::Facing facing;  ///< how the picture stands in the frame: the still is shown so
    double media_width = 16;                ///< the proportions of the picture as it stands in the frame
    double media_height = 9;
    /// The proportions came from the visual's own numbers; else the picture's, when it arrives, sets them.
    bool sized = false;
    std::optional<clip_windows::StillAt> still_at;     ///< none: the area stays black
    std::unique_ptr<clip_windows::StripThumbs> still;  ///< the read, started on the window's first frame
    std::optional<ui::Texture> texture;                ///< the still once uploaded
};

/// What the editor keeps of the crop window: the one open, if any, and the texture of a replaced one still to free.
struct CropUi {
    std::optional<CropWin> open;
    std::vector<ui::Texture> stale;
};

/// Opens the crop window on `target` in `crop` (replacing one open). False when it shows no media or is a graphic.
bool open_crop(const Session& session, CropUi& crop, const Target& target);

/// Draws the open crop window for one frame over `screen` and carries out its buttons (a confirmed crop is an edit
/// of `session`).
void crop_window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session, CropUi& crop);

}  // namespace kavro_editor::editor::details
