#pragma once
// The Speed page of a video cut or video layer: "Standard" (speed chips, the speed slider, the duration, the pitch
// switch) and "Curve" (the preset curves and, for cuts, the velocity ramps), then for cuts the "Starts at" slider and
// the "Freeze frame" button. Every control edits through the session's speed actions (speed_tab.h).

#include <cstdint>
#include <string_view>

#include "kavro_editor/editor/details/speed_ui.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace commands {
class Table;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// The hover text of the freeze button in an own project and elsewhere.
inline constexpr std::string_view FREEZE_TIP_OWN = "Adds a 3 s still of the frame at the playhead; the rest moves on.";
inline constexpr std::string_view FREEZE_TIP_HOLD =
    "Turns the rest of the cut from the playhead into a still of that frame.";

struct DetailsUi;

/// The mode the page shows for `target`: the one chosen for it in `page`, else Curve when it has a curve.
[[nodiscard]] SpeedMode speed_mode_of(const Session& session, const SpeedUi& page, const Target& target);

/// Shows the Speed page of the picked layer, else the picked cut, in `mode` (the clip tab and the mode chosen are
/// `details`'). False (nothing changes) when neither is picked, it is not a video clip, or it is a screen of a lyric
/// video.
bool open_speed(const Session& session, DetailsUi& details, SpeedMode mode);

/// What the Speed page reads and writes beside the session.
struct SpeedParts {
    SpeedUi& page;                    ///< the mode chosen per clip
    const commands::Table& commands;  ///< runs "velocity" and "freeze"
    std::uint32_t shift_step = 10;    ///< slider steps of one Shift+arrow (the edit settings' "shiftStep")
};

/// The page of `target` at (x, y), `width` wide; the height used (0 for an effect, a missing or a non-video clip).
float speed_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const SpeedParts& parts,
                 const Target& target, float x, float y, float width);

}  // namespace kavro_editor::editor::details
