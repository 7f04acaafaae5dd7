#include "kavro_editor/editor/keys.h"

#include <array>
#include <utility>

namespace kavro_editor::editor::keys {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> BINDINGS = {{
    {"Mod+KeyZ", "undo"},
    {"Mod+Shift+KeyZ", "redo"},
    {"Mod+KeyB", "split"},
    {"Mod+Shift+KeyB", "splitAll"},
    {"KeyA", "selectTool"},
    {"KeyB", "bladeTool"},
}};

}  // namespace

std::optional<std::string_view> action_for(std::string_view combo) {
    for (const auto& [keys, action] : BINDINGS) {
        if (keys == combo) {
            return action;
        }
    }
    return std::nullopt;
}

void run(EditorState& state, std::string_view action) {
    if (action == "undo") {
        (void)state.undo();
    } else if (action == "redo") {
        (void)state.redo();
    } else if (action == "split") {
        state.split_at_playhead();
    } else if (action == "splitAll") {
        state.split_all();
    } else if (action == "selectTool") {
        state.editing.tool = edit::Tool::Select;
    } else if (action == "bladeTool") {
        state.editing.tool = edit::Tool::Blade;
    }
}

void handle(EditorState& state, std::span<const std::string> pressed) {
    for (const std::string& combo : pressed) {
        if (const auto action = action_for(combo)) {
            run(state, *action);
        }
    }
}

}  // namespace kavro_editor::editor::keys
