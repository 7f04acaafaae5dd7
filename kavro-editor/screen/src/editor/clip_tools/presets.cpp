// "Save preset" of the timeline's menus: a clip's look kept for reuse, outside the undo history.
#include <fmt/format.h>

#include <variant>

#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/tab.h"

namespace kavro_editor::editor::clip_tools {

bool save_preset_of(const Parts& parts, const details::Target& item) {
    auto look = clip_windows::preset_look(parts.session, item);
    if (!look) return false;
    if (auto* adjust = std::get_if<clip_windows::AdjustLook>(&*look)) {
        parts.session.say(fmt::format("Saved {}", colour::save_look_preset(parts.looks, "", adjust->adjust)));
        return true;
    }
    // A title's style: its typography without the size, its look and its bubble. A recipe without typography is
    // no usable style, and nothing is kept.
    const auto& recipe = std::get<clip_windows::TextLook>(*look).recipe;
    const auto saved = text::save_preset(parts.text_ui, "", recipe, ++parts.text_ui.preset_count);
    if (!saved) return false;
    parts.session.say(fmt::format(fmt::runtime(text::SAVED_STYLE), saved->name));
    return true;
}

}  // namespace kavro_editor::editor::clip_tools
