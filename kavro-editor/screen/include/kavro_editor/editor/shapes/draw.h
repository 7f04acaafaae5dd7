#pragma once
// The pen tool: corner points clicked on the player's picture, made into a new shape layer when the path is
// closed (a click on its first point) or finished (Enter, a double click or Done). Escape or play stops it.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::stickers {
struct DrawShape;
}

namespace kavro_editor::editor::shapes::draw {

/// Most points of one path.
inline constexpr std::size_t MAX_POINTS = 200;
/// The hint shown over the picture while drawing.
inline constexpr std::string_view HINT =
    "Click to put points \u00b7 double-click or Enter to finish \u00b7 click the first point to close it \u00b7 Esc "
    "stops";

/// What a click does: closes the path, is ignored (on the last point), adds a point, or is ignored (full).
enum class Step : std::uint8_t { Close, Skip, Add, Full };

/// Classifies a click at (x, y) (fractions of a `width` × `height` picture) after `points`.
[[nodiscard]] Step step(const std::vector<std::pair<double, double>>& points, double x, double y, double width,
                        double height);

/// The keys of this frame the tool listens to.
struct Keys {
    bool escape = false;
    bool enter = false;
};

/// One frame of the tool `slot` (none: off) over the picture rectangle `picture`, adding its shape to the project of
/// `state`; true when it owns the picture this frame. Play (`playing`) stops it like Escape.
bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, Session& state,
           std::optional<stickers::DrawShape>& slot, bool playing, Keys keys);

}  // namespace kavro_editor::editor::shapes::draw
