/*
 * Finds the thumbnails of the clips either side of a cut, for the transition previews; a side left
 * empty is drawn as a lettered card.
 */
#include "kavro_editor/editor/transition_sides.h"

#include <optional>
#include <string>
#include <utility>

#include "kavro_core/media_views.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/session.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor {

namespace preview = transitions::preview;

preview::Sides preview_sides(const Session& session, EditorMedia& media, std::size_t cut) {
    const auto& items = session.doc.project.items;
    const auto side = [&](std::size_t i) -> std::optional<preview::Side> {
        if (i >= items.size() || !items[i].shot().visual) return std::nullopt;
        const auto source = kavro_core::media_views::thumbnail_of(*items[i].shot().visual);
        if (!source) return std::nullopt;
        auto pixels = media.thumb_pixels(*source);
        // Pixels that are absent or have no area count as no side at all.
        if (!pixels || pixels->width == 0 || pixels->height == 0) return std::nullopt;
        return preview::Side{std::string(*source), std::move(pixels)};
    };
    // Cut 2 takes items 1 and 2. Cut 0 has nothing before it, and subtracting 1 would wrap the
    // unsigned index.
    return {cut == 0 ? std::nullopt : side(cut - 1), side(cut)};
}

}  // namespace kavro_editor::editor
