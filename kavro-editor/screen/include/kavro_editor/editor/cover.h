#pragma once
// The cover window: the picture that stands for the exported video (a frame of the video or an own picture) with
// an optional title in a quick text style at the top, middle or bottom, edited over a live preview and written
// into the project on Save.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/cover.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct Services;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::cover {

/// The preview's drawing job and what it sent (defined with the window).
struct PreviewWork;

/// The open cover window.
struct CoverWin {
    kavro_core::cover::Cover cover;
    bool own_picture = false;  ///< "Own picture" rather than "From the video"
    bool pick = false;         ///< a picture is to be chosen; the screen asks for it after drawing the window
    std::string preview_key;   ///< what the shown preview was drawn from
    std::optional<ui::Texture> texture;
    std::shared_ptr<PreviewWork> work;
    std::vector<ui::Texture> stale;  ///< textures of a window this one replaced, freed when it is drawn
};

/// The preview's size: 640 wide and the frame shape's height, even and at least 2.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> preview_size(std::string_view frame);

/// Opens the window (`slot`, where the editor keeps it while open) on the project's cover, or on a new one at the
/// playhead; replaces an open window.
void open_cover(const Session& session, std::optional<CoverWin>& slot);
/// Writes `cover` into the project (none removes it) as a change outside the undo history, named "Cover" or
/// "Cover removed" in the next version, saved a second from now.
void save_cover(Session& session, const std::optional<kavro_core::cover::Cover>& cover);

/// Draws the window open in `slot` over `screen` and takes its input; Save and Remove write, Cancel, a click beside
/// the card and Escape close it without writing.
void window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session,
            std::optional<CoverWin>& slot);
/// Asks for the own picture when the window in `slot` wants one and imports it into the project.
void serve_pick(const Services& host, Session& session, std::optional<CoverWin>& slot);

}  // namespace kavro_editor::editor::cover
