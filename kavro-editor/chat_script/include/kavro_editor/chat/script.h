#pragma once
// A prepared reply (the file KAVRO_AI_SCRIPT names) read into the steps a scripted turn plays. A library of its own
// below the application, so that its fuzz target links this reader and not the editor's screens.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kavro_editor/chat/agent_chat.h"

namespace kavro_editor::chat::script {

/// Reads the steps of a scripted reply: [{"text": …}, {"tool": name, "args": {…}}, {"end": …}]; none when the
/// text is not such a list.
[[nodiscard]] std::optional<std::vector<agent_chat::Step>> parse_script(std::string_view text);

/// `parse_script` of a file of at most 1 MiB.
[[nodiscard]] std::optional<std::vector<agent_chat::Step>> read_script(const std::filesystem::path& path);

}  // namespace kavro_editor::chat::script
