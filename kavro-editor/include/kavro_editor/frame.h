#pragma once
// The rail and the top bar around every page outside the editor.

#include <cstdint>
#include <optional>
#include <string>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::frame {

/// The left rail: page buttons, the Trash button and the storage meter.
void rail(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);
/// The top bar: mark, title, search field, and the account, settings, guide and night buttons. It moves the window.
void top_bar(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);

/// Width of the search field for a bar of `bar_width` points.
[[nodiscard]] float search_width(float bar_width);
/// Width of the storage meter's bar out of 56 points: the share of the room the projects could have (their own
/// bytes and the disk's free bytes) that they take, at least 2 %; full when there is no room at all.
[[nodiscard]] float meter_width(std::uint64_t projects, std::uint64_t free);
/// What the storage meter says, for reading aloud: "Projects 198 MB · 23.4 GB free on this disk".
[[nodiscard]] std::string meter_words(std::uint64_t projects, std::uint64_t free);

}  // namespace kavro_editor::frame
