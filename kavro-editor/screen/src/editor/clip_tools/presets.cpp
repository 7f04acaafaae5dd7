// "Save preset" of the timeline's menus: a clip's look kept for reuse, outside the undo history.
#include <fmt/format.h>

#include <variant>

#include "kavro_core/title_recipe.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_text/edits.h"

namespace kavro_editor::editor::clip_tools {

bool save_preset_of(EditorState& state, const details::Target& item) {
    auto look = clip_windows::preset_look(state, item);
    if (!look) return false;
    if (auto* adjust = std::get_if<clip_windows::AdjustLook>(&*look)) {
        state.say(fmt::format("Saved {}", colour::save_look_preset(state.looks, "", adjust->adjust)));
        return true;
    }
    // A title's style: its typography without the size, its look and its bubble. A recipe without typography is
    // no usable style, and nothing is kept.
    const auto& recipe = std::get<clip_windows::TextLook>(*look).recipe;
    if (kavro_core::title_recipe::parts_of(recipe).typography == nullptr) return false;
    auto style = kavro_text::edits::style_of(recipe);
    const std::string name = fmt::format("Text {}", text::saved_styles(state.text_ui).size() + 1);
    text::save_style(state.text_ui, {name, std::move(style)});
    state.say(fmt::format("Saved \u201c{}\u201d in Text \u203a Yours", name));
    return true;
}

}  // namespace kavro_editor::editor::clip_tools
