#pragma once
// The brand kit card: the user's brand colours and brand files, kept in the presets folder for every project. It
// floats over the pages outside the editor while open; colours are added by their hex text and files from the
// media picker, and either can be removed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/brand_kit.h"
#include "kavro_editor/brand_ui.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::brand_card {

/// The kind a picked file is kept as, by its extension: pictures, videos and sounds; none for anything else.
[[nodiscard]] std::optional<kavro_core::brand_kit::BrandKind> kind_for(const std::filesystem::path& file);

/// Adds files to the kit (any thread): each is read (at most the largest brand file) and kept as its kind. The
/// sentence to show: how many were added, or why the first refused file was not.
[[nodiscard]] std::string add_files(const kavro_core::brand_kit::BrandKit& kit,
                                    const std::vector<std::filesystem::path>& files);

/// Draws the card over `rect` while `app.brand_ui()` is set and carries out what was clicked.
void card(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);

}  // namespace kavro_editor::brand_card
