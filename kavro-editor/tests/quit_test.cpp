// Quitting with a project open: one request (the menu's Quit, or the system's SIGTERM or Ctrl+C) saves what is
// unsaved and ends the program, without going home first and waiting for a second request.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/launch.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "support/shots.h"

namespace quit_test {

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

constexpr std::string_view PROJECT = "trip-1";

// A data folder and a projects folder holding the fixture project.
struct Folders {
    kavro_os::folders::TempFolder root{"kavro-quit"};
    app::Folders app{root.path() / "data", root.path() / "projects"};

    Folders() { editor_fixture::write_project(app.projects, PROJECT, editor_fixture::small_project(PROJECT, "Trip")); }
    [[nodiscard]] std::string saved() const { return editor_fixture::read(app.projects / PROJECT / "project.json"); }
};

// An edit the autosave has not written yet: the project's new name, and the playhead moved.
void change_unsaved(editor::EditorState& state) {
    state.doc.project.name = "Kept at quit";
    state.editing.pending_steps.push_back("Rename");
    state.touch();
    state.seek(2.5);
}

// Opens the fixture project, takes its folder away under the editor and makes a change, whose save then fails: the
// change lives only in memory.
void open_with_a_failing_save(const Folders& folders, kavro_os::window::Headless& window, launch::Shell& shell) {
    app::KavroApp& app = shell.app();
    window.frame(shell);
    app.open(PROJECT);
    window.frame(shell);
    ASSERT_NE(app.editor(), nullptr);
    fs::remove_all(folders.app.projects / PROJECT);
    change_unsaved(*app.editor());
    ASSERT_TRUE(app.editor()->save_now());
    window.frame(shell);
    ASSERT_TRUE(app.editor()->editing.save_error.has_value()) << "the save failed";
}

constexpr std::string_view CHANGED = "\"Kept at quit\"";

}  // namespace

TEST(QuitRequest, LeavesTheOpenProjectSavedAndEndsTheLoopInTheSameFrame) {
    struct Case {
        const char* source;
        std::function<void(kavro_os::window::Headless&, app::KavroApp&)> ask;
    };
    const Case cases[] = {
        {"the system asks the program to end", [](auto& window, auto&) { window.ask_quit(); }},
        {"the menu's Quit", [](auto&, auto& app) { app.quit(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Folders folders;
        kavro_os::window::Headless window{1440, 940};
        launch::Shell shell(std::make_unique<app::KavroApp>(folders.app, window, app::JobMode::Inline), std::nullopt);
        app::KavroApp& app = shell.app();
        window.frame(shell);
        app.open(PROJECT);
        window.frame(shell);
        ASSERT_NE(app.editor(), nullptr);
        change_unsaved(*app.editor());
        window.frame(shell);
        ASSERT_TRUE(app.editor()->save_pending());
        ASSERT_EQ(folders.saved().find(CHANGED), std::string::npos) << "not saved before the request";

        c.ask(window, app);
        window.frame(shell);
        EXPECT_TRUE(window.closed) << "the window closes in the frame of the request: no second one is needed";
        EXPECT_FALSE(std::holds_alternative<app::page::Home>(app.page())) << "nothing is drawn of the home page";
        EXPECT_EQ(app.editor(), nullptr) << "the project was left";

        shell.on_exit();  // what the window loop runs once it has ended
        EXPECT_NE(folders.saved().find(CHANGED), std::string::npos) << "the change is saved";
        EXPECT_DOUBLE_EQ(app.prefs().playhead(PROJECT), 2.5) << "and the playhead kept, as going home keeps it";
    }
}

// While the project's saves fail its changes live only in memory: the menu's Quit asks before it loses them, and
// quits only when the person says so.
TEST(QuitRequest, QuittingWhileTheProjectCannotBeSavedAsksFirst) {
    const Folders folders;
    kavro_os::window::Headless window{1440, 940};
    launch::Shell shell(std::make_unique<app::KavroApp>(folders.app, window, app::JobMode::Inline), std::nullopt);
    app::KavroApp& app = shell.app();
    ASSERT_NO_FATAL_FAILURE(open_with_a_failing_save(folders, window, shell));

    app.quit();
    window.frame(shell);
    EXPECT_FALSE(window.closed) << "the question comes first";
    ASSERT_NE(app.editor(), nullptr) << "with the changes still open";
    ASSERT_TRUE(app.home_ui().confirm.has_value());
    const auto* asked = std::get_if<app::confirm::QuitUnsaved>(&*app.home_ui().confirm);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->reason, *app.editor()->editing.save_error);

    app.home_ui().confirm.reset();  // Cancel
    window.frame(shell);
    EXPECT_FALSE(window.closed);
    app.quit_without_saving();
    window.frame(shell);
    EXPECT_TRUE(window.closed) << "quits once the person chose to";
    shell.on_exit();
}

// Going back to Home loses the changes the same way: each way back (the window's close, the menu's Back to Home)
// asks first, and the tools that would leave the project refuse, saying why; the question's answer leaves.
TEST(QuitRequest, LeavingForHomeWhileTheProjectCannotBeSavedAsksFirst) {
    struct Case {
        const char* way;
        std::function<void(kavro_os::window::Headless&, app::KavroApp&)> leave;
    };
    const Case cases[] = {
        {"the window's close", [](auto& window, auto&) { window.ask_close(); }},
        {"Back to Home", [](auto&, auto& app) { (void)app.run_command("home"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const Folders folders;
        kavro_os::window::Headless window{1440, 940};
        launch::Shell shell(std::make_unique<app::KavroApp>(folders.app, window, app::JobMode::Inline), std::nullopt);
        app::KavroApp& app = shell.app();
        ASSERT_NO_FATAL_FAILURE(open_with_a_failing_save(folders, window, shell));
        ASSERT_TRUE(app.unsaved_reason().has_value());

        c.leave(window, app);
        window.frame(shell);
        ASSERT_NE(app.editor(), nullptr) << "the changes stay open";
        ASSERT_TRUE(app.home_ui().confirm.has_value());
        const auto* asked = std::get_if<app::confirm::LeaveUnsaved>(&*app.home_ui().confirm);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->reason, *app.unsaved_reason());

        app.home_ui().confirm.reset();  // Cancel
        window.frame(shell);
        EXPECT_NE(app.editor(), nullptr);
        app.leave_without_saving();
        window.frame(shell);
        EXPECT_EQ(app.editor(), nullptr) << "left once the person chose to";
        EXPECT_TRUE(std::holds_alternative<app::page::Home>(app.page()));
        shell.on_exit();
    }
}

namespace {

// The program as its launcher runs it (the real window loop, here on SDL's offscreen driver, with the application
// in its shell and its jobs on threads): opens the project, makes a change the autosave has not written, and sends
// the process `signal`, as `kill` or Ctrl+C in a terminal would.
class Signalled final : public kavro_os::window::App {
  public:
    struct Seen {
        bool signalled = false;
        bool went_home = false;
        bool gave_up = false;
        bool exited = false;
    };

    Signalled(kavro_os::window::Context& ctx, const app::Folders& folders, int signal, Seen& seen)
        : shell_(std::make_unique<app::KavroApp>(folders, ctx, app::JobMode::Threads), std::nullopt),
          signal_(signal),
          seen_(seen) {
        // A first start with no models to fetch, so that the onboarding screen ends in its first frame.
        shell_.app().use_onboarding({}, {});
    }

    void frame(kavro_os::window::Context& ctx) override {
        shell_.frame(ctx);
        app::KavroApp& app = shell_.app();
        if (seen_.signalled) {
            seen_.went_home = seen_.went_home || std::holds_alternative<app::page::Home>(app.page());
            // A request that never arrives, or that only leaves the project, fails here instead of running on.
            if (seen_.went_home || ++frames_after_ > GIVE_UP_FRAMES) {
                seen_.gave_up = true;
                ctx.close();
            }
            return;
        }
        if (app.editor() != nullptr) {
            change_unsaved(*app.editor());
            seen_.signalled = true;
            ::kill(::getpid(), signal_);
        } else if (!app.opened()) {
            app.open(PROJECT);
        }
    }
    void on_exit() override {
        shell_.on_exit();
        seen_.exited = true;
    }
    kavro_os::window::ClearColor clear_color() const override { return shell_.clear_color(); }

  private:
    static constexpr int GIVE_UP_FRAMES = 600;
    launch::Shell shell_;
    int signal_;
    Seen& seen_;
    int frames_after_ = 0;
};

}  // namespace

TEST(QuitRequest, ATerminationSignalSavesTheOpenProjectAndEndsTheProgram) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const Folders folders;
        // As in a program started from a terminal, whatever the test runner started this one with.
        struct sigaction runner {};
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(sig, &plain, &runner);

        Signalled::Seen seen;
        const auto ended = kavro_os::window::run(shots::shot_window(1440, 940, 1440, 940), [&](auto& ctx) {
            return std::unique_ptr<kavro_os::window::App>(std::make_unique<Signalled>(ctx, folders.app, sig, seen));
        });

        struct sigaction after {};
        sigaction(sig, &runner, &after);
        ASSERT_TRUE(ended.has_value()) << ended.error().message;
        ASSERT_TRUE(seen.signalled) << "the project opened";
        EXPECT_FALSE(seen.went_home) << "one signal quits; it does not only leave the project";
        EXPECT_FALSE(seen.gave_up) << "the loop ended by itself";
        EXPECT_TRUE(seen.exited) << "through the program's own ending";
        EXPECT_NE(folders.saved().find(CHANGED), std::string::npos) << "the change is saved";
        EXPECT_EQ(after.sa_handler, SIG_DFL) << "the signal ends a process again once the window is gone";
    }
}

}  // namespace quit_test
