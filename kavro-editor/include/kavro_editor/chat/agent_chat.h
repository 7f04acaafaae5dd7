#pragma once
// The assistant's chat agent on the UI thread: sending a message, the per-frame turn pump, the
// undo of one reply, scripted turns and the application world the chat tools edit through.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_ai/changes.h"
#include "kavro_ai/turn.h"
#include "kavro_core/chats.h"
#include "kavro_core/json.h"
#include "kavro_editor/chat/agent_run.h"
#include "kavro_editor/chat/agent_tools.h"
#include "kavro_editor/chat/chat_writes.h"
#include "kavro_editor/chat/error.h"
#include "kavro_editor/chat/live.h"

namespace kavro_editor::editor {
class SessionCore;
namespace edit {
class ProjectStore;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::chat::agent_chat {

namespace fs = std::filesystem;
using agent_run::Provider;
using agent_run::Turn;
using agent_run::TurnEnd;

/// The current time as "2025-03-04T05:06:07.089Z".
[[nodiscard]] std::string now_iso();

/// A chat's title from its first message: the first line with text, trimmed, at most 60 characters; "New chat".
[[nodiscard]] std::string chat_title(std::string_view message);

/// A new turn id in the layout of a version-4 UUID.
[[nodiscard]] std::string new_turn_id();

/// One step of a scripted turn.
struct Step {
    struct Text {
        std::string text;
    };
    struct Tool {
        std::string name;
        kavro_core::json::Value args;
    };
    struct End {
        TurnEnd end;
    };
    std::variant<Text, Tool, End> what;
};

/// A turn that plays `steps` instead of asking a provider; its tool calls go through a real bridge.
[[nodiscard]] Turn scripted_turn(std::vector<Step> steps);

/// The one running turn.
struct Working {
    Turn handle;
    std::string chat;
    kavro_ai::turn::TurnCtx context;
    std::size_t agent_index = 0;
    std::size_t edits = 0;
    std::optional<std::string_view> stop_reason;
    /// The reply's text before this turn's note, while the note is the last thing in it (no reply text yet).
    std::optional<std::string> before_note;
    /// Why providers other than the chosen one answer, in order ("Claude isn't set up").
    std::vector<std::string> why;
    /// Text arrived: a later note no longer replaces the one before it.
    bool replied = false;
    /// The first attempt already came with a note: the chosen AI could not answer.
    bool first_noted = false;
    std::size_t attempts = 0;
};

/// What the ChatGPT limits reader found: the limits (none when they could not be read), and whether the CLI says
/// the owner is signed in.
struct LimitsRead {
    std::optional<kavro_ai::codex::ChatgptLimits> limits;
    bool signed_in = false;
};

/// The command-line AIs this computer has ready to answer (found, signed in, new enough), as a turn finds them.
struct SetUp {
    bool claude = false;
    bool codex = false;
    bool operator==(const SetUp&) const = default;
};

/// Changes of the held chat not yet handed over to be written: the chat, and when the first and the last came.
struct Unsaved {
    std::string chat;
    std::chrono::steady_clock::time_point first;
    std::chrono::steady_clock::time_point last;
};
/// A reply's changes are handed over to be written once they pause this long, and at the latest this long after
/// the first of them; a turn's end at once.
inline constexpr std::chrono::milliseconds SAVE_PAUSE{250};
inline constexpr std::chrono::milliseconds SAVE_WITHIN{1000};

/// The chat agent's state, held by the chat screens.
struct AgentChat {
    std::optional<Working> working;
    std::optional<Unsaved> unsaved;
    /// The answers of the writes handed to jobs, taken by `tick`.
    std::shared_ptr<WriteAnswers> written = std::make_shared<WriteAnswers>();
    std::optional<std::vector<Step>> script;
    /// The chat-tools socket, started by the first turn that asks a provider and kept for the later ones; stopped,
    /// its socket file removed, when the agent goes.
    tools_socket::OwnedServer tools;
    kavro_ai::changes::TurnChanges changes;
    std::vector<kavro_ai::turn::Pending> pending;
    std::optional<std::string> export_after;
    /// The owner's limits as last reported by the readers or a turn.
    std::optional<kavro_ai::codex::ChatgptLimits> chatgpt_limits;
    std::optional<kavro_ai::claude::ClaudeLimits> claude_limits;
    /// The Claude CLI's own models; empty until read (the composer then offers its built-in rows).
    std::vector<kavro_ai::claude::ModelEntry> models;
    /// The command-line AIs found ready, as last read; none until the first reading is in.
    std::optional<SetUp> set_up;
    bool limits_started = false;
    bool models_started = false;
    bool set_up_started = false;
    std::shared_ptr<kavro_core::work::Channel<SetUp>> set_up_reader;
    std::shared_ptr<kavro_core::work::Channel<LimitsRead>> limits_reader;
    std::shared_ptr<kavro_core::work::Channel<std::optional<std::vector<kavro_ai::claude::ModelEntry>>>> models_reader;
    /// The result of the running "Continue here" copy: nothing, or the sentence of its failure. At most one.
    std::shared_ptr<kavro_core::work::Channel<tl::expected<void, ChatError>>> copy_reader;
};

/// The local wall-clock time of an instant (seconds since 1970, UTC) as "%H:%M"; empty outside the calendar.
[[nodiscard]] std::string clock_at(double seconds);
/// The ChatGPT limit rows: "5 hours" and "Week", each with its share used and when it resets; none without windows.
[[nodiscard]] std::vector<live::Limit> chatgpt_lines(const kavro_ai::codex::ChatgptLimits& limits);
/// The one Claude limit row.
[[nodiscard]] live::Limit claude_line(const kavro_ai::claude::ClaudeLimits& limits);
/// The ChatGPT row shown when the limits could not be read although the CLI says the owner is signed in.
inline constexpr std::string_view LIMITS_NOT_READ = "Not read \u2014 sign in to ChatGPT again (codex login)";
/// The same when nobody is signed in to ChatGPT here (perhaps never was): there is nothing to do "again".
inline constexpr std::string_view LIMITS_NOT_SIGNED_IN = "Not read \u2014 sign in to ChatGPT (codex login)";

/// What the limits step writes: the two limit lists and the composer's choice.
struct LimitsView {
    std::vector<live::Limit>* chatgpt;
    std::vector<live::Limit>* claude;
    Provider* provider;
    std::size_t* model;
    bool has_chats = false;  ///< the lists have a place to read chats from
};
/// How the readers run: `start` runs a body on a worker (empty: the readers are not started).
struct Readers {
    std::function<void(std::function<void()>)> start;
    std::function<LimitsRead()> read_limits;
    std::function<std::optional<std::vector<kavro_ai::claude::ModelEntry>>()> read_models;
    std::function<SetUp()> read_set_up;
};
/// One frame's work on the limits, models and ready AIs: starts each reader once, takes their answers, and rebuilds
/// the limit lists from the last limits known.
void limits_step(AgentChat& agent, LimitsView view, const Readers& readers);
/// Has the limits read again at the next step; false while a read still runs (its answer is the fresh one).
bool refresh_limits(AgentChat& agent);
/// Has the command-line AIs looked for again at the next step (a login checked, a program installed); false while
/// a reading still runs.
bool refresh_set_up(AgentChat& agent);
/// Which command-line AIs are ready, as a turn's own test finds them (a worker's body: it runs their programs).
[[nodiscard]] SetUp read_set_up_once();
/// The Codex CLI's limits, when it is installed and answers, and its sign-in state (a worker's body).
[[nodiscard]] LimitsRead read_limits_once();

using Marks = std::vector<std::pair<std::size_t, bool>>;

/// Where a chat that a message begins goes: the project it belongs to and that project's chats folder.
struct NewChatPlace {
    std::string project;
    fs::path folder;
};

/// What the chat agent needs of the application.
class ChatHost {
  public:
    virtual ~ChatHost() = default;
    virtual AgentChat& agent() = 0;
    virtual void toast(std::string_view text) = 0;
    virtual void log(std::string_view text) = 0;
    [[nodiscard]] virtual fs::path data_dir() = 0;
    /// The chat file on screen.
    virtual std::optional<ChatFile>& held() = 0;
    /// The id of the chat open on screen.
    virtual std::optional<std::string>& open_chat() = 0;
    /// The project a chat begun now goes into; none (the default): a chat of no project, in the data folder.
    [[nodiscard]] virtual std::optional<NewChatPlace> new_chat_place() { return std::nullopt; }
    /// The composer's provider and model.
    [[nodiscard]] virtual std::pair<Provider, std::string> choice() = 0;
    /// Who a message sent now goes to: the AI the composer's pill names (`composer::answering`), standing in for
    /// the pick when that isn't set up; none when no AI is set up.
    [[nodiscard]] virtual std::optional<agent_run::Answerer> answering() = 0;
    /// The owner's AI keys, none blank; and every service key text, for redaction.
    [[nodiscard]] virtual std::vector<std::pair<Provider, std::string>> ai_keys() = 0;
    [[nodiscard]] virtual std::vector<std::string> service_secrets() = 0;
    /// How providers are reached, with the chat-tools socket for a command-line agent.
    [[nodiscard]] virtual agent_run::Providers providers(std::shared_ptr<tools_socket::ToolsServer> server) = 0;
    /// The world of a chat's tools over the application; marks collect in `marks`.
    [[nodiscard]] virtual std::unique_ptr<agent_tools::ChatWorld> world(kavro_core::chats::ChatRecord record,
                                                                        Marks& marks) = 0;
    /// Runs a write of a chat off the UI thread, on a job; the default runs it at once.
    virtual void start_write(std::function<void()> body) { body(); }
    /// The monotonic clock of the pauses before a write; tests replace it.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    virtual void clear_composer() = 0;
    virtual void invalidate_thread() = 0;
    virtual void reread_chats() = 0;
    virtual void redraw_within(std::chrono::milliseconds ms) = 0;
    /// Hands a script to the script-to-video run; false when it refuses.
    virtual bool send_script(std::string_view script, std::optional<std::size_t> message) = 0;
    /// Opens a project in the editor.
    virtual void open_project(std::string_view id) = 0;
    /// Whether the editor shows project `id`; opens its export window when asked.
    [[nodiscard]] virtual bool editor_shows(std::string_view id) = 0;
    virtual void open_export_window() = 0;
};

/// Sends the owner's message; true when it was taken. Every refusal is one toast.
bool send(ChatHost& host, std::string_view message);
/// One frame's work of the running turn and of the last one's after-reply actions.
void tick(ChatHost& host);
/// Takes back the edits of the reply at `event`; the sentence to show when it cannot.
tl::expected<void, ChatError> undo_reply(ChatHost& host, std::size_t event);
/// Raises the turn's stop flag and waits at most `limit` for its end; true when it ended in time.
bool stop_and_wait(Working& working, std::chrono::milliseconds limit);
/// At quit: hands over what the held chat has not had written yet and writes every chat still waiting. Blocks.
void write_before_quit(AgentChat& agent, const std::optional<ChatFile>& held);

/// The folders a "Continue here" copy reads (the earlier edition's) and writes (this edition's); each may be
/// unknown.
struct CopyFolders {
    std::optional<fs::path> earlier_projects;
    std::optional<fs::path> earlier_data;
    std::optional<fs::path> projects;
    std::optional<fs::path> data;
};
/// Runs a body on a worker thread (or at once in tests).
using StartJob = std::function<void(std::function<void()> body)>;

/// Starts copying the chat open on screen out of the earlier edition's storage into this edition's: its project
/// folder (the chat lies in its "chats") or, for a chat of no project, the chat file alone. `copy_done` takes the
/// result; an earlier copy's result is no longer shown.
void continue_here(ChatHost& host, const live::Live& lists, const CopyFolders& folders, const StartJob& start);
/// The copy's body: what lies in this edition's folders already counts as copied.
[[nodiscard]] tl::expected<void, ChatError> copy_chat(const CopyFolders& folders, std::string_view chat_id,
                                                      const std::optional<std::string>& project);
/// Copies a folder tree: files with their contents and permissions, folders in turn; links, sockets and devices
/// are skipped. What was copied before a failure stays.
[[nodiscard]] tl::expected<void, std::error_code> copy_tree(const fs::path& from, const fs::path& to);
/// Takes the copy's result once it has arrived: the copied chat can then be chosen from the reloaded lists.
void copy_done(ChatHost& host);
/// The sentence of a failed file operation: the system's description and its error number.
[[nodiscard]] std::string io_text(const std::error_code& ec);

}  // namespace kavro_editor::chat::agent_chat
