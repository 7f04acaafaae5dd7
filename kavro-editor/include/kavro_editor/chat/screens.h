#pragma once
// The assistant edition's chat home: the open chat's thread (the owner's messages, the replies as they stream, each
// reply's tool cards and its "Undo this reply"), and the composer that sends a message.

#include <memory>
#include <optional>
#include <string>

#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/services.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class KavroApp;
}

namespace kavro_editor::chat::screens {

/// The chat screens' state, held by the application.
struct ChatUi {
    agent_chat::AgentChat agent;
    std::optional<agent_chat::ChatFile> held;
    std::optional<std::string> open;
    std::string composer;
    agent_run::Provider provider = agent_run::Provider::ClaudeCli;
    std::string model = "sonnet";
};

/// The chat agent's view of the application.
[[nodiscard]] std::unique_ptr<agent_chat::ChatHost> host_of(app::KavroApp& app, ChatUi& state,
                                                            kavro_os::window::Context* ctx);

/// What the shell calls on quit: stops the running turn, if any, waiting at most the given time.
[[nodiscard]] std::unique_ptr<services::Working> quit_stopper(ChatUi& state);

/// Draws the chat home page over `rect` and handles its clicks and the composer.
void chat_home(app::KavroApp& app, ChatUi& state, const ui::Ui& ui, const ui::Rect& rect,
               kavro_os::window::Context& ctx);

/// Reads the steps of a scripted reply from a JSON file: [{"text": …}, {"tool": name, "args": {…}}, {"end": …}].
[[nodiscard]] std::optional<std::vector<agent_chat::Step>> read_script(const std::filesystem::path& path);

}  // namespace kavro_editor::chat::screens
