#include "kavro_editor/editor/timelines.h"

#include "kavro_core/timelines.h"

namespace kavro_editor::editor::timelines {

std::optional<std::string> open_name(const EditorState& state) {
    const auto tabs = kavro_core::timelines::tabs(state.doc.project.extra);
    if (tabs.size() < 2) {
        return std::nullopt;
    }
    for (const auto& tab : tabs) {
        if (tab.is_open) {
            return tab.meta.name;
        }
    }
    return std::nullopt;
}

}  // namespace kavro_editor::editor::timelines
