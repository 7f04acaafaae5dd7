#include "kavro_editor/editor/transition_sides.h"

#include <optional>
#include <string>
#include <utility>

#include "kavro_core/media_views.h"
#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor {

namespace preview = transitions::preview;

preview::Sides preview_sides(EditorState& state, std::size_t cut) {
    const auto& items = state.doc.project.items;
    const auto side = [&](std::size_t i) -> std::optional<preview::Side> {
        if (i >= items.size() || !items[i].visual) return std::nullopt;
        const auto source = kavro_core::media_views::thumbnail_of(*items[i].visual);
        if (!source) return std::nullopt;
        auto pixels = state.media.thumb_pixels(*source);
        if (!pixels || pixels->width == 0 || pixels->height == 0) return std::nullopt;
        return preview::Side{std::string(*source), std::move(pixels)};
    };
    return {cut == 0 ? std::nullopt : side(cut - 1), side(cut)};
}

}  // namespace kavro_editor::editor
