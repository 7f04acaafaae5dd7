// Fonts kept with a project: the user's own fonts that its titles use are copied into the project folder
// ("media/fonts/") and listed under the project's "fonts" on every save, so that the project draws the same where
// the user's font store lacks them; opening such a project adds the kept faces to the text world.
#pragma once

#include "kavro_text/live.h"

#include <kavro_core/json.h>
#include <kavro_core/lists.h>
#include <kavro_core/overlays.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kavro_text::fonts::kept {

/// Families kept at most, and faces per family.
inline constexpr std::size_t MOST_FAMILIES = 50;
inline constexpr std::size_t MOST_FACES = 24;

/// The font families the titles use, in layer order: each title's font, then its spans' fonts; each family once
/// (ASCII case ignored, the first spelling kept).
[[nodiscard]] std::vector<std::string> used_families(
    const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers);

/// The new "fonts" list: for each used family its faces in the user's font store (`store`, as `list_own_fonts`
/// gives it), else its entry of the `previous` list (a font that left the store stays while a title uses it); fonts
/// that are not the user's own are never listed.
[[nodiscard]] boost::json::array project_fonts_for(const std::vector<std::string>& families,
                                                   const std::vector<boost::json::object>& store,
                                                   const boost::json::array& previous);

/// Brings the project's "fonts" (in `project_keys`, the document's kept keys) and the font files in `project` up to
/// date with the titles of `layers`, the user's fonts in `own_folder`. Copies missing files; failures are left for
/// the next change. True when the list changed.
bool sync(const std::filesystem::path& project, const std::filesystem::path& own_folder,
          const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers, kavro_core::json::Kept& project_keys);

/// The world with the faces of a project's "fonts" list added (families it has already are left alone); `world`
/// itself when nothing was added.
[[nodiscard]] std::shared_ptr<const live::TextWorld> with_project_fonts(std::shared_ptr<const live::TextWorld> world,
                                                                        const std::filesystem::path& project,
                                                                        const boost::json::value& fonts);

}  // namespace kavro_text::fonts::kept
