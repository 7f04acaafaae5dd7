#pragma once
// The assistant edition's chat home: the sidebar of projects and chats, the open chat's thread (the owner's
// messages, the replies as they stream, each reply's tool cards and its "Undo this reply"), the composer that sends
// a message with its model pill, and the model menu over them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/history.h"
#include "kavro_core/restore_points.h"
#include "kavro_core/work/channel.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/faces.h"
#include "kavro_editor/chat/items.h"
#include "kavro_editor/chat/live.h"
#include "kavro_editor/chat/look_card.h"
#include "kavro_editor/chat/lyric_cards.h"
#include "kavro_editor/chat/rows.h"
#include "kavro_editor/chat/stills.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_editor/chat/voice_picker.h"
#include "kavro_editor/services.h"
#include "kavro_editor/ui.h"
#include "kavro_net/models.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::screens {

/// The dialogs of the chat screens; one is open at a time.
namespace dialog {
struct NewProject {
    bool focused = false;  ///< the name field was given the keyboard as the dialog opened
    bool operator==(const NewProject&) const = default;
};
struct RestorePoints {
    std::optional<std::size_t> open;  ///< the row asking to be restored
    std::string project;
    /// The project's restore points, whoever kept them; none until the job that reads them as the dialog opens
    /// has sent them on `reading`.
    std::optional<kavro_core::restore_points::Points> points;
    std::shared_ptr<kavro_core::work::Channel<kavro_core::restore_points::Points>> reading;
    bool reveal_open = false;  ///< the list still has to move the open row's question into sight
    bool operator==(const RestorePoints&) const = default;
};
struct AccountProjects {
    std::optional<std::size_t> confirm;  ///< the row whose deletion is being confirmed
    bool operator==(const AccountProjects&) const = default;
};
struct VoicePicker {
    bool operator==(const VoicePicker&) const = default;
};
/// A new name for a chat or a project; the name is edited in `dialog_text`.
struct Rename {
    std::string id;
    bool project = false;
    bool focused = false;  ///< the name field was given the keyboard as the dialog opened
    bool operator==(const Rename&) const = default;
};
/// The projects a chat can be moved into.
struct MoveChat {
    std::string id;
    bool operator==(const MoveChat&) const = default;
};
/// Asks before a chat is deleted.
struct DeleteChat {
    std::string id;
    bool operator==(const DeleteChat&) const = default;
};
}  // namespace dialog
using ChatDialog = std::variant<dialog::NewProject, dialog::RestorePoints, dialog::AccountProjects, dialog::VoicePicker,
                                dialog::Rename, dialog::MoveChat, dialog::DeleteChat>;

/// The thread on screen, built once from the chat and kept until the chat changes.
struct ShownThread {
    std::string chat;
    std::shared_ptr<const real_chat::Thread> thread;
    /// The items' heights at `width`, measured when they were last drawn (0: not yet).
    std::vector<float> heights;
    float width = 0;
    /// The pictures the thread names.
    std::shared_ptr<const real_chat::Pics> pics = std::make_shared<const real_chat::Pics>();
};

/// The pill's words while the connection is gone.
inline constexpr std::string_view NO_INTERNET = "No internet";

/// The chat screens' state, held by the application.
struct ChatUi {
    agent_chat::AgentChat agent;
    std::optional<agent_chat::ChatFile> held;
    /// The chat whose thread is shown; none shows a fresh chat.
    std::optional<std::string> open;
    std::string composer;
    agent_run::Provider provider = agent_run::Provider::ClaudeCli;
    std::size_t model = 0;  ///< the chosen row of the provider's model rows
    /// The chat's AI is one the person picked (or the one that answered when nothing was picked, kept as the pick
    /// once the logins and keys were first read); `picked_model` is its row's id, found again when the rows change.
    bool picked = false;
    std::string picked_model;
    bool pick_read = false;  ///< the kept pick was read from the preferences
    /// The AIs set up as last seen, to tell one newly set up: none before the logins and keys were read.
    std::optional<std::vector<agent_run::Provider>> ready_seen;
    // The model menu.
    bool menu_open = false;
    std::size_t menu_tab = 0;
    std::optional<ui::Rect> menu_anchor;
    /// The composer text's length last frame, and when a paste made it jump.
    std::size_t paste_len = 0;
    double paste_at = -1.0e9;
    // The sidebar.
    std::string search;
    std::vector<std::string> expanded;  ///< projects shown open, in the order opened
    live::Data data;
    live::Live live;
    bool started = false;
    bool refresh = false;  ///< the next frame reads the lists again (once the reading under way is in)
    /// The row changes shown before their files have them, in the order asked for.
    std::vector<rows::RowWrite> row_writes;
    /// An earlier-edition chat being read on a worker: its id and where its reading arrives.
    std::optional<std::pair<std::string,
                            std::shared_ptr<kavro_core::work::Channel<std::optional<kavro_core::chats::LoadedChat>>>>>
        opening;
    bool continue_asked = false;  ///< "Continue here" was pressed this frame
    /// The script-to-video run of the chat.
    video_run::VideoRun video;
    /// The model files the run's picture check uses: the build's three; a test hands stand-ins of its own sizes.
    std::vector<kavro_net::models::SpeechModel> picture_model{kavro_net::models::SIGLIP_FILES.begin(),
                                                              kavro_net::models::SIGLIP_FILES.end()};
    /// The look cards' and the lyric cards' picks, by card id.
    std::map<std::string, look_card::LookState, std::less<>> looks;
    lyric_cards::LyricUi lyric;
    /// Sample mode: nothing of the owner's to list yet, so the home page shows the built-in sample projects and
    /// chats; their cards answer nothing and the dialogs only pretend.
    bool sample = false;
    /// In sample mode, the design stills (a folder's ".jpg" files) the sample chats' pictures name.
    std::shared_ptr<const real_chat::Pics> sample_pics;
    /// The look cards' style pictures: "{style id}.jpg" of the folder `KAVRO_DESIGN_STYLES` names, read once.
    stills::Stills style_previews;
    std::shared_ptr<const real_chat::Pics> style_pics;
    /// The mascot faces, one per named spot.
    faces::Faces faces;
    /// The maker's server can't be reached: the content library's service, which keeps a signed-in account's
    /// library from it, found no connection. The page shows the "No internet" pill and the welcome face is dizzy.
    bool offline = false;
    /// The textures of the shown thread's pictures.
    stills::Stills stills;
    /// Outside sample mode, the listed projects' covers, read off the UI thread: the (project id, picture text)
    /// pairs they were made for, and each project's picture among them.
    stills::Stills covers;
    std::vector<std::pair<std::string, std::string>> cover_rows;
    std::map<std::string, std::size_t, std::less<>> cover_at;
    // The thread.
    std::optional<ShownThread> shown;
    std::optional<float> scroll_to;                                 ///< an offset the thread applies once
    std::optional<std::pair<std::string, std::size_t>> last_items;  ///< the chat and item count shown last
    /// The replies whose tool calls are shown, by item key.
    std::vector<std::string> tools_open;
    /// The composer takes the keyboard focus in the next frame it is drawn.
    bool focus_composer = false;
    /// "Video from a script" was chosen: the composer waits for a script, and a text too short for one is refused
    /// with the minimum instead of becoming a chat message. An emptied composer ends the wait.
    bool script_asked = false;
    /// The project a chat begun on the welcome page goes into ("New chat in project"); none: a chat of its own.
    std::optional<std::string> new_in_project;
    /// The id of the project "New project" is making, sent by the store's job once it is made.
    std::shared_ptr<kavro_core::work::Channel<std::string>> made_project;
    /// What a restore done on the store's job has to say beyond the lists it changes (a video restored without a
    /// voiceover), said as it comes.
    std::shared_ptr<kavro_core::work::Channel<std::string>> restore_said =
        std::make_shared<kavro_core::work::Channel<std::string>>();
    /// The cards unfolded (a video's details, a script), by item key.
    std::vector<std::string> unfolded;
    // Dialogs and the row menu.
    std::optional<ChatDialog> dialog;
    std::string dialog_text;
    std::optional<std::string> menu_for;  ///< the row whose menu is open
    ui::Rect menu_at;
    bool menu_project = false;
    /// The voice picker's service, source, search and kept list.
    voice_picker::VoicePick voice_pick;
    /// The voice service of the open chat's project, read once per project: (project id, its "voiceService").
    std::optional<std::pair<std::string, std::optional<std::string>>> project_voice;
    /// The longest the shown chat's thread has been while a run's step card is live: (chat id, length).
    std::optional<std::pair<std::string, float>> held_length;
};

/// The thread of the chat `chat_id`, built from the chat file on screen; none while it is not read yet.
[[nodiscard]] std::shared_ptr<const real_chat::Thread> shown(ChatUi& state, std::string_view chat_id);

/// The chat agent's view of the application.
[[nodiscard]] std::unique_ptr<agent_chat::ChatHost> host_of(AppSide& app, ChatUi& state,
                                                            kavro_os::window::Context* ctx);

/// One frame's work of the chat video run: the owner's answers and presses, then the run's progress.
void video_tick(AppSide& app, ChatUi& state, kavro_os::window::Context& ctx);

/// What the shell calls on quit: stops the running turn, if any, waiting at most the given time.
[[nodiscard]] std::unique_ptr<services::Working> quit_stopper(ChatUi& state);

/// Brings the lists, the limits and the open chat up to date for this frame.
void update(AppSide& app, ChatUi& state, kavro_os::window::Context& ctx);

/// Whether this edition's own storage holds anything: a chat in the data folder's "chats" or anything in the
/// projects root.
[[nodiscard]] bool has_own_content(const std::filesystem::path& data_dir, const std::filesystem::path& projects);

/// The cover of `project`, the `index`th listed project: a design still in sample mode, else the picture its
/// summary names (a data address, or the copy the project keeps of a web picture); none while it is read, and
/// for a project without one (the pages draw a letter box instead).
[[nodiscard]] std::optional<ui::Texture> picture(AppSide& app, ChatUi& state, ui::Gui& gui, std::size_t index,
                                                 const live::demo::Project& project);

/// A fresh chat: nothing open, the composer emptied and the model menu closed.
void new_chat(ChatUi& state);

/// Draws the chat home page over `rect`: the sidebar at its left, the thread and composer beside it, the model
/// menu over them.
void page(AppSide& app, ChatUi& state, const ui::Ui& ui, const ui::Rect& rect, kavro_os::window::Context& ctx);

}  // namespace kavro_editor::chat::screens
