// Outside tool calls as the application runs them on its UI thread: each edit one undo step through the editor's
// command table, a failed call one sentence with the project unchanged, and calls held while a modal box is open.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "kavro_core/json.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "support/dejavu_book.h"

namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;
using kavro_editor::mcp::Reply;

class McpApp : public ::testing::Test, public kavro_os::window::App {
  protected:
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    kavro_os::folders::TempFolder root{"kavro-mcp-app"};
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<kavro_editor::app::KavroApp> app;

    void SetUp() override {
        editor_fixture::write_project(
            root / "projects", "trip-1",
            editor_fixture::saved_project("trip-1", "Trip", "own", 3, [](int) { return false; }, {}));
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{root / "data", root / "projects"}, window, kavro_editor::app::JobMode::Inline);
        window.frame(*this);
    }
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }

    void open() {
        app->open("trip-1");
        for (int i = 0; i < 20 && app->editor() == nullptr; ++i) {
            window.frame(*this);
        }
        ASSERT_NE(app->editor(), nullptr);
    }
    kavro_editor::editor::EditorState& ed() { return *app->editor(); }
    [[nodiscard]] std::size_t steps() { return ed().editing.history.undo_steps().size(); }

    /// Calls a tool as a connection thread does, and runs frames until it is answered (at most 200 frames).
    Reply call(std::string_view tool, std::string_view args = "{}") {
        auto shared = app->mcp().hub().shared();
        auto answer =
            std::async(std::launch::async, [shared, tool = std::string(tool), a = *kavro_core::json::parse(args)] {
                return shared->call("Test Client", tool, a, std::chrono::seconds(60));
            });
        // The call reaches the queue from its own thread: the frames run once it is there.
        (void)wait_queued(*shared, answer);
        for (int i = 0; i < 200 && answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
            window.frame(*this);
        }
        return answer.get();
    }
    static bool wait_queued(const kavro_editor::mcp::Shared& shared, std::future<Reply>& answer) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shared.queued() == 0 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < until) {
        }
        return shared.queued() > 0;
    }
    static std::string text(const Reply& r) { return std::string(r.content.at(0).at("text").as_string()); }
};

TEST_F(McpApp, StateBeforeAndAfterAProjectOpens) {
    const auto home = kavro_core::json::parse(text(call("get_state")));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->at("page"), bj::value("home"));
    EXPECT_EQ(home->get_object().size(), 3u) << "page, window and settings_open only";
    open();
    const auto s = *kavro_core::json::parse(text(call("get_state")));
    EXPECT_EQ(s.at("page"), bj::value("editor"));
    EXPECT_EQ(s.at("project").at("id"), bj::value("trip-1"));
    EXPECT_EQ(s.at("duration"), bj::value(6.0));
    EXPECT_EQ(s.at("window").at("width"), bj::value(1440.0));
    const auto t = *kavro_core::json::parse(text(call("get_timeline")));
    EXPECT_EQ(t.at("main_track").as_array().size(), 3u);
    EXPECT_EQ(t.at("project").at("fps"), bj::value(30.0));
}

TEST_F(McpApp, EachEditIsOneUndoStep) {
    open();
    const std::size_t before = steps();
    EXPECT_FALSE(call("set_playhead", R"({"seconds":3})").error);
    EXPECT_EQ(steps(), before) << "moving the playhead is no edit";
    const Reply split = call("run_action", R"({"id":"split"})");
    EXPECT_FALSE(split.error) << text(split);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(ed().doc.project.items.size(), 4u);
    const Reply title = call("add_text", R"({"text":"Hello","at":1})");
    ASSERT_FALSE(title.error) << text(title);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(ed().doc.overlays.size(), 1u);
    EXPECT_EQ(ed().doc.overlays.front().start, 1.0);
    EXPECT_FALSE(call("undo").error);
    EXPECT_TRUE(ed().doc.overlays.empty());
    EXPECT_FALSE(call("undo").error);
    EXPECT_EQ(ed().doc.project.items.size(), 3u);
    EXPECT_FALSE(call("redo").error);
    EXPECT_EQ(ed().doc.project.items.size(), 4u);
}

TEST_F(McpApp, AFailedCallSaysWhyAndLeavesTheProjectAlone) {
    EXPECT_EQ(text(call("run_action", R"({"id":"split"})")), "No project is open (open_project first).");
    open();
    // A clip deleted a frame before the call that names it.
    ASSERT_FALSE(call("select", R"({"kind":"cut","index":2})").error);
    ASSERT_FALSE(call("run_action", R"({"id":"delete"})").error);
    const std::string saved = kavro_core::json::to_text(ed().doc.data());
    const std::size_t before = steps();
    struct Case {
        const char* tool;
        const char* args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"select", R"({"kind":"cut","index":2})", "There is no cut 2 on the main track (it has 2; get_timeline)."},
        {"select", R"({"kind":"overlay","id":"gone"})", "There is no layer \"gone\" (get_timeline)."},
        {"set_playhead", R"({"seconds":"3"})", "set_playhead needs the time in seconds."},
        {"run_action", R"({"id":"noSuchThing"})", "There is no action \"noSuchThing\" (list_actions)."},
        {"run_action", R"({"args":[[[[1]]]]})", "There is no action \"\" (list_actions)."},
        {"add_text", R"({"text":""})", "add_text needs the text's words."},
        {"add_text", R"({"text":"Late","at":999})", "The video is 4.0 s long: a text can start from 0 to then."},
        {"import_files", R"({"paths":["/nonexistent/clip.mp4"]})", "There is no file at /nonexistent/clip.mp4."},
        {"export", R"({"start":true,"folder":"/nonexistent"})", "There is no folder at /nonexistent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.tool, c.args));
        const Reply r = call(c.tool, c.args);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(text(r), c.said);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(kavro_core::json::to_text(ed().doc.data()), saved);
    }
}

TEST_F(McpApp, CallsWaitWhileAModalBoxIsOpen) {
    open();
    app->sheets().open_settings(1);
    window.frame(*this);
    auto shared = app->mcp().hub().shared();
    auto answer = std::async(std::launch::async, [shared] {
        return shared->call("Test Client", "run_action", *kavro_core::json::parse(R"({"id":"splitAll"})"),
                            std::chrono::seconds(60));
    });
    ASSERT_TRUE(wait_queued(*shared, answer));
    const std::size_t before = steps();
    for (int i = 0; i < 5; ++i) {
        window.frame(*this);
    }
    EXPECT_EQ(shared->queued(), 1u) << "nothing acts behind the settings sheet";
    EXPECT_EQ(steps(), before);
    app->settings_sheet().close();
    for (int i = 0; i < 20 && answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
        window.frame(*this);
    }
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    (void)answer.get();
    EXPECT_EQ(shared->queued(), 0u);
}

}  // namespace
