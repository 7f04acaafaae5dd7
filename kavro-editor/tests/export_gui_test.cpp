// The export window driven headlessly through the accessibility tree over a project of a generated clip: the
// card opens from the editor's Export button, its drop-downs change the resolution, format and codec, the folder
// comes from a canned dialog, the export runs on its worker while frames go on, and the finished view lists what
// was written; a cancel in the middle leaves no file behind and says so.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include "../../kavro-export/tests/frame_checks.h"
#include "editor_fixture.h"
#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "support/drive.h"
#include "support/toast_time.h"

namespace fs = std::filesystem;
namespace ew = kavro_editor::editor::export_window;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

void make_clip(const fs::path& file, double seconds) {
    ASSERT_TRUE(
        support::ffmpeg_made(file.parent_path(), file.filename().string(),
                             {"-f", "lavfi", "-i", fmt::format("testsrc=size=640x360:rate=30:duration={}", seconds),
                              "-c:v", "libx264", "-g", "30", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}))
        << "ffmpeg could not make " << file;
}

std::string project(double seconds) {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Trip","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"c","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/clip.mp4","localPath":"media/clip.mp4","width":640,"height":360}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],"duration":{}}})",
        seconds, seconds);
}

// The codec and the picture size of a file's first video stream, as ffprobe reads it.
std::string probed(const fs::path& file) {
    const auto out = kavro_os::process::run_output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                    "stream=codec_name,width,height", "-of", "csv=p=0", file.string()},
                                                   1 << 12);
    if (!out || out->exit_code != 0) return {};
    std::string s = out->out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

class ExportGui : public ::testing::Test {
  protected:
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-export-gui");
    fs::path out = data / "out";
    kavro_os::window::Headless window{1440, 940};
    support::ToastTime toast_time;  ///< outlives the application, whose toasts it holds
    std::unique_ptr<app::KavroApp> app;
    support::Drive drive;

    void open(double seconds) {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        make_clip(folder / "media" / "clip.mp4", seconds);
        editor_fixture::write_project(data / "projects", "p1", project(seconds));
        fs::create_directories(out);
        app = std::make_unique<app::KavroApp>(app::Folders{data / "data", data / "projects"}, window,
                                              app::JobMode::Inline);
        app->set_dialogs(app::Dialogs::canned({}, out));
        toast_time.hold(*app);
        drive.app = app.get();
        frame();
        app->open("p1");
        frame();
        frame();
        ASSERT_NE(app->editor(), nullptr);
    }
    void TearDown() override {
        app.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    void frame() { window.frame(drive); }
    const ui::a11y::Node* node(std::string_view label, std::optional<Role> role = Role::Button) {
        return support::last_node(app->a11y(), label, role);
    }
    const ui::a11y::Node* node_starting(std::string_view prefix) {
        const ui::a11y::Node* found = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.starts_with(prefix)) found = &n;
        }
        return found;
    }
    void click(const ui::a11y::Node* n, std::string_view what) {
        ASSERT_NE(n, nullptr) << "no node " << what;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    // Opens a drop-down by its shown text and picks the option whose line starts with `option`.
    void choose(std::string_view field, std::string_view option) {
        click(node(field), field);
        click(node_starting(option), option);
    }
    editor::ExportWin& win() { return *app->editor()->export_win; }
    // Runs frames until the export has ended; the largest share seen while it ran, and whether a live picture
    // reached the window.
    std::pair<float, bool> run_to_end() {
        float most = 0;
        bool live = false;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (win().running && std::chrono::steady_clock::now() < give_up) {
            most = std::max(most, win().running->share());
            live = live || win().live_tex.has_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame();
        }
        EXPECT_FALSE(win().running.has_value()) << "the export never ended";
        frame();
        return {most, live};
    }
    // Whether a toast with exactly this text is on screen.
    bool toast_shown(std::string_view text) { return node(text, Role::Label) != nullptr; }
    std::vector<std::string> names_in(const fs::path& dir) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The video packets of a file's first video stream, as ffprobe counts them; -1 when it cannot be read.
int video_packets(const fs::path& file) {
    const auto out =
        kavro_os::process::run_output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                                       "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file.string()},
                                      1 << 12);
    if (!out || out->exit_code != 0) return -1;
    try {
        return std::stoi(out->out);
    } catch (const std::exception&) {
        return -1;
    }
}

// A worker for the export window's run that ends only when the test lets it, or when it is asked to stop: what
// these tests look at is who keeps the run and what is told of it, not the engine.
struct HeldWorker {
    std::mutex lock;
    std::condition_variable_any released_or_stopped;
    bool released = false;  ///< guarded by `lock`
    bool stopped = false;   ///< guarded by `lock`: the worker was asked to stop before it was let go

    void release() {
        {
            const std::lock_guard hold(lock);
            released = true;
        }
        released_or_stopped.notify_all();
    }
    bool was_stopped() {
        const std::lock_guard hold(lock);
        return stopped;
    }
};

// A run of the window named "Trip" whose worker is `held`; it ends as a success with no files.
ew::Running held_run(const std::shared_ptr<HeldWorker>& held, std::function<void()> wake) {
    ew::Running run;
    run.name = "Trip";
    run.started = std::chrono::steady_clock::now();
    run.worker = kavro_core::work::start(
        run.cells->outcome,
        [held](const std::stop_token& stop) -> ew::Outcome {
            std::unique_lock hold(held->lock);
            if (!held->released_or_stopped.wait(hold, stop, [&] { return held->released; })) {
                held->stopped = true;
                return tl::make_unexpected(kavro_export::job::ExportError::cancelled());
            }
            return std::pair{kavro_export::job::ExportResult{}, std::vector<fs::path>{}};
        },
        std::move(wake));
    return run;
}

// Caps the size of any file this process writes, as a full disk would stop a write in the middle: writes past the
// cap fail with EFBIG instead of raising SIGXFSZ. The old cap and signal handling come back when it is dropped.
class FileSizeCap {
  public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = old_;
        capped.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    [[nodiscard]] bool set() const { return set_; }

  private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
    bool set_ = false;
};

}  // namespace

TEST_F(ExportGui, ChosenSettingsAreExportedAndTheFilesListed) {
    open(2);
    click(node("Export"), "the editor's Export button");
    ASSERT_TRUE(app->editor()->export_win.has_value()) << "the card opens";
    ASSERT_NE(node("Export", Role::Label), nullptr);

    choose("1080p", "480p \u2014 854\u00d7480");
    EXPECT_EQ(win().settings.resolution, "480p");
    choose("mp4", "mov \u2014 ");
    EXPECT_EQ(win().settings.format, "mov");
    choose("H.264", "HEVC \u2014 ");
    EXPECT_EQ(win().settings.codec, "hevc");
    EXPECT_EQ(win().settings.format, "mov") << "MOV takes HEVC";

    click(node((data / "projects" / "p1" / "exports").string()), "the folder field");
    EXPECT_EQ(win().folder, out) << "the canned folder dialog answered";
    ASSERT_NE(node_starting("Trip.mov"), nullptr) << "the planned file is listed";

    click(node("Export"), "the card's Export button");
    ASSERT_TRUE(win().running.has_value()) << "the export runs on its worker";
    ASSERT_NE(node("Keep editing"), nullptr);
    const auto [most, live] = run_to_end();
    EXPECT_GT(most, 0.0f) << "progress advanced while frames went on";
    EXPECT_TRUE(live) << "the live picture reached the window";

    ASSERT_TRUE(win().result.has_value());
    ASSERT_TRUE(win().result->has_value()) << win().result->error().message;
    EXPECT_NE(node("Saved", Role::Label), nullptr) << "the finished view";
    EXPECT_NE(node("Trip.mov"), nullptr) << "the written file is listed";
    EXPECT_EQ(probed(out / "Trip.mov"), "hevc,854,480");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"Trip credits.txt", "Trip.mov"})) << "the video and its credits";

    // The result player plays the first second of the file.
    // The player opens its file on its own thread; the finished view shows at once.
    ASSERT_TRUE(win().player.has_value());
    const auto opening = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (node("Play the export") == nullptr && std::chrono::steady_clock::now() < opening) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    EXPECT_FALSE(win().player->broken());
    click(node("Play the export"), "Play the export");
    const auto first = win().player->frame();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        frame();
    }
    EXPECT_GT(win().player->time(), 0.9);
    ASSERT_TRUE(win().player->frame().has_value());
    EXPECT_NE(first ? first->first : 0, win().player->frame()->first) << "the picture moved on";
    EXPECT_NE(node("Pause the export"), nullptr);

    // The settings and folder come back the next time the card opens.
    click(node("Done"), "Done");
    EXPECT_FALSE(app->editor()->export_win.has_value());
    ew::open(app->editor_services());
    frame();
    EXPECT_EQ(win().settings.codec, "hevc");
    EXPECT_EQ(win().settings.resolution, "480p");
    EXPECT_EQ(win().folder, out);
}

// The card opened again over a finished export (the Export button, or an outside app's export tool) starts afresh
// and gives back the pictures the last result's card showed: an editor exporting again and again keeps one.
TEST_F(ExportGui, OpeningTheCardAgainGivesBackTheLastResultsPictures) {
    open(1);
    click(node("Export"), "the editor's Export button");
    click(node("Export"), "the card's Export button");
    run_to_end();
    ASSERT_TRUE(win().result.has_value() && win().result->has_value());
    ASSERT_TRUE(win().player.has_value());
    const auto opening = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!win().player->frame() && std::chrono::steady_clock::now() < opening) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    ASSERT_TRUE(win().player->frame().has_value()) << "the finished view shows the file's first picture";
    std::vector<kavro_os::window::TextureId> held{win().player->frame()->second.id};
    if (win().cover_tex) held.push_back(win().cover_tex->second.id);

    ew::open(app->editor_services());
    frame();
    EXPECT_FALSE(win().result.has_value()) << "the card opened again starts afresh";
    for (const auto id : held) {
        SCOPED_TRACE(id);
        EXPECT_NE(std::find(window.freed_textures.begin(), window.freed_textures.end(), id),
                  window.freed_textures.end())
            << "the last result's picture is freed";
    }
}

TEST_F(ExportGui, CancelInTheMiddleLeavesNoFileAndSaysSo) {
    open(8);
    ew::open(app->editor_services());
    win().folder = out;
    frame();
    click(node("Export"), "Export");
    ASSERT_TRUE(win().running.has_value());
    // Wait for the first frames to be made, then cancel.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (win().running && win().running->share() <= 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
    }
    ASSERT_TRUE(win().running.has_value()) << "the export ended before it could be cancelled";

    ew::start(app->editor_services());
    EXPECT_NE(std::find_if(app->toasts().begin(), app->toasts().end(),
                           [](const auto& t) { return t.text.starts_with("An export is already running"); }),
              app->toasts().end())
        << "a second export is refused while one runs";

    click(node("Cancel"), "Cancel");
    EXPECT_NE(node("Cancelling\u2026"), nullptr);
    run_to_end();
    ASSERT_TRUE(win().result.has_value());
    ASSERT_FALSE(win().result->has_value());
    EXPECT_EQ(win().result->error().kind, kavro_export::job::ExportError::Kind::Cancelled);
    EXPECT_NE(node("Export cancelled.", Role::Label), nullptr);
    EXPECT_TRUE(names_in(out).empty()) << "no partial file is left";
}

// Closing the app while an export runs cancels it and waits for it: no partial file, no thread left working.
TEST_F(ExportGui, ClosingTheAppInTheMiddleCancelsTheExport) {
    open(8);
    ew::open(app->editor_services());
    win().folder = out;
    frame();
    click(node("Export"), "Export");
    ASSERT_TRUE(win().running.has_value());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (win().running && win().running->share() <= 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
    }
    ASSERT_TRUE(win().running.has_value()) << "the export ended before the app closed";
    app.reset();
    EXPECT_TRUE(names_in(out).empty()) << "no partial file is left";
}

// A preset saved through the naming row is kept in the preferences, listed as the user's own, and choosing it
// brings its settings back after they were changed.
TEST_F(ExportGui, SavedPresetIsListedAndAppliesFromTheList) {
    open(1);
    ew::open(app->editor_services());
    frame();
    choose("1080p", "480p \u2014 854\u00d7480");
    choose("H.264", "HEVC \u2014 ");
    ASSERT_EQ(win().settings.resolution, "480p");
    ASSERT_EQ(win().settings.codec, "hevc");

    choose("Your own settings", "Save these settings as a preset\u2026");
    ASSERT_TRUE(win().preset_name.has_value()) << "the naming row is shown";
    ASSERT_NE(node("Preset name", Role::TextField), nullptr);
    // As the window would between the user's keys: only the frames the app asks for are drawn. The field takes
    // the keyboard in the frame after it first shows, so without that frame the first key typed was lost.
    for (int i = 0; i < 10 && window.last_repaint_request.count() >= 0 &&
                    window.last_repaint_request <= std::chrono::milliseconds(17);
         ++i) {
        frame();
    }
    window.type_text(drive, "Small HEVC");
    frame();
    EXPECT_EQ(*win().preset_name, "Small HEVC") << "the name field took the typed text";
    click(node("Save"), "the preset's Save button");
    EXPECT_FALSE(win().preset_name.has_value()) << "the naming row closes";
    ASSERT_FALSE(win().presets.empty());
    EXPECT_EQ(win().presets.front().first, "Small HEVC");
    EXPECT_NE(node("Small HEVC"), nullptr) << "the preset field shows the saved preset";

    choose("480p", "1080p \u2014 ");
    choose("HEVC", "H.264 \u2014 ");
    ASSERT_EQ(win().settings.resolution, "1080p");
    ASSERT_EQ(win().settings.codec, "avc");

    const auto* field = node_starting("YouTube");
    if (field == nullptr) field = node("Your own settings");
    click(field, "the preset field");
    click(node_starting("Small HEVC"), "the saved preset in the list");
    EXPECT_EQ(win().settings.resolution, "480p");
    EXPECT_EQ(win().settings.codec, "hevc");

    // The preset is remembered: a new card lists it again.
    click(node("Cancel"), "Cancel");
    ew::open(app->editor_services());
    frame();
    ASSERT_FALSE(win().presets.empty());
    EXPECT_EQ(win().presets.front().first, "Small HEVC");
}

// The vertical platforms' preset sets no shape: on a 16:9 project the window says the file keeps that shape and where
// to make the video vertical. Before, a 1920×1080 file was made with nothing said. A vertical project needs no word.
TEST_F(ExportGui, TheVerticalPresetSaysTheVideoKeepsTheProjectsShape) {
    open(1);
    const std::string note =
        "The video keeps this project\u2019s 16:9 shape (1920\u00d71080). To make it vertical, choose 9:16 with the "
        "shape button under the player or in Project settings.";
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "9:16" : "16:9");
        if (vertical) {
            ASSERT_TRUE(app->editor()->change_frame("9:16", std::nullopt));
            frame();
        }
        ew::open(app->editor_services());
        frame();
        EXPECT_EQ(node_starting("The video keeps"), nullptr) << "nothing said before the preset is chosen";
        const auto* field = node_starting("YouTube");
        if (field == nullptr) field = node("Your own settings");
        click(field, "the preset field");
        click(node_starting("Shorts"), "the vertical platforms' preset");
        frame();
        ASSERT_EQ(win().settings.resolution, "1080p");
        if (vertical) {
            EXPECT_EQ(node_starting("The video keeps"), nullptr);
        } else {
            EXPECT_NE(node(note, std::nullopt), nullptr);
        }
        click(node("Cancel"), "Cancel");
    }
}

// A write that fails in the middle of the export (the disk fills up) ends it with one sentence on the card and
// removes the partial file; the window keeps working and the next export, with room again, succeeds.
TEST_F(ExportGui, AWriteFailingInTheMiddleSaysSoAndLeavesNoPartialFile) {
    open(4);
    ew::open(app->editor_services());
    win().folder = out;
    // Small pictures, which still pass the cap within the first second: the size of the file is what fails.
    win().settings.resolution = "480p";
    frame();
    {
        FileSizeCap cap(256 * 1024);
        ASSERT_TRUE(cap.set());
        click(node("Export"), "Export");
        ASSERT_TRUE(win().running.has_value());
        run_to_end();
    }
    ASSERT_TRUE(win().result.has_value());
    ASSERT_FALSE(win().result->has_value()) << "the export cannot have fitted under the cap";
    const auto& error = win().result->error();
    EXPECT_EQ(error.kind, kavro_export::job::ExportError::Kind::Failed);
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(error.message.find('\n'), std::string::npos) << "one sentence: " << error.message;
    EXPECT_NE(node(fmt::format("Export failed: {}", error.message), Role::Label), nullptr) << error.message;
    EXPECT_TRUE(names_in(out).empty()) << "no partial file is left";

    click(node("Export"), "Export again");
    ASSERT_TRUE(win().running.has_value()) << "the window starts another export";
    run_to_end();
    ASSERT_TRUE(win().result.has_value());
    ASSERT_TRUE(win().result->has_value()) << win().result->error().message;
    EXPECT_NE(node("Trip.mp4"), nullptr);
}

// The track heads' hide switch reaches the export: with the main track hidden the exported frames lack its clip,
// as the preview does; shown again, the next export has it.
TEST_F(ExportGui, AHiddenTrackIsMissingFromTheExportedFrames) {
    open(1);
    struct Case {
        const char* what;
        const char* head;  // the head button clicked before exporting; none for the first export
        bool picture;
    };
    const Case cases[] = {
        {"shown", nullptr, true},
        {"hidden", "Hide Pictures in the preview", false},
        {"shown again", "Show Pictures in the preview", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.head != nullptr) {
            click(node(c.head), c.head);
        }
        const fs::path dir = out / c.what;
        fs::create_directories(dir);
        ew::open(app->editor_services());
        frame();
        win().folder = dir;
        // Small pictures: whether the clip is in them does not depend on their size.
        win().settings.resolution = "480p";
        frame();
        click(node("Export"), "the card's Export button");
        (void)run_to_end();
        ASSERT_TRUE(win().result.has_value() && win().result->has_value());
        click(node("Done"), "Done");
        const auto f = export_test::frame_of(dir / "Trip.mp4", 0.5);
        ASSERT_FALSE(f.empty());
        double sum = 0;
        for (std::size_t i = 0; i < f.size(); i += 4) sum += f[i] + f[i + 1] + f[i + 2];
        const double mean = sum / static_cast<double>(f.size() / 4 * 3);
        if (c.picture) {
            EXPECT_GT(mean, 40) << "the clip's test picture";
        } else {
            EXPECT_LT(mean, 5) << "black: nothing is drawn from the hidden track";
        }
    }
}

// "Keep editing" promises that the export goes on; leaving its project keeps that promise, in either edition: the
// export works from its own copy of the document, runs to its end with the project closed, and its end is told on
// the page the user went to.
TEST_F(ExportGui, AnExportInTheBackgroundGoesOnToItsEndWhenItsProjectIsLeft) {
    const std::uint8_t before = flavor::FLAVOR.load();
    for (const std::uint8_t edition : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(edition == 0 ? "the editor edition" : "the assistant edition");
        flavor::FLAVOR.store(edition);
        open(2);
        ew::open(app->editor_services());
        win().folder = out;
        frame();
        click(node("Export"), "Export");
        ASSERT_TRUE(win().running.has_value());
        click(node("Keep editing"), "Keep editing");
        ASSERT_TRUE(win().background);

        click(node("Projects"), "the editor's back arrow");
        EXPECT_EQ(app->editor(), nullptr) << "the project was left";
        EXPECT_TRUE(std::holds_alternative<app::page::Home>(app->page()));
        // Its end is told by a toast on this page, however it ends.
        const auto told = [&] {
            const auto& toasts = app->toasts();
            return std::find_if(toasts.begin(), toasts.end(),
                                [](const auto& t) { return t.text.starts_with("The export"); }) != toasts.end();
        };
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!told() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame();
        }
        frame();
        EXPECT_TRUE(toast_shown("The export is done: Trip")) << "the export went on to its end";
        EXPECT_EQ(video_packets(out / "Trip.mp4"), 60) << "the whole 2 s at 30 frames a second";
        EXPECT_FALSE(export_test::frame_of(out / "Trip.mp4", 1.9).empty()) << "its last frames read back";

        app.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    flavor::FLAVOR.store(before);
}

// Opening the project again while its export goes on shows the export still going, in the background of its
// window, which tells its end as ever; quitting while an export of a left project goes on stops it and waits for
// it, as quitting does with an export in an open project.
TEST_F(ExportGui, AnExportGoingOnComesBackWithItsProjectAndStopsWithTheApp) {
    open(2);
    ew::open(app->editor_services());
    frame();
    const auto wake = app->editor_services().gui.window().waker();
    const auto first = std::make_shared<HeldWorker>();
    win().running = held_run(first, wake);
    win().background = true;
    frame();

    click(node("Projects"), "the editor's back arrow");
    ASSERT_EQ(app->editor(), nullptr);
    app->open("p1");
    frame();
    frame();
    ASSERT_NE(app->editor(), nullptr);
    ASSERT_TRUE(app->editor()->export_win.has_value()) << "the export window is back with its run";
    EXPECT_TRUE(win().running.has_value());
    EXPECT_TRUE(win().background);
    EXPECT_FALSE(first->was_stopped());
    ew::open(app->editor_services());
    frame();
    EXPECT_NE(node("Keep editing"), nullptr) << "opened, the window shows the export still going";
    click(node("Keep editing"), "Keep editing");

    first->release();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (win().running && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
        frame();
    }
    ASSERT_FALSE(win().running.has_value()) << "the export never ended";
    frame();
    EXPECT_TRUE(toast_shown("The export is done: Trip"));

    const auto second = std::make_shared<HeldWorker>();
    win().running = held_run(second, wake);
    win().background = true;
    frame();
    click(node("Projects"), "the editor's back arrow");
    EXPECT_FALSE(second->was_stopped()) << "leaving let it go on";
    app.reset();
    EXPECT_TRUE(second->was_stopped()) << "quitting asked the export to stop and waited for it";
}
