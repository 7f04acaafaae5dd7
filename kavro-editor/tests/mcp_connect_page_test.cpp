// The AI connections page adding Kavro to the command-line agents: each row says whether the agent lists Kavro,
// "Connect" shows the command before anything runs, and "Add" runs the real agent (installed for the tests) in a
// private home folder while the page stays drawn.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_editor/app/app.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/mcp/connect.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/env.h"
#include "kavro_test/paths.h"
#include "support/dejavu_book.h"
#include "support/drive.h"

namespace mcp_connect_page_test {

namespace fs = std::filesystem;
namespace connect = kavro_editor::mcp::connect;
using kavro_editor::app::mcp_tools::settings_of;

namespace {

using kavro_test::EnvGuard;

// The agents are taken from the source tree's own npm folder, so a copy installed elsewhere on the
// computer is not picked up.
const fs::path MODULES = fs::path(kavro_test::paths::SOURCE_ROOT) / ".deps/npm/node_modules";

// The fixture is itself the window's app: each window.frame(*this) comes back through frame() and
// draws the whole editor. Tests therefore advance the page by drawing frames, and read the result
// from the accessibility nodes and the toasts.
class McpConnectPage : public ::testing::Test, public kavro_os::window::App {
  protected:
    // Members are destroyed in reverse order, so the declarations run from what is needed longest
    // to what is needed least: the app goes before the window it was given, and the environment
    // guard before the temporary folder HOME points into.
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    kavro_os::folders::TempFolder root{"kavro-mcp-connect-page"};
    EnvGuard env;
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<kavro_editor::app::KavroApp> app;
    // Optional because find_cli hands these out as they are: a test empties one to play an agent
    // that isn't installed, or points it at another program.
    std::optional<fs::path> claude = MODULES / "@anthropic-ai/claude-code-linux-x64/claude";
    std::optional<fs::path> codex = MODULES / ".bin/codex";

    void SetUp() override {
        // Skipping returns from SetUp before the app is made, but TearDown still runs, which is
        // why it checks for a null app.
        if (!fs::exists(*claude) || !fs::exists(*codex)) {
            GTEST_SKIP() << "no command-line agents installed in " << MODULES;
        }
        // A private home, and every request the agents make sent to a loopback port nothing serves.
        fs::create_directories(root / "home");
        // Set before the app exists, so every agent process it starts inherits the private home.
        env.set("HOME", (root / "home").string());
        env.set("XDG_CONFIG_HOME", std::nullopt);
        for (const char* name : {"HTTPS_PROXY", "HTTP_PROXY", "https_proxy", "http_proxy"}) {
            env.set(name, "http://127.0.0.1:9");
        }
        // Unset, since a no-proxy list could let requests go round the loopback proxy, and
        // CODEX_HOME would move Codex's settings out of the private home.
        for (const char* name : {"NO_PROXY", "no_proxy", "CODEX_HOME"}) {
            env.set(name, std::nullopt);
        }
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{root / "data", root / "projects"}, window, kavro_editor::app::JobMode::Inline);
        // The lambda reads the members when it is called, so a test that changes claude or codex
        // after SetUp changes what the next lookup finds.
        app->mcp().find_cli = [this](connect::Cli cli) { return cli == connect::Cli::ClaudeCode ? claude : codex; };
        window.frame(*this);
        app->sheets().open_settings(10);
        window.frame(*this);
        window.frame(*this);
    }
    // The agents' checks end before the home folder and the environment go.
    void TearDown() override {
        if (app) {
            // An EXPECT, so that after a timeout the app is still destroyed below.
            EXPECT_TRUE(frames_until([&] {
                return !app->mcp().cli_checks[0]->checking() && !app->mcp().cli_checks[1]->checking() &&
                       !app->mcp().adding;
            }));
        }
        app.reset();
    }
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }

    // Draws until the condition holds, for at most 6000 frames with 10 ms between them, so a
    // minute or a little more. The condition is asked before each frame and once more at the end,
    // so it must bear repeated calls; one that already holds draws nothing.
    template <class F>
    bool frames_until(F done) {
        for (int i = 0; i < 6000 && !done(); ++i) {
            window.frame(*this);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    const kavro_editor::ui::a11y::Node* node(std::string_view label) { return support::last_node(app->a11y(), label); }
    bool shows(std::string_view label) { return node(label) != nullptr; }
    // Clicks the middle of the node, then draws once more so that the page shows the outcome. A
    // missing label fails the test but returns only from here; the caller goes on.
    void click(std::string_view label) {
        const auto* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        window.click(*this, n->bounds.center_x(), n->bounds.center_y());
        window.frame(*this);
    }
    std::vector<std::pair<std::string, bool>> toasts() {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& t : app->toasts()) {
            out.emplace_back(t.text, t.flagged);
        }
        return out;
    }
    bool toasted(std::string_view text, bool flagged) {
        for (const auto& [t, f] : toasts()) {
            if (t == text && f == flagged) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace

TEST_F(McpConnectPage, EachAgentShowsTheCommandThenRunsItAndSaysItIsAdded) {
    const auto command = connect::command();
    ASSERT_TRUE(frames_until([&] { return shows("Claude Code: Not added") && shows("ChatGPT (Codex): Not added"); }));
    EXPECT_FALSE(settings_of(app->prefs()).on);

    // "Connect" shows what will run and changes nothing; "Cancel" drops it.
    click("ChatGPT (Codex): Connect");
    // Unlike the Claude Code line, this one has no scope. What follows "--" is the program the
    // agent will start, not options for the agent.
    const std::string codex_line =
        fmt::format("This will run:\n\n{} mcp add kavro -- {} --mcp", codex->string(), command.program);
    EXPECT_TRUE(shows(codex_line));
    click("Cancel adding Kavro");
    EXPECT_FALSE(shows(codex_line));
    // Asked of the agent rather than read off the page, so a command that ran unseen would show.
    EXPECT_FALSE(connect::cli_has_kavro(*codex));

    click("Claude Code: Connect");
    EXPECT_TRUE(shows(
        fmt::format("This will run:\n\n{} mcp add kavro --scope user -- {} --mcp", claude->string(), command.program)));
    click("Add Kavro");
    ASSERT_TRUE(
        frames_until([&] { return toasted("Added to Claude Code \u2014 its new sessions can use Kavro.", false); }));
    // The toast can come before the row's new check has ended, so the row gets its own wait.
    EXPECT_TRUE(frames_until([&] { return shows("Claude Code: Added"); })) << "the row is checked again";
    EXPECT_FALSE(shows("Add Kavro")) << "the card is gone";
    EXPECT_TRUE(settings_of(app->prefs()).on) << "adding switches AI connections on";
    EXPECT_TRUE(connect::cli_has_kavro(*claude));
    EXPECT_TRUE(shows("ChatGPT (Codex): Not added"));

    click("ChatGPT (Codex): Connect");
    click("Add Kavro");
    ASSERT_TRUE(frames_until(
        [&] { return toasted("Added to ChatGPT (Codex) \u2014 its new sessions can use Kavro.", false); }));
    EXPECT_TRUE(frames_until([&] { return shows("ChatGPT (Codex): Added"); }));
    EXPECT_TRUE(connect::cli_has_kavro(*codex));
}

TEST_F(McpConnectPage, AMissingAgentIsSaidAndTheOtherAppsGetTheSetupToCopy) {
    // The row still reads "Not added" without the program; only "Connect" reports that it is
    // missing.
    codex.reset();
    ASSERT_TRUE(frames_until([&] { return shows("Claude Code: Not added") && shows("ChatGPT (Codex): Not added"); }));
    click("ChatGPT (Codex): Connect");
    EXPECT_TRUE(toasted("ChatGPT's Codex (the codex command) isn't on this computer.", true));
    EXPECT_FALSE(shows("Add Kavro")) << "nothing is pending";

    // An agent that fails: its words, and the row stays as it was.
    claude = root / "home/.local/bin/claude";
    fs::create_directories(claude->parent_path());
    {
        // The inner block closes the file before it is run: Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream out(*claude);
        // With "mcp add kavro" the second argument is "add", so the script complains on stderr and
        // exits 1. For other subcommands it exits 1 silently, which leaves the row at "Not added".
        // The spaces around the message check that the toast trims it.
        out << "#!/bin/sh\n[ \"$2\" = add ] && { echo '  Config is locked.  ' >&2; exit 1; }\nexit 1\n";
    }
    // A file written by a stream has no execute permission.
    fs::permissions(*claude, fs::perms::owner_all);
    click("Claude Code: Connect");
    click("Add Kavro");
    ASSERT_TRUE(frames_until([&] { return toasted("Claude Code said: Config is locked.", true); }));
    EXPECT_TRUE(frames_until([&] { return shows("Claude Code: Not added"); }));

    const auto command = connect::command();
    click("Copy setup prompt");
    EXPECT_EQ(window.clipboard_text, connect::setup_prompt(command));
    click("Copy setup for another AI app");
    EXPECT_EQ(window.clipboard_text, connect::entry_text(command.program));
    EXPECT_TRUE(toasted("Prompt copied \u2014 paste it into your AI app.", false));
    EXPECT_TRUE(toasted("Copied \u2014 paste it under mcpServers in the AI app's settings.", false));
}

// A change too tall for the card scrolls inside it: the card stays at most 322 high and the page below it is not
// pushed down.
TEST_F(McpConnectPage, ALongChangeScrollsInsideItsCard) {
    fs::path home = root / "home";
    // Nine nested folders of 200 letters add 1809 characters to the path, which makes the message
    // tall. Each name stays under the usual limit of 255 bytes.
    for (int i = 0; i < 9; ++i) {
        home /= std::string(200, static_cast<char>('a' + i));
    }
    fs::create_directories(home);
    // Changed after the app was made: the message must name this home, so it has to be read again
    // by the time of the click.
    env.set("HOME", home.string());
    window.frame(*this);
    click("Claude Desktop: Connect");
    const kavro_editor::ui::a11y::Node* message = nullptr;
    for (const auto& n : app->a11y().nodes()) {
        if (n.label.starts_with("Adds to Claude Desktop's settings (" + home.string())) {
            message = &n;
        }
    }
    ASSERT_NE(message, nullptr);
    // Bounds are copied, since the frames drawn below renew the nodes.
    const auto bounds = message->bounds;
    const float top = bounds.min_y;
    EXPECT_GT(bounds.height(), 240) << "the whole change is there to scroll to";
    ASSERT_NE(node("Add Kavro"), nullptr);
    // With the message's top at 100, the card starts at 88 and "Add" may end at 397 at the lowest:
    // 322 less the 14 under the button, plus 1 of slack.
    const auto add = node("Add Kavro")->bounds;
    // The message sits 12 inside the card's top; "Add" is 44 above its bottom and 30 high.
    EXPECT_LE(add.max_y - (top - 12), 322 - 14 + 1);

    // The wheel acts on what is under the pointer; 100 below the top is inside the message, which
    // is over 240 high.
    window.move_pointer(bounds.center_x(), top + 100);
    window.scroll_wheel(0, -3);
    window.frame(*this);
    window.frame(*this);
    // Looked up afresh, as the earlier pointer belongs to a frame since redrawn.
    const kavro_editor::ui::a11y::Node* scrolled = nullptr;
    for (const auto& n : app->a11y().nodes()) {
        if (n.label.starts_with("Adds to Claude Desktop's settings (")) {
            scrolled = &n;
        }
    }
    ASSERT_NE(scrolled, nullptr);
    EXPECT_LT(scrolled->bounds.min_y, top) << "the wheel scrolls the change";
    EXPECT_NEAR(node("Add Kavro")->bounds.min_y, add.min_y, 0.5f) << "the card does not move";
}

}  // namespace mcp_connect_page_test
