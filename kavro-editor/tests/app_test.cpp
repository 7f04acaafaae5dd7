#include <fmt/format.h>
#include <gtest/gtest.h>
#include "kavro_os/folders.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "editor_fixture.h"
#include "fake_store.h"
#include "harness.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/launch.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;
using namespace std::chrono_literals;

TEST(Toasts, KeepsThreeNewestAndOnePerText) {
    std::vector<Toast> toasts;
    const auto t0 = Clock::now();
    for (const char* text : {"a", "b", "c", "d"}) {
        show_toast(toasts, text, false, t0);
    }
    ASSERT_EQ(toasts.size(), 3u);
    EXPECT_EQ(toasts[0].text, "b");
    EXPECT_EQ(toasts[2].text, "d");

    show_toast(toasts, "b", true, t0 + 1s);
    ASSERT_EQ(toasts.size(), 3u);
    EXPECT_EQ(toasts.back().text, "b");
    EXPECT_TRUE(toasts.back().flagged);
    EXPECT_EQ(toasts.back().until, t0 + 11s);
    EXPECT_EQ(toasts.front().until, t0 + 5s);

    expire_toasts(toasts, t0 + 5s);
    ASSERT_EQ(toasts.size(), 1u) << "an end that is not later than now has passed";
    EXPECT_EQ(toasts[0].text, "b");

    // A toast offering a path to copy keeps it and stays long enough to reach its button.
    show_toast(toasts, "No file manager on this computer could show /p", true, t0, "/p");
    EXPECT_EQ(toasts.back().copy, "/p");
    EXPECT_EQ(toasts.back().until, t0 + 30s);
}

TEST(Jobs, InlineResultWaitsForTheNextDrainInOrder) {
    Jobs jobs(JobMode::Inline);
    jobs.run({}, [] { return Done{done::Exported{"One", "/tmp/one.kavro", std::nullopt}}; });
    jobs.run({}, [] { return Done{done::Exported{"Two", "/tmp/two.kavro", std::nullopt}}; });
    EXPECT_EQ(jobs.running(), 2u);
    const auto got = jobs.drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::get<done::Exported>(got[0]).name, "One");
    EXPECT_EQ(std::get<done::Exported>(got[1]).name, "Two");
    EXPECT_EQ(jobs.running(), 0u);
    EXPECT_TRUE(jobs.drain().empty());
}

TEST(Jobs, ThreadResultArrivesWithAWake) {
    Jobs jobs(JobMode::Threads);
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    jobs.run(
        [&] {
            std::lock_guard lock(m);
            woken = true;
            cv.notify_one();
        },
        [] {
            return Done{done::Unpacked{std::variant<std::string, std::string>(std::in_place_index<1>, "bad file")}};
        });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return woken; });
    const auto got = jobs.drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<done::Unpacked>(got[0]).outcome.index(), 1u);
}

namespace {

// Work that runs until it is asked to stop or `go` is set, then says so in `ended`.
struct Held {
    std::mutex lock;
    std::condition_variable_any cv;
    bool go = false;
    std::atomic<bool> began{false};
    std::atomic<bool> ended{false};

    void run(const std::stop_token& stop) {
        began = true;
        std::unique_lock hold(lock);
        cv.wait(hold, stop, [&] { return go; });
        ended = true;
    }
    void release() {
        {
            const std::lock_guard hold(lock);
            go = true;
        }
        cv.notify_all();
    }
};

// Only a guard against a hang: a case goes on as soon as what it waits for holds, and a loaded machine under the
// sanitizers can take many seconds for what takes one alone.
constexpr auto HANG_GUARD = 60s;

bool began(const Held& held) {
    const auto until = std::chrono::steady_clock::now() + HANG_GUARD;
    while (!held.began.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return held.began.load();
}

}  // namespace

// Work without a message (tidying, measuring) neither counts as running nor holds `wait`; dropping the jobs asks
// every job to stop and waits for it, so that none outlives what it reaches by reference.
TEST(Jobs, QuietWorkIsNotWaitedForAndEveryJobEndsBeforeTheJobsGo) {
    Held quiet, sending;
    {
        Jobs jobs(JobMode::Threads);
        jobs.start({}, [&](const std::stop_token& stop) { quiet.run(stop); });
        jobs.run({}, [&] {
            sending.run(std::stop_token{});
            return Done{done::Said{"done"}};
        });
        ASSERT_TRUE(began(quiet));
        ASSERT_TRUE(began(sending));
        EXPECT_EQ(jobs.running(), 1u) << "the quiet work is not counted";
        EXPECT_FALSE(jobs.wait(0ms)) << "a job with a message is waited for";
        sending.release();
        EXPECT_TRUE(jobs.wait(10s)) << "the quiet work is not";
        EXPECT_FALSE(quiet.ended.load());
        ASSERT_EQ(jobs.drain().size(), 1u);
    }
    EXPECT_TRUE(quiet.ended.load()) << "asked to stop and waited for";

    // Inline, the quiet work runs at once.
    Jobs inline_jobs(JobMode::Inline);
    bool ran = false;
    inline_jobs.start({}, [&](const std::stop_token&) { ran = true; });
    EXPECT_TRUE(ran);
}

// At exit, after the bounded wait: what is still at work is left to end with the process, so the jobs go at once.
TEST(Jobs, LeavingLetsTheJobsGoWithoutWaitingForWorkStillUnderWay) {
    const auto held = std::make_shared<Held>();
    auto jobs = std::make_unique<Jobs>(JobMode::Threads);
    jobs->run({}, [held] {
        held->run(std::stop_token{});
        return Done{done::Saved{}};
    });
    ASSERT_TRUE(began(*held));
    EXPECT_FALSE(jobs->wait(0ms));
    jobs->leave();
    jobs.reset();  // would wait for ever if the job were still joined
    EXPECT_FALSE(held->ended.load());
    held->release();
    const auto until = std::chrono::steady_clock::now() + HANG_GUARD;
    while (!held->ended.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_TRUE(held->ended.load());
}

namespace {

struct AppFrames : ::testing::Test {
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-app-frames");
    kavro_os::window::Headless window{1440, 940};
    void SetUp() override { fs::remove_all(data); }
    void TearDown() override { fs::remove_all(data); }
};

}  // namespace

TEST_F(AppFrames, ShellDrivesTheAppAndReportsTheFirstFrameOnce) {
    auto app = std::make_unique<KavroApp>(Folders{data / "d", data / "p"}, window, JobMode::Inline);
    EXPECT_TRUE(fs::is_directory(data / "d")) << "the app makes its folders";
    EXPECT_TRUE(fs::is_directory(data / "p"));
    app->set_started(Clock::now());
    launch::Shell shell(std::move(app), std::nullopt);

    testing::internal::CaptureStderr();
    window.frame(shell);
    window.frame(shell);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("kavro: first frame ")) << err;
    EXPECT_EQ(err.find("first frame", 10), std::string::npos) << "printed once";
    EXPECT_TRUE(shell.first_frame_seen());
    EXPECT_TRUE(shell.app().first_frame().has_value());
    EXPECT_GT(window.last_vertex_count, 0) << "the page background is drawn";

    const auto clear = shell.clear_color();
    EXPECT_NEAR(clear.r, 12.0f / 255.0f, 1e-6);
    EXPECT_EQ(clear.a, 1.0f);
    launch::CAMERA_BUBBLE_SHOWN = true;
    EXPECT_EQ(shell.clear_color().a, 0.0f);
    launch::CAMERA_BUBBLE_SHOWN = false;
    shell.on_exit();  // no chat turn, no run, no staged update: nothing to wait for
}

// The preferences are written through a temporary file beside them; a write killed with the program leaves it. The
// next start takes such files, and only those long unwritten, of the program's own naming, directly in the folder.
TEST_F(AppFrames, StartingRemovesWhatInterruptedWritesLeftInTheDataFolder) {
    const fs::path d = data / "d";
    const auto put_aged = [](const fs::path& path, std::chrono::seconds age) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "half";
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    };
    // The data folder is the program's own: the unmarked naming of earlier versions goes too, yet only for the files
    // the program writes there; a folder the person chose may hold others.
    const std::vector<std::string> left = {"kavro-editor.json.kavro-4242-0a1b2c3d.tmp",
                                           "projects-root.txt.kavro-4242-0a1b2c3e.tmp",
                                           "kavro-editor.json.4242.0a1b2c3d.tmp",
                                           "library-uses.json.kavro-4242-0a1b2c3d.tmp",
                                           "chats/chat-0a1b2c3d4e5f.json.kavro-4242-0a1b2c3d.tmp",
                                           "chats/chat-0a1b2c3d4e5f.json.4242.0a1b2c3d.tmp"};
    const std::vector<std::string> kept = {"kavro-editor.json.bak",
                                           "notes.tmp",
                                           "kavro-editor.json.4242.0A1B2C3D.tmp",
                                           "logs/kavro.log.kavro-1-00000000.tmp",
                                           "notes.txt.kavro-4242-0a1b2c3d.tmp",
                                           "notes.txt.4242.0a1b2c3d.tmp",
                                           "kavro-editor.json.old.kavro-4242-0a1b2c3d.tmp",
                                           "chats/notes.json.kavro-4242-0a1b2c3d.tmp",
                                           "chats/chat-0a1b2c3d4e5f.txt.kavro-4242-0a1b2c3d.tmp",
                                           "chats/kavro-editor.json.kavro-4242-0a1b2c3d.tmp"};
    for (const auto& name : left) put_aged(d / name, 2min);
    for (const auto& name : kept) put_aged(d / name, 2min);
    put_aged(d / "kavro-editor.json.kavro-4243-00000000.tmp", 10s);

    KavroApp app(Folders{d, data / "p"}, window, JobMode::Inline);
    for (const auto& name : left) EXPECT_FALSE(fs::exists(d / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(d / name)) << name;
    EXPECT_TRUE(fs::exists(d / "kavro-editor.json.kavro-4243-00000000.tmp")) << "younger than a minute";
}

// A change of the desktop AI app's settings killed with the program leaves its temporary file in that app's folder:
// the next start takes those our writes make there, and never a file of the other application.
TEST_F(AppFrames, StartingRemovesWhatKilledSettingsChangesLeftBesideTheDesktopAppsSettings) {
    const fs::path config = data / "config";
    const fs::path folder = config / "Claude";
    const auto put_aged = [](const fs::path& path, std::chrono::seconds age) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "half";
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    };
    const std::vector<std::string> left = {
        "claude_desktop_config.json.kavro-4242-0a1b2c3d.tmp",
        "claude_desktop_config.json.bak-kavro-20250101-101010.kavro-77-00ff00ff.tmp"};
    // The other application's own files, whatever they look like; the unmarked naming could be one of them.
    const std::vector<std::string> kept = {"claude_desktop_config.json", "claude_desktop_config.json.4242.0a1b2c3d.tmp",
                                           "config.tmp", "claude_desktop_config.json.bak-kavro-20250101-101010",
                                           "notes.txt.kavro-4242-0a1b2c3d.tmp"};
    for (const auto& name : left) put_aged(folder / name, 2min);
    for (const auto& name : kept) put_aged(folder / name, 2min);

    const char* had = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> before = had ? std::optional<std::string>(had) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    { KavroApp app(Folders{data / "d", data / "p"}, window, JobMode::Inline); }
    if (before) {
        ::setenv("XDG_CONFIG_HOME", before->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    for (const auto& name : left) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST_F(AppFrames, JobResultsBecomeToastsInTheNextFrame) {
    KavroApp app(Folders{data / "d", data / "p"}, window, JobMode::Inline);
    app.jobs().run({}, [] {
        return Done{done::Made{"id", false, std::vector<LeftOut>{{"a.txt", "not a picture"}, {"b.txt", "empty"}}}};
    });
    app.jobs().run({}, [] { return Done{done::Exported{"Trip", "/tmp/trip.kavro", std::nullopt}}; });
    support::Drive drive(app);
    window.frame(drive);
    ASSERT_EQ(app.toasts().size(), 3u);
    EXPECT_EQ(app.toasts()[0].text, "a.txt wasn\u2019t added: not a picture");
    EXPECT_TRUE(app.toasts()[0].flagged);
    EXPECT_EQ(app.toasts()[2].text, "Trip was exported.");
    EXPECT_FALSE(app.toasts()[2].flagged);
    EXPECT_EQ(app.jobs().running(), 1u) << "both taken; the made project asked for the home lists on a job";
    window.frame(drive);
    EXPECT_EQ(app.jobs().running(), 0u);
}

TEST_F(AppFrames, RepaintsSlowlyWhenIdleAndQuicklyWithToasts) {
    KavroApp app(Folders{data / "d", data / "p"}, window, JobMode::Threads);
    app.use_onboarding({}, {});  // a first start with no models to fetch: the onboarding ends in its first frame
    support::Drive drive(app);
    window.frame(drive);
    EXPECT_EQ(window.last_repaint_request, 3000ms);
    app.toast("Saved", false);
    window.frame(drive);
    EXPECT_EQ(window.last_repaint_request, 250ms);
    app.quit();
    window.frame(drive);
    EXPECT_TRUE(window.closed);
}

TEST_F(AppFrames, TheInterfaceZoomOfThePreferencesIsTheWindowsZoom) {
    fs::create_directories(data / "d");
    std::ofstream(data / "d" / prefs::FILE_NAME) << R"({"uiScale": 1.25})";
    KavroApp app(Folders{data / "d", data / "p"}, window, JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    EXPECT_EQ(window.zoom(), 1.25f);
    app.prefs().kept = R"({"uiScale": 40})";
    window.frame(drive);
    EXPECT_EQ(window.zoom(), 1.0f) << "a zoom out of range counts as none";
}

TEST(PageLayout, StripTopBarRailAndPage) {
    const auto l = page_layout({0, 0, 1440, 940});
    EXPECT_EQ(l.drag_strip, (ui::Rect{0, 0, 1440, 28}));
    EXPECT_EQ(l.top_bar, (ui::Rect{0, 0, 1440, 64}));
    EXPECT_EQ(l.rail, (ui::Rect{0, 64, 84, 940}));
    EXPECT_EQ(l.page, (ui::Rect{84, 64, 1440, 940}));
    EXPECT_EQ(page_name(page::Project{"x"}), "/project");
    EXPECT_EQ(page_name(page::Home{}), "/");
}

// The projects are listed on a job: a listing held up by the disk never holds the first frame, the home page says
// nothing untrue meanwhile, and the list shows when it arrives.
TEST_F(AppFrames, TheFirstFrameDrawsWhileTheProjectsAreStillBeingListed) {
    auto store = std::make_shared<fakes::Store>();
    store->add("p1", "Kept", "2025-03-05T09:00:00.000Z");
    store->hold_lists();
    struct Release {
        fakes::Store& store;
        ~Release() { store.release_lists(); }
    } release{*store};

    KavroApp app(Folders{data / "d", data / "p"}, window, JobMode::Threads, store);
    app.use_onboarding({}, {});  // a first start with no models to fetch: the onboarding ends in its first frame
    support::Drive drive;
    drive.app = &app;
    window.frame(drive);
    EXPECT_TRUE(app.first_frame().has_value());
    EXPECT_FALSE(app.projects_listed());
    EXPECT_TRUE(app.home_projects().empty());
    EXPECT_EQ(app.a11y().find_label("No projects yet"), nullptr) << "not known yet";

    store->release_lists();
    ASSERT_TRUE(app.jobs().wait(10s));
    window.frame(drive);
    EXPECT_TRUE(app.projects_listed());
    ASSERT_EQ(app.home_projects().size(), 1u);
    EXPECT_NE(app.a11y().find_label("Kept", ui::a11y::Role::Button), nullptr);
}

// A listing that a change of the user's overtook is not shown over the newer list.
TEST_F(AppFrames, AListingOvertakenByAChangeIsDropped) {
    auto store = std::make_shared<fakes::Store>();
    store->add("p1", "First", "2025-03-05T09:00:00.000Z");
    KavroApp app(Folders{data / "d", data / "p"}, window, JobMode::Inline, store);
    support::Drive drive;
    drive.app = &app;
    // The start-up listing has read one project and waits for the next frame to be collected.
    EXPECT_FALSE(app.projects_listed());
    store->add("p2", "Second", "2025-03-05T09:30:00.000Z");
    app.refresh();  // the change: read at once with two
    ASSERT_EQ(app.home_projects().size(), 2u);
    window.frame(drive);
    EXPECT_EQ(app.home_projects().size(), 2u) << "the older listing is dropped";
}

namespace {

// An application over a fake store holding the listed projects "trip-1" (Trip) and "next-2" (Next), whose
// openings wait until released; frames are drawn by `frame` and `frames_until`.
struct Opening : AppFrames {
    std::shared_ptr<fakes::Store> store = std::make_shared<fakes::Store>();
    std::unique_ptr<KavroApp> app;
    support::Drive drive;

    void SetUp() override {
        AppFrames::SetUp();
        for (const auto& [id, name] : {std::pair{"trip-1", "Trip"}, std::pair{"next-2", "Next"}}) {
            store->add(id, name, "2025-03-05T09:00:00.000Z");
            store->documents[id] = *kavro_core::json::parse(editor_fixture::small_project(id, name));
        }
        store->hold_opens();
        app = std::make_unique<KavroApp>(Folders{data / "d", data / "p"}, window, JobMode::Threads, store);
        app->use_onboarding({}, {});  // a first start with no models to fetch: the onboarding ends at once
        drive.app = app.get();
        frame();
        ASSERT_TRUE(app->jobs().wait(10s)) << "the home lists";
        frame();
    }
    void TearDown() override {
        store->release_opens();
        app->jobs().wait(10s);
        app.reset();
        AppFrames::TearDown();
    }
    void frame() { window.frame(drive); }
    /// Frames, each after the jobs under way ended, until `done` holds or the hang guard passed; whether it held.
    template <class Done>
    bool frames_until(Done done) {
        const auto until = std::chrono::steady_clock::now() + HANG_GUARD;
        while (!done() && std::chrono::steady_clock::now() < until) {
            (void)app->jobs().wait(100ms);
            frame();
        }
        return done();
    }
};

}  // namespace

// A project is read and laid out on a job: the frames go on meanwhile, the page says it is opening, and the
// editor comes with the frame that takes the result.
TEST_F(Opening, TheProjectIsReadOnAJobWhileThePageSaysItIsOpening) {
    app->open("trip-1");
    frame();
    frame();
    EXPECT_EQ(app->page(), Page(page::Project{"trip-1"}));
    EXPECT_EQ(app->opening(), "trip-1");
    EXPECT_EQ(app->editor(), nullptr);
    EXPECT_NE(app->a11y().find_label("Opening \u201cTrip\u201d\u2026"), nullptr) << "the page says so";
    EXPECT_EQ(app->a11y().find_label("This project can\u2019t be opened"), nullptr) << "nothing untrue meanwhile";

    store->release_opens();
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    EXPECT_EQ(app->editor()->id, "trip-1");
    EXPECT_EQ(app->editor()->doc.project.name, "Trip");
    EXPECT_FALSE(app->opening().has_value());
    ASSERT_TRUE(app->opened().has_value());
    EXPECT_TRUE(app->opened()->has_value());
    ASSERT_EQ(store->openers.size(), 1u);
    EXPECT_NE(store->openers[0], std::this_thread::get_id()) << "read off the UI thread";
}

// On a large project building the editor takes more than a frame: the frame that takes the job's result does not
// also draw the editor, each step asks for the next frame at once, and the page says the project is opening until
// the editor is drawn. The project opens as it was saved, with the magnet on: its saved gap stays, nothing is
// recorded and nothing waits to be saved; the user's first edit is the first step.
TEST_F(Opening, TheEditorComesAStepPerFrameAndKeepsTheGapItWasSavedWith) {
    const kavro_core::json::Value saved = store->documents["trip-1"];
    app->open("trip-1");
    frame();
    store->release_opens();
    ASSERT_TRUE(app->jobs().wait(10s)) << "the opening's result is in";
    frame();
    EXPECT_EQ(app->editor(), nullptr) << "the frame that takes the result does not also draw the editor";
    EXPECT_EQ(app->opening(), "trip-1");
    EXPECT_NE(app->a11y().find_label("Opening \u201cTrip\u201d\u2026"), nullptr) << "the page says so meanwhile";
    EXPECT_EQ(window.last_repaint_request, 0ms) << "the next step is asked for at once, not left to the pointer";
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    EXPECT_FALSE(app->opening().has_value());

    auto& state = *app->editor();
    ASSERT_TRUE(state.editing.magnet);
    const auto& items = state.doc.project.items;
    ASSERT_EQ(items.size(), 3u) << "the saved gap stays";
    EXPECT_TRUE(kavro_core::model::is_gap(items[1]));
    EXPECT_TRUE(state.editing.history.undo_steps().empty()) << "opening is no edit";
    for (int k = 0; k < 3; ++k) {
        frame();
    }
    EXPECT_FALSE(state.save_pending());
    EXPECT_EQ(store->saves, 0);
    EXPECT_EQ(store->documents["trip-1"], saved) << "the file is left as it was";
    // The user's next edit is the first step, and it leaves the gap it did not make.
    state.editing.pick = {};
    state.editing.pick.cut = 0;
    ASSERT_TRUE(state.delete_selection());
    ASSERT_EQ(state.editing.history.undo_steps().size(), 1u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(kavro_core::model::is_gap(items[0]));
    EXPECT_DOUBLE_EQ(items[0].end - items[0].start, 2);
    ASSERT_TRUE(state.undo().has_value());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(kavro_core::model::is_gap(items[1]));
}

// A project opened for the first time keeps the opened document as its first version, written by a job that can
// end before the editor is shown: History lists that version (the one Revert comes back to) from the start, as it
// does once the project is opened again.
TEST_F(Opening, TheFirstVersionWrittenWhileTheEditorIsBuiltIsListed) {
    app->open("trip-1");
    frame();
    store->release_opens();
    ASSERT_TRUE(app->jobs().wait(10s)) << "the opening's result is in";
    frame();  // builds the editor, and starts the job that writes its first version
    ASSERT_EQ(app->editor(), nullptr);
    ASSERT_TRUE(app->jobs().wait(10s)) << "the first version is written before the editor is shown";
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    frame();
    ASSERT_EQ(store->recorded, (std::vector<std::vector<std::string>>{{"Opened"}}));
    const auto& editing = app->editor()->editing;
    ASSERT_EQ(editing.versions.size(), 1u) << "the opened version is listed";
    EXPECT_EQ(editing.versions[0].id, "v1");
    EXPECT_EQ(editing.current_version, "v1");
}

namespace {

/// Project `id` (Trip) of own footage with `cuts` cuts (`editor_fixture::saved_cut`), those `gap` picks being gaps,
/// and the titles.
template <class Gap>
kavro_core::json::Value saved_own_project(int cuts, Gap gap, const std::vector<std::string>& titles,
                                          std::string_view id = "trip-1") {
    return *kavro_core::json::parse(editor_fixture::saved_project(id, "Trip", "own", cuts, gap, titles));
}

/// Whether a toast says what the opening left out.
bool says_left_out(const std::vector<Toast>& toasts, std::string_view sentence) {
    return std::any_of(toasts.begin(), toasts.end(), [&](const Toast& t) {
        return sentence.empty() ? t.text.find("left out") != std::string::npos : t.text == sentence;
    });
}

}  // namespace

// A project saved with gaps opens as saved with the magnet on: the gaps and the titles after them stay where they
// were. What the opening leaves out of a file (here titles beyond the 100 a project holds) is said once the editor
// is shown.
TEST_F(Opening, SavedGapsAndTheTitlesAfterThemStayAndWhatIsLeftOutIsSaid) {
    struct Case {
        const char* name;
        int extra_titles;  // titles over the first two cuts on lanes 1 to 9, the last past the 100 a project holds
        std::vector<std::pair<std::string, double>> kept;  // title id → start after opening (as saved)
        const char* said;                                  // the sentence of what was left out; empty when nothing was
        // Each case opens a project of its own: the save of the project the case before closed may still land.
        const char* project;
    };
    const std::vector<Case> cases = {
        {"titles over cuts after a gap stay",
         0,
         {{"front", 0.25}, {"after-first", 6.25}, {"after-second", 12.25}},
         "",
         "trip-1"},
        {"titles beyond what a project holds are said to be left out",
         98,
         {{"front", 0.25}, {"after-first", 6.25}, {"after-second", 12.25}},
         "The text \u201cx-97\u201d could not be kept and was left out.",
         "next-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts 2 and 5 are gaps.
        std::vector<std::string> titles = {editor_fixture::saved_title("front", 0.25),
                                           editor_fixture::saved_title("after-first", 6.25),
                                           editor_fixture::saved_title("after-second", 12.25)};
        for (int k = 0; k < c.extra_titles; ++k) {
            titles.push_back(editor_fixture::saved_title(fmt::format("x-{}", k), (k / 9) * 0.36, 0.3, 1 + k % 9));
        }
        store->documents[c.project] = saved_own_project(
            8, [](int k) { return k == 2 || k == 5; }, titles, c.project);
        store->release_opens();
        app->open(c.project);
        ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
        auto& state = *app->editor();
        ASSERT_TRUE(state.editing.magnet);
        ASSERT_EQ(state.doc.project.items.size(), 8u) << "the saved gaps stay";
        EXPECT_TRUE(state.editing.history.undo_steps().empty());
        for (const auto& [id, start] : c.kept) {
            const auto& layers = state.doc.overlays;
            const auto it = std::find_if(layers.begin(), layers.end(), [&](const auto& o) { return o.id == id; });
            ASSERT_NE(it, layers.end()) << id << " is kept";
            EXPECT_DOUBLE_EQ(it->start, start) << id;
        }
        frame();
        if (*c.said != '\0') {
            EXPECT_TRUE(says_left_out(app->toasts(), c.said)) << "the editor says what the opening left out";
        } else {
            EXPECT_FALSE(says_left_out(app->toasts(), "")) << "nothing is said when nothing was left out";
        }
        app->close_editor();
        ASSERT_TRUE(frames_until([&] { return app->editor() == nullptr; }));
    }
}

// A long track saved with every seventh cut a gap and many more titles than a project holds, one every ten cuts on
// one lane: it opens as saved with the magnet on, the first 100 titles are kept where they were saved (those on the
// black too), and the rest are said to be left out.
TEST_F(Opening, ALongTrackKeepsItsGapsAndTheTitlesAProjectHoldsWhereTheyWereSaved) {
    constexpr int CUTS = 2000;
    constexpr int TITLES = 200;
    const auto gap = [](int k) { return k % 7 == 6; };
    std::vector<std::string> titles;
    for (int j = 0; j < TITLES; ++j) {
        titles.push_back(editor_fixture::saved_title(fmt::format("t-{}", j), 20 * j + 0.25));
    }
    store->documents["trip-1"] = saved_own_project(CUTS, gap, titles);
    store->release_opens();
    app->open("trip-1");
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    const auto& state = *app->editor();
    ASSERT_EQ(state.doc.project.items.size(), std::size_t{CUTS}) << "the saved gaps stay";
    EXPECT_TRUE(state.editing.history.undo_steps().empty()) << "opening is no edit";
    const auto& layers = state.doc.overlays;
    ASSERT_EQ(layers.size(), kavro_core::overlays::MAX_OVERLAYS);
    for (int j = 0; j < 100; ++j) {
        const std::string id = fmt::format("t-{}", j);
        const auto it = std::find_if(layers.begin(), layers.end(), [&](const auto& o) { return o.id == id; });
        ASSERT_NE(it, layers.end()) << id << " is kept";
        EXPECT_DOUBLE_EQ(it->start, 20 * j + 0.25) << id;
    }
    frame();
    EXPECT_TRUE(says_left_out(app->toasts(),
                              "100 saved clips could not be kept and were left out: the text \u201ct-100\u201d, the "
                              "text \u201ct-101\u201d, the text \u201ct-102\u201d, the text \u201ct-103\u201d, "
                              "the text \u201ct-104\u201d and 95 more."));
}

// The marks the timeline reads of every cut (transitions, compound clips) come from the opening's job: the first
// editor frame draws a transition and a compound clip from them without reading the cuts again, and an edit after it
// is drawn from the cuts it changed.
TEST_F(Opening, TheFirstFrameDrawsTheMarksTheJobReadAndLaterEditsAreSeen) {
    // Cut k of the saved track starts at 2k s and lasts 2 s; `more` adds keys.
    auto cut = [](int k, std::string_view more) {
        return fmt::format(R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"c{}","kind":"image",)"
                           R"("pexelsId":0,"sourceUrl":""}},"videoOffset":0,"motion":{{"zoomFrom":1,"zoomTo":1,)"
                           R"("panX":0,"panY":0}},"keyword":""{}}})",
                           k, 2 * k, 2 * k + 2, k, more);
    };
    const std::string group = R"(,"compound":{"id":"grp","name":"Group"})";
    store->documents["trip-1"] = *kavro_core::json::parse(fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"trip-1","name":"Trip","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{},{},{},{},{}],)"
        R"("duration":10}})",
        cut(0, ""), cut(1, R"(,"transitionIn":{"type":"dissolve","duration":0.5})"), cut(2, R"(,"gap":true)"),
        cut(3, group), cut(4, group)));
    store->release_opens();
    app->open("trip-1");
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    auto& state = *app->editor();
    const auto& a11y = app->a11y();
    EXPECT_NE(a11y.find_label("Cut point 1 \u2192 2: Dissolve, 0.5 s"), nullptr) << "the transition is drawn";
    EXPECT_NE(a11y.find_label("Cut 4"), nullptr) << "the compound clip's box, at its first cut";
    EXPECT_EQ(a11y.find_label("Cut 5"), nullptr) << "no box of its own inside the compound clip";
    ASSERT_EQ(state.doc.project.items.size(), 5u) << "the saved gap stays";
    // The job read the marks of the saved track, which the frame drew.
    const auto& kept = state.timeline_view.marks;
    ASSERT_EQ(kept.size(), 1u) << "the frame read no marks of its own";
    EXPECT_TRUE(kept.front().describes(state.doc.project.items));

    // An edit: the compound clip ungrouped, a transition into the last cut.
    ASSERT_TRUE(state.edit({.label = "Edit"}, [](editor::edit::Snapshot s) {
        for (std::size_t i : {3u, 4u}) {
            (void)kavro_core::json::remove(s.items.edit(i).extra, "compound");
        }
        s.items.edit(4).extra["transitionIn"] = *kavro_core::json::parse(R"({"type":"dissolve","duration":1})");
        return s;
    }));
    frame();
    EXPECT_NE(a11y.find_label("Cut 5"), nullptr) << "the ungrouped cut has its own box";
    EXPECT_NE(a11y.find_label("Cut point 4 \u2192 5: Dissolve, 1.0 s"), nullptr) << "the new transition is drawn";
    EXPECT_NE(a11y.find_label("Cut point 1 \u2192 2: Dissolve, 0.5 s"), nullptr) << "the old one is still drawn";
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(kept.front().describes(state.doc.project.items));
}

// Leaving a project: the home lists and the last-opened card's pictures are read on jobs, and the home page shows
// the lists it had until the new ones arrive.
TEST_F(Opening, LeavingReadsTheHomeListsOffTheUiThread) {
    store->release_opens();
    app->open("trip-1");
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    store->add("new-3", "New", "2025-03-06T09:00:00.000Z");
    const std::size_t listed = store->threads_of(store->listers).size();

    app->close_editor();
    EXPECT_EQ(app->page(), Page(page::Home{}));
    EXPECT_EQ(app->home_projects().size(), 2u) << "the lists it had, until the new ones arrive";
    ASSERT_TRUE(frames_until([&] { return app->home_projects().size() == 3u; }));
    ASSERT_TRUE(frames_until([&] { return app->jobs().running() == 0; }));

    const auto listers = store->threads_of(store->listers);
    ASSERT_GT(listers.size(), listed);
    for (std::size_t i = listed; i < listers.size(); ++i) {
        EXPECT_NE(listers[i], std::this_thread::get_id()) << "listed off the UI thread";
    }
    const auto glancers = store->threads_of(store->glancers);
    EXPECT_FALSE(glancers.empty()) << "the last-opened card asked for its pictures";
    for (const auto& thread : glancers) {
        EXPECT_NE(thread, std::this_thread::get_id()) << "pictures read off the UI thread";
    }
}

// Opening another project straight from an open editor: the old editor goes as leaving drops it (its pending save
// written and its playhead kept, its document and undo steps freed on a job), once the new one is in place.
TEST_F(Opening, SwitchingStraightToAnotherEditorLetsTheOldOneGoAsLeavingDoes) {
    store->release_opens();
    app->open("trip-1");
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    ASSERT_TRUE(frames_until([&] { return app->jobs().running() == 0; }));
    auto& old = *app->editor();
    old.seek(0.5);
    old.doc.project.name = "Trip, renamed";
    old.touch();                               // a save is due
    const auto items = old.doc.project.items;  // shares the old document's list of cuts
    const int saves = store->saves;

    app->open("next-2");
    frame();
    EXPECT_EQ(app->editor()->id, "trip-1") << "the old editor stays until the new one is in place";
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr && app->editor()->id == "next-2"; }));
    ASSERT_TRUE(frames_until([&] { return app->jobs().running() == 0; }));
    EXPECT_EQ(app->prefs().playhead("trip-1"), 0.5) << "where the user was is kept";
    EXPECT_EQ(store->saves, saves + 1) << "the pending save was written";
    EXPECT_EQ(store->documents["trip-1"].as_object().at("name").as_string(), "Trip, renamed") << "nothing lost";
    const auto writers = store->threads_of(store->writers);
    ASSERT_FALSE(writers.empty());
    EXPECT_NE(writers.back(), std::this_thread::get_id()) << "written off the UI thread";
    // The sound's premix and the player hold parts of the document until their own threads let go.
    EXPECT_TRUE(frames_until([&] { return items.alone(); })) << "nothing keeps the old editor's document";
}

namespace {

// The home page's changes of the store over the fake store of `Opening`, with jobs on threads.
struct HomeChanges : Opening {
    std::size_t listed = 0;
    std::size_t changed = 0;
    void SetUp() override {
        Opening::SetUp();
        store->release_opens();
    }
    /// Notes how far the store's listers and changers have got, before an action.
    void mark() {
        listed = store->threads_of(store->listers).size();
        changed = store->threads_of(store->changers).size();
    }
    /// The store was changed and listed since `mark`, each time off the UI thread.
    void expect_off_the_ui_thread() {
        const auto listers = store->threads_of(store->listers);
        const auto changers = store->threads_of(store->changers);
        ASSERT_GT(listers.size(), listed);
        ASSERT_GT(changers.size(), changed);
        for (std::size_t i = listed; i < listers.size(); ++i) {
            EXPECT_NE(listers[i], std::this_thread::get_id()) << "listed off the UI thread";
        }
        for (std::size_t i = changed; i < changers.size(); ++i) {
            EXPECT_NE(changers[i], std::this_thread::get_id()) << "changed off the UI thread";
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& p : app->home_projects()) {
            out.push_back(p.name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> trash_names() const {
        std::vector<std::string> out;
        for (const auto& t : app->trashed()) {
            out.push_back(t.name);
        }
        return out;
    }
};

}  // namespace

// Renaming, moving to the trash, restoring, deleting forever and emptying the trash change the store and read the
// home lists again on a job: the page shows the lists it had until the new ones arrive on a later frame, and a
// refusal still says its sentence.
TEST_F(HomeChanges, ChangesAndTheListingAfterThemRunOffTheUiThread) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(KavroApp&)> act;
        Names projects;  ///< the home projects shown afterwards, by name
        Names trash;     ///< the trash shown afterwards
        std::optional<std::string> said;
    };
    const Case cases[] = {
        {"rename", [](KavroApp& a) { a.rename("trip-1", "Beach"); }, {"Beach", "Next"}, {}, std::nullopt},
        {"trash", [](KavroApp& a) { a.trash_projects({"trip-1"}); }, {"Next"}, {"Beach"}, std::nullopt},
        {"restore a project that is not in the trash",
         [](KavroApp& a) { a.restore("next-2"); },
         {"Next"},
         {"Beach"},
         "That didn\u2019t work: A project with this name is already there \u2014 rename or delete it first."},
        {"restore", [](KavroApp& a) { a.restore("trip-1"); }, {"Beach", "Next"}, {}, std::nullopt},
        {"trash both",
         [](KavroApp& a) {
             a.trash_projects({"trip-1", "next-2"});
         },
         {},
         {"Next", "Beach"},
         std::nullopt},
        {"delete forever", [](KavroApp& a) { a.delete_forever("trip-1"); }, {}, {"Next"}, std::nullopt},
        {"empty the trash", [](KavroApp& a) { a.empty_trash(); }, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Names before = names();
        const std::size_t toasts = app->toasts().size();
        mark();
        c.act(*app);
        EXPECT_EQ(names(), before) << "the lists it had, until the new ones arrive";
        ASSERT_TRUE(frames_until([&] { return app->jobs().running() == 0; }));
        EXPECT_EQ(names(), c.projects);
        EXPECT_EQ(trash_names(), c.trash);
        expect_off_the_ui_thread();
        if (c.said) {
            ASSERT_EQ(app->toasts().size(), toasts + 1);
            EXPECT_EQ(app->toasts().back().text, *c.said);
            EXPECT_TRUE(app->toasts().back().flagged);
        } else {
            EXPECT_EQ(app->toasts().size(), toasts);
        }
    }
}

// A change asked for while a listing is under way is made by the next listing's job, once the first is in, and in
// the order asked for: the page never shows what the older listing read over it, and a refused change says so.
TEST_F(HomeChanges, AChangeDuringAListingWaitsForItThenListsAgain) {
    store->hold_lists();
    app->refresh_later();
    app->rename("trip-1", "Beach");
    store->fail_next = StoreError{"shelf-failed", "Permission denied (os error 13)"};
    app->trash_projects({"next-2"});
    app->trash_projects({"trip-1"});
    frame();
    EXPECT_TRUE(store->threads_of(store->changers).empty()) << "nothing is changed while the listing reads";
    store->release_lists();
    ASSERT_TRUE(frames_until([&] { return app->jobs().running() == 0; }));
    EXPECT_EQ(names(), std::vector<std::string>{"Next"});
    EXPECT_EQ(trash_names(), std::vector<std::string>{"Beach"}) << "renamed, then moved to the trash";
    ASSERT_EQ(app->toasts().size(), 1u);
    EXPECT_EQ(app->toasts()[0].text, "That didn\u2019t work: Permission denied (os error 13)");
}

// The trash drawer shows the trash it had at once and the trash read afresh on a later frame.
TEST_F(HomeChanges, TheTrashDrawerReadsTheTrashOnAJob) {
    app->trash_projects({"trip-1"});
    ASSERT_TRUE(frames_until([&] { return app->jobs().running() == 0; }));
    const std::vector<std::string> elsewhere{"next-2"};
    ASSERT_TRUE(store->trash(elsewhere)) << "moved to the trash behind the page's back";
    const std::size_t listed_before = store->threads_of(store->listers).size();
    app->open_trash(true);
    EXPECT_TRUE(app->trash_open());
    EXPECT_EQ(trash_names(), std::vector<std::string>{"Trip"}) << "the trash it had";
    ASSERT_TRUE(frames_until([&] { return trash_names().size() == 2u; }));
    const auto listers = store->threads_of(store->listers);
    ASSERT_GT(listers.size(), listed_before);
    EXPECT_NE(listers.back(), std::this_thread::get_id()) << "read off the UI thread";
}

// An opening that the user overtook (another project opened, the page left, the project closed) never brings its
// editor: its late result is dropped.
TEST_F(Opening, AnOverturnedOpeningsResultIsDropped) {
    struct Case {
        const char* name;
        std::function<void(KavroApp&)> then;
        std::optional<std::string> editor;
        Page page;
    };
    const Case cases[] = {
        {"another project opened", [](KavroApp& a) { a.open("next-2"); }, "next-2", page::Project{"next-2"}},
        {"back home", [](KavroApp& a) { a.go(page::Home{}); }, std::nullopt, page::Home{}},
        {"project closed", [](KavroApp& a) { a.close_editor(); }, std::nullopt, page::Home{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->hold_opens();
        app->open("trip-1");
        frame();
        c.then(*app);
        frame();
        store->release_opens();
        ASSERT_TRUE(app->jobs().wait(10s)) << "both results are in";
        // The editor of the later project, if any, comes a step per frame.
        EXPECT_TRUE(frames_until([&] { return !app->opening().has_value(); }));
        frame();
        EXPECT_EQ(app->page(), c.page);
        EXPECT_EQ(app->editor() != nullptr ? std::optional(app->editor()->id) : std::nullopt, c.editor);
        EXPECT_FALSE(app->opening().has_value());
        app->close_editor();
        frame();
    }
}
