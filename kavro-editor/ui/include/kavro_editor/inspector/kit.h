#pragma once
// The inspector's widget kit: the colours its widgets are painted in and the per-id animations they keep in the
// GUI toolkit's temporary memory. Widgets of the kit hold no document state: each is given its value every frame
// and returns a change; the only memory they keep is animation state under their ids.

#include <cstdint>

#include "kavro_editor/ui.h"

namespace kavro_editor::inspector {

/// The colours of the inspector's widgets for the light or night look; the editor builds them from its tokens.
struct Colours {
    ui::Color ink;           ///< titles, values, knobs of plain tracks
    ui::Color muted;         ///< labels, units, unpicked tabs
    ui::Color ink_soft;      ///< switch labels, arrow icons
    ui::Color ink_mid;       ///< unpicked pills
    ui::Color field;         ///< value boxes
    ui::Color track;         ///< slider tracks
    ui::Color raised;        ///< tab highlight, switch track when off, arrow buttons
    ui::Color raised_hover;  ///< hovered arrow buttons
    ui::Color strip;         ///< the tab strip
    ui::Color line;          ///< separators and outlines
    ui::Color accent;        ///< switch track when on, picked pill outline, keyed diamonds
    ui::Color accent_text;   ///< text of the picked tab or pill
    ui::Color accent_wash;   ///< picked pill fill
    ui::Color disabled;      ///< controls that do not react
    ui::Color card_fill;     ///< inspector cards
    ui::Color card_border;   ///< the 1 pt edge of inspector cards
    bool night = true;

    bool operator==(const Colours&) const = default;
};

/// The truth value `on` eased over `seconds` under `id` (linearly, 0 and 1 at rest); the first frame of an id
/// starts at rest. Asks for another frame while it moves.
[[nodiscard]] float animate_bool(const ui::Ui& ui, std::uint32_t id, bool on, float seconds);
/// A value moving linearly towards `target` over `seconds` under `id`; with `seconds` 0, or on the first frame of
/// the id, it jumps there. Asks for another frame while it moves.
[[nodiscard]] float animate_value(const ui::Ui& ui, std::uint32_t id, float target, float seconds);

/// A diamond centred at (cx, cy) with its corners `r` away: filled, or outlined `stroke` points wide.
void diamond(const ui::Ui& ui, float cx, float cy, float r, ui::Color colour, bool filled, float stroke);

/// The id of a kit widget: the enclosing area's id combined with the widget's prefix and its label or key.
[[nodiscard]] inline std::uint32_t widget_id(const ui::Ui& ui, std::string_view prefix, std::string_view key) {
    return ui.id_of(prefix, key);
}

}  // namespace kavro_editor::inspector
