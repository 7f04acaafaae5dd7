#pragma once
// The Transitions tab of the left panel: the transitions by group or by library chip, a search, and tiles that play
// the transition in the player when clicked (the project unchanged; a second click stops it), apply it at the cut
// point the editor aims at with their "+", or land on a cut point of the timeline when dragged there. The tile of
// the transition at that cut point is marked "In use".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/left_tabs.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/transition_previews.h"
#include "kavro_editor/editor/transition_sides.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

struct LibraryHub;
struct TransitionDrag;
struct TransitionsUi;
namespace media {
class EditorMedia;
}

/// What the tab works with beside the session.
struct TransitionsTabParts {
    TransitionsUi& ui;
    LibraryHub& library;                  ///< the chips shown and the uses recorded
    media::EditorMedia& media;            ///< the pictures on both sides of the cut point, for the tiles
    std::optional<TransitionDrag>& drag;  ///< a tile dragged towards the timeline
    demos::Demos demos;                   ///< the tiles' previews; a tile put in plays around its cut point
};

/// What a transition picture shows and under which keys: transition `id` with its stored settings `params` (none:
/// its defaults) between `sides`, its still under `still`,
/// or, with `playing_s` (seconds since it started), its preview of a transition `length` seconds long played from
/// A to B and back under `owner`'s frame keys.
struct TransitionPicture {
    std::string_view owner;
    std::string still;
    std::string_view id;
    transitions::preview::Sides sides;
    std::optional<double> playing_s;
    double length = 0;
    std::optional<kavro_core::json::Object> params = std::nullopt;
    /// The pictures' size in pixels: the place they are shown at (`preview_pixels`).
    std::uint32_t width = effects::PREVIEW_W;
    std::uint32_t height = effects::PREVIEW_H;
};
/// The pixels `points` points cover on this screen, at least 16.
[[nodiscard]] std::uint32_t preview_pixels(const ui::Ui& ui, float points);
/// Paints a transition picture over `r`; the still stands in while a played picture is drawn, and a still asked
/// for with other sides keeps the one before until it is drawn. False while no picture is drawn yet: the caller
/// paints a placeholder.
bool paint_transition(const ui::Ui& ui, transitions::preview::Previews& previews, const TransitionPicture& what,
                      const ui::Rect& r);

/// Says once, for each library transition whose shader did not compile since the last call, that it shows as a
/// dissolve (UI thread; called every frame).
void say_failed_shaders(Session& session);

/// The tile grid over a width: columns of squares `side` points wide, 8 apart.
struct TileGrid {
    int columns = 2;
    float side = 0;
    bool operator==(const TileGrid&) const = default;
};
/// The grid of a tab `width` points wide: as many columns of at least 76 points as fit within 10-point edges, never
/// fewer than two, sharing the width.
[[nodiscard]] TileGrid tile_grid_of(float width);

/// Draws the tab over `rect` and carries out what it was asked this frame (UI thread).
void transitions_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                     const TransitionsTabParts& parts);

}  // namespace kavro_editor::editor
