#pragma once
// What the clip look tools (mcp_look_tools.cpp) and the caption look tools (mcp_caption_look_tools.cpp) share:
// running a row of the editor's command table, and the caption tools for the one table of look tools.

#include <optional>
#include <string_view>

#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::app::mcp_tools::kit::clip_looks {

/// Runs row `id` of the open editor's command table with `tail` as its argument.
editor::commands::Result run_row(editor::EditorState& ed, std::string_view id, std::string_view tail);

/// set_captions: the shown caption track's style, place, size and colours, as one undo step.
std::optional<Wait> set_captions(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call);
/// auto_captions: hears the speech and waits until its captions are on (or the listening fails).
std::optional<Wait> auto_captions(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call);

}  // namespace kavro_editor::app::mcp_tools::kit::clip_looks
