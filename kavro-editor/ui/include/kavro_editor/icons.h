#pragma once
// Every pictogram of the interface: named stroke drawings painted tinted into a square, the marks of outside
// services and the edition's logo.

#include <optional>
#include <string_view>

#include "kavro_editor/ui.h"

namespace kavro_editor::icons {

namespace list {
/// The SVG text of the named icon; an unknown name yields the drawing of "plus".
[[nodiscard]] std::string_view icon_bytes(std::string_view name);
/// Whether the name is one of the icon set's names.
[[nodiscard]] bool known(std::string_view name);
}  // namespace list

/// Paints icon `name` into the `size` × `size` square centred in `rect`, multiplied by `tint`. Addressed as
/// "bytes://icon/{name}.svg", rasterised once per name and pixel size.
void paint(const ui::Ui& ui, const ui::Rect& rect, std::string_view name, ui::Color tint, float size);
/// Has the GUI's worker rasterise, at the window's pixel density, the icons an editor paints when it opens, so the
/// frame that opens the first editor only uploads ready pixels. Called while the home page shows.
void prepare_editor(ui::Gui& gui);
/// Paints the mark of an outside service (its own colours for "claude", "gemini", "pexels"; tinted otherwise;
/// the "layers" icon for names without a mark).
void brand(const ui::Ui& ui, const ui::Rect& rect, std::string_view name, ui::Color tint, float size);
/// Paints the edition's logo, untinted.
void logo(const ui::Ui& ui, const ui::Rect& rect, float size);

/// The two bars of the plus sign of an add badge `rect`: arms across half of its shorter side and 2 points thick,
/// on whole points so that they stay sharp. A badge of 20 points is too small for the stroked "plus" drawing,
/// whose lines thin to a dot there.
struct PlusBars {
    ui::Rect across;
    ui::Rect down;
    bool operator==(const PlusBars&) const = default;
};
[[nodiscard]] PlusBars plus_bars(const ui::Rect& rect);
/// Paints the plus sign of an add badge `rect` in `ink` (the badge itself is the caller's).
void paint_plus_mark(const ui::Ui& ui, const ui::Rect& rect, ui::Color ink);

/// The square an icon of `size` occupies in `rect`.
[[nodiscard]] ui::Rect square(const ui::Rect& rect, float size);

/// The address and SVG text of a brand mark ("bytes://brands/claude.svg"), and whether it is drawn in its own
/// colours; none for names painted as an icon.
struct Mark {
    std::string_view address;
    std::string_view svg;
    bool own_colours = false;
};
[[nodiscard]] std::optional<Mark> mark_of(std::string_view name);
/// The icon a service without a mark of its own is painted with ("nasa" → "rocket", anything else → "layers").
[[nodiscard]] std::string_view icon_for_service(std::string_view name);

namespace intro {
/// The texture of logo face piece `index` (0 "body", 1 "eye", 2 "wink", 3 "smile") at `size` × `size` points, or
/// none when it cannot be made (the caller tries again next frame).
[[nodiscard]] std::optional<ui::Texture> texture(const ui::Ui& ui, std::size_t index, float size);
/// The name of logo face piece `index`.
[[nodiscard]] std::string_view piece_name(std::size_t index);
}  // namespace intro

}  // namespace kavro_editor::icons
