#pragma once
// The UI thread's side of the MCP server: once a frame the application syncs the hub with the preferences, serves
// the calls that wait for later frames, and runs the queued outside tool calls. Every tool that changes the project
// runs as a command of the editor's one command table or as one session edit, so each is one undo step, exactly as
// the same command given by key or menu.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/mcp/connect.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_editor/mcp/plugin.h"
#include "kavro_editor/mcp/web_link.h"
#include "kavro_editor/ui.h"
#include "kavro_os/window.h"

namespace kavro_editor::prefs {
struct Prefs;
}

namespace kavro_editor::app {

class KavroApp;

namespace mcp_tools {

/// What an outside call is answered while a system dialog waits for the person.
inline constexpr std::string_view FILE_DIALOG_OPEN =
    "A file dialog is open in Kavro and waits for the person using it to choose or cancel; Kavro answers calls again "
    "once it is closed.";

/// The preferences of AI connections: "mcpOn" (switched off unless set), "mcpWeb" (Claude on the web, off unless
/// set), "mcpAllowed" and "mcpRefused" (the names of applications the person allowed or refused).
struct Settings {
    bool on = false;
    bool web = false;
    std::vector<std::string> allowed;
    std::vector<std::string> refused;
};
[[nodiscard]] Settings settings_of(const prefs::Prefs& prefs);
/// Writes the settings into the preferences' kept keys (the caller saves them).
void put_settings(prefs::Prefs& prefs, const Settings& settings);

/// A call answered in a later frame: `poll` runs once a frame until it gives the reply; after `frames` frames
/// without one, or once it has waited `mcp::TOOL_WAIT_LIMIT`, the call is answered with `late`. Once its caller
/// cancels the call (`mcp::Call::cancelled`), `cancel` (when set) stops the work the call waits for, and the wait
/// ends unanswered.
struct Wait {
    mcp::Call call;
    std::function<std::optional<mcp::Reply>(KavroApp&, kavro_os::window::Context&)> poll;
    int frames = 0;
    std::string late;
    std::function<void(KavroApp&)> cancel{};
    /// Whether what it waits for is a step still to land (a freeze's read, the input tools' steps): until it is
    /// answered, the calls its connection sends after it, and every call from anywhere that acts, wait to run.
    bool holds_later = false;
    /// Whether the calls its own connection sends after it wait until it is answered (a job that lands its step
    /// later: the window and other apps edit meanwhile, and the job finds its clip wherever it is then).
    bool holds_own_later = false;
};

/// The `get_state` report: page, window, settings sheet, and with a project open its id, name, length, playhead,
/// playing, selection and the newest undo and redo labels.
[[nodiscard]] boost::json::object state(const KavroApp& app, kavro_os::window::Context& ctx);
/// The `get_timeline` report of the open project (none without one); `full` keeps every field of every clip.
[[nodiscard]] std::optional<boost::json::object> timeline(const KavroApp& app, bool full);

/// The parts on screen of a frame's accessibility record, in screen order (top to bottom, then left to right):
/// nodes with neither label nor value, or without an area, left out.
[[nodiscard]] std::vector<mcp::UiPart> ui_parts(const ui::a11y::Tree& tree);

/// Runs one call on the UI thread: answers it at once, or hands it back as a `Wait`.
[[nodiscard]] std::optional<Wait> run(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call);

/// The hub and the calls waiting for later frames, owned by the application.
class Server {
  public:
    /// Once a frame: syncs the hub (on, the permission lists, the waker), serves the waiting calls, and runs the
    /// queued ones, every frame: none is held back by an open sheet or box.
    void frame(KavroApp& app, kavro_os::window::Context& ctx);
    [[nodiscard]] mcp::Hub& hub() { return hub_; }
    /// After a frame: records the parts on screen for `get_ui` and clicks by label, once they are wanted.
    void frame_done(const ui::a11y::Tree& tree);
    /// Whether calls wait (the application then asks for quick frames).
    [[nodiscard]] bool busy() const {
        return !waits_.empty() || !held_.empty() || hub_.shared()->queued() > 0 || !plugin_.idle();
    }
    /// The input replay of the input tools and the pointer it moves.
    [[nodiscard]] mcp::plugin::McpPlugin& plugin() { return plugin_; }
    /// While a system dialog is open (`open`), every outside call is answered at once with `FILE_DIALOG_OPEN`, as
    /// the UI thread is the dialog's until the person closes it.
    void system_dialog(bool open);
    /// The application of the latest call ("" before the first).
    [[nodiscard]] const std::string& last_app() const { return last_app_; }

    /// The connection the AI connections page shows before it is made: a command-line agent's addition or the
    /// change to Claude Desktop's settings file.
    std::optional<mcp::connect::Connect> pending;
    /// The addition under way through a command-line agent, until the page takes its outcome.
    std::shared_ptr<mcp::connect::CliAdding> adding;
    /// The latest check of each command-line agent (Claude Code, then Codex), and whether the checks were started.
    std::array<std::shared_ptr<mcp::connect::CliCheck>, 2> cli_checks{std::make_shared<mcp::connect::CliCheck>(),
                                                                      std::make_shared<mcp::connect::CliCheck>()};
    bool cli_checks_started = false;
    /// How the page finds a command-line agent: on PATH and in the usual folders.
    std::function<std::optional<std::filesystem::path>(mcp::connect::Cli)> find_cli = [](mcp::connect::Cli cli) {
        return cli == mcp::connect::Cli::ClaudeCode ? mcp::connect::claude_cli() : mcp::connect::codex_cli();
    };

    /// The link to assistants on the web, which runs while AI connections and Claude on the web are on and an
    /// account of the maker's server is signed in.
    [[nodiscard]] mcp::web_link::WebLink& web_link() { return web_link_; }
    /// The relay's base address: KAVRO_MCP_RELAY_BASE when set, else the build's.
    std::string relay_base;

  private:
    void drive_web_link(KavroApp& app, const Settings& settings);

    mcp::Hub hub_;
    mcp::web_link::WebLink web_link_;
    /// The waiting calls, each with the time by which it is answered.
    std::vector<std::pair<Wait, std::chrono::steady_clock::time_point>> waits_;
    /// The calls that wait to run behind a step under way, in the order sent, each with the time by which it is
    /// answered.
    std::deque<std::pair<mcp::Call, std::chrono::steady_clock::time_point>> held_;
    mcp::plugin::McpPlugin plugin_;
    std::string last_app_;
};

}  // namespace mcp_tools
}  // namespace kavro_editor::app
