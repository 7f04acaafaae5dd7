#pragma once
// The assistant edition's chat home: the sidebar of projects and chats, the open chat's thread (the owner's
// messages, the replies as they stream, each reply's tool cards and its "Undo this reply"), the composer that sends
// a message with its model pill, and the model menu over them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/live.h"
#include "kavro_editor/chat/video_run.h"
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
    /// The chat whose thread is shown; none shows a fresh chat.
    std::optional<std::string> open;
    std::string composer;
    agent_run::Provider provider = agent_run::Provider::ClaudeCli;
    std::size_t model = 0;  ///< the chosen row of the provider's model rows
    // The model menu.
    bool menu_open = false;
    std::size_t menu_tab = 0;
    std::optional<ui::Rect> menu_anchor;
    // The sidebar.
    std::string search;
    std::vector<std::string> expanded;  ///< projects shown open, in the order opened
    live::Data data;
    live::Live live;
    bool started = false;
    bool refresh = false;  ///< the next frame reads the lists again
    /// The script-to-video run of the chat, and the choices shown on the open question card.
    video_run::VideoRun video;
    std::array<std::size_t, 6> picks{0, 0, 0, 0, 0, 1};
};

/// The chat agent's view of the application.
[[nodiscard]] std::unique_ptr<agent_chat::ChatHost> host_of(app::KavroApp& app, ChatUi& state,
                                                            kavro_os::window::Context* ctx);

/// One frame's work of the chat video run: the owner's answers and presses, then the run's progress.
void video_tick(app::KavroApp& app, ChatUi& state, kavro_os::window::Context& ctx);

/// What the shell calls on quit: stops the running turn, if any, waiting at most the given time.
[[nodiscard]] std::unique_ptr<services::Working> quit_stopper(ChatUi& state);

/// Brings the lists, the limits and the open chat up to date for this frame.
void update(app::KavroApp& app, ChatUi& state, kavro_os::window::Context& ctx);

/// A fresh chat: nothing open, the composer emptied and the model menu closed.
void new_chat(ChatUi& state);

/// Draws the chat home page over `rect`: the sidebar at its left, the thread and composer beside it, the model
/// menu over them.
void page(app::KavroApp& app, ChatUi& state, const ui::Ui& ui, const ui::Rect& rect, kavro_os::window::Context& ctx);

/// Draws the open chat's thread and the composer over `rect` and handles its clicks.
void chat_home(app::KavroApp& app, ChatUi& state, const ui::Ui& ui, const ui::Rect& rect,
               kavro_os::window::Context& ctx);

/// Reads the steps of a scripted reply: [{"text": …}, {"tool": name, "args": {…}}, {"end": …}]; none when the
/// text is not such a list.
[[nodiscard]] std::optional<std::vector<agent_chat::Step>> parse_script(std::string_view text);

/// `parse_script` of a file of at most 1 MiB.
[[nodiscard]] std::optional<std::vector<agent_chat::Step>> read_script(const std::filesystem::path& path);

}  // namespace kavro_editor::chat::screens
