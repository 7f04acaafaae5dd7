#pragma once
// What the home's projects section (projects.cpp), its grid (project_grid.cpp) and its list (project_list.cpp)
// share: the names they draw with, whether a project's name is being edited, and opening a project's menu.

#include <string_view>

#include "kavro_editor/app/home_state.h"
#include "kavro_editor/home/view.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::home::projects {

using ui::Color;
using ui::Rect;
using view::HomeProject;
using widgets::CENTER;
using widgets::LEFT_CENTER;
using widgets::LEFT_TOP;
using widgets::RIGHT_CENTER;

}  // namespace kavro_editor::home::projects

namespace kavro_editor::home::projects::detail {

/// Whether project `id`'s name is being edited in place.
[[nodiscard]] bool renaming(const app::HomeUi& home, std::string_view id);

/// Opens the card menu at the pointer, or at `fallback` when the pointer is not known.
void open_card_menu(app::HomeUi& home, std::string_view id, float fx, float fy);

}  // namespace kavro_editor::home::projects::detail
