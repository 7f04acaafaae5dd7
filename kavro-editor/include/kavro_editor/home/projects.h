#pragma once
// The project section of the home page: header row with count, shape filter, sort and view switch; the projects
// as a grid of cover cards or as a list with tick boxes and a selection bar; renaming in place; cover pictures.

#include <array>
#include <string_view>

#include "kavro_editor/home/view.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::home::projects {

/// Draws the section from (x, y) with `width`; returns the y of its bottom.
float section(app::PageServices& app, const ui::Ui& ui, float x, float y, float width);
/// The grid body from the top of the project area; returns the y of its bottom.
float grid(app::PageServices& app, const ui::Ui& ui, const std::vector<view::HomeProject>& shown, float x, float top,
           float width);
/// The list body from the top of the project area; returns the y of its bottom.
float list(app::PageServices& app, const ui::Ui& ui, const std::vector<view::HomeProject>& shown, float x, float top,
           float width);
/// The in-place name editor for the project being renamed; nothing for other projects.
void rename_field(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect, std::string_view id, float size);
/// A tick box centred on (cx, cy); true when clicked in this frame.
bool tick(const ui::Ui& ui, bool night, bool ticked, bool mixed, std::string_view label, float cx, float cy);
/// A project's cover picture: the large form of the cards or the small thumbnail of the list rows.
void cover(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect, const view::HomeProject& project,
           float radius, bool small);

/// Grid geometry for a section width: the number of columns and the card width.
struct GridShape {
    int columns = 1;
    float card_width = 0;
};
[[nodiscard]] GridShape grid_shape(float width);
/// The height of the grid body for `count` cards in `columns`.
[[nodiscard]] float grid_height(std::size_t count, int columns);

/// The seven list columns (left, width) for a section at x with width W.
struct Column {
    float left = 0;
    float width = 0;
};
[[nodiscard]] std::array<Column, 7> list_columns(float x, float width);

/// The framed picture of a large cover: the frame for a shape of ratio `a` (width / height) in a W × H cover.
[[nodiscard]] std::pair<float, float> framed_size(float a, float W, float H);

/// The background of a selected list row: the surface mixed with the accent at 12 %.
[[nodiscard]] ui::Color selected_row(bool night);

}  // namespace kavro_editor::home::projects
