// The screen recorder's flow in the editor, driven headlessly through real frames: what the window shows around
// the moment the capture starts, and while the recording runs.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_capture/camera.h"
#include "kavro_core/json.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_test/paths.h"
#include "support/app_on_project.h"
#include "support/drive.h"
#include "support/portal.h"
#include "support/pulse.h"
#include "support/wait.h"

namespace record_screen_gui_test {

using kavro_capture::Access;
using kavro_capture::Need;
using kavro_editor::editor::record_screen::Phase;
using kavro_editor::editor::record_screen::SourceKey;

namespace {

// Points DISPLAY at a display that isn't there for the fixture's life, so no capture can start on a real one.
class NoDisplay {
  public:
    NoDisplay() {
        if (const char* d = std::getenv("DISPLAY")) old_ = d;
        ::setenv("DISPLAY", ":1023", 1);
    }
    NoDisplay(const NoDisplay&) = delete;
    NoDisplay& operator=(const NoDisplay&) = delete;
    ~NoDisplay() {
        if (old_) {
            ::setenv("DISPLAY", old_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }

  private:
    std::optional<std::string> old_;
};

struct Recorder : support::AppOnProject {
    void SetUp() override {
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        // The recorder's flow is looked at here, not what this machine gives a recording.
        state->screen_ui.check = [](Need, const std::string&, const std::optional<std::string>&) {
            return Access::Allowed;
        };
        app->show_feedback_trigger();
        frame();
    }
    [[nodiscard]] bool shows(std::string_view label) const { return support::last_node(app->a11y(), label) != nullptr; }
    // The recorder opened with the microphone and the computer's sound on, where no sound server answers, its
    // countdown quick and a source picked (no display here to list one).
    void open_where_no_sound_server_answers() {
        auto& s = state->screen_ui;
        s.check = [](Need need, const std::string&, const std::optional<std::string>&) {
            return need == Need::Microphone ? Access::Denied : Access::Allowed;
        };
        s.quick_countdown = true;
        s.mic = true;
        s.system_sound = true;
        s.keys = false;
        state->open_screen_recorder();
        s.picked_source = SourceKey{};
    }
    // The countdown disc's number in the frame just drawn; none when no disc is drawn.
    [[nodiscard]] std::optional<int> disc() const {
        for (int n = 0; n <= 3; ++n) {
            if (shows(fmt::format("Recording starts in {}", n))) return n;
        }
        return std::nullopt;
    }

    NoDisplay no_display;
};

}  // namespace

TEST_F(Recorder, TheCountdownDiscIsOffTheScreenInTheFrameBeforeTheCaptureStarts) {
    auto& s = state->screen_ui;
    s.quick_countdown = true;
    s.mic = false;  // no sound server here: the microphone's own test below has one
    s.picked_source = SourceKey{};
    state->start_screen_recording();
    ASSERT_EQ(s.phase, Phase::CountingDown);
    // One entry per frame drawn while counting down: the disc it showed.
    std::vector<std::optional<int>> shown;
    ASSERT_TRUE(frames_until([&] {
        if (s.phase != Phase::CountingDown) return true;
        shown.push_back(disc());
        return false;
    }));
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::optional<int>(1)), shown.end()) << "the 1 was shown";
    EXPECT_EQ(shown.back(), std::nullopt) << "the screen the capture first grabs shows no countdown";
    // No display here: the start fails, says so in the reopened panel and the recorder is idle again.
    EXPECT_EQ(s.phase, Phase::Idle);
    EXPECT_TRUE(s.open);
    EXPECT_TRUE(s.error.has_value());
}

// The microphone opens when Start is pressed, before the countdown: its level moves while the countdown runs, and
// the capture that follows only hands it the recording's clock. One that can't be opened is said and nothing
// starts; a capture that fails to start closes it again.
TEST_F(Recorder, TheMicrophoneOpensAtStartBeforeTheCountdownAndOneThatCantBeOpenedStartsNothing) {
    auto pulse = kavro_capture_testing::Pulse::start();
    ASSERT_TRUE(pulse.has_value()) << "PulseAudio did not start";
    auto& s = state->screen_ui;
    s.quick_countdown = true;
    s.picked_source = SourceKey{};
    s.mic = true;
    s.system_sound = false;
    std::vector<Phase> opened_in;  // the phase at each opening of a sound
    bool refuse = false;
    s.sound_devices.open = [&](kavro_capture::sound::Spec spec, std::shared_ptr<kavro_capture::clock::SharedClock> c)
        -> tl::expected<kavro_capture::sound::Recorder, kavro_capture::CaptureError> {
        opened_in.push_back(s.phase);
        if (refuse) return tl::unexpected(kavro_capture::CaptureError::failed("The microphone can't be started."));
        return kavro_capture::sound::start(std::move(spec), std::move(c));
    };
    const auto said = [&](std::string_view text) {
        const auto& toasts = app->toasts();
        return std::any_of(toasts.begin(), toasts.end(), [&](const auto& t) { return t.text == text; });
    };

    state->start_screen_recording();
    ASSERT_EQ(s.phase, Phase::CountingDown);
    EXPECT_EQ(opened_in, std::vector<Phase>{Phase::Idle}) << "opened by Start itself";
    ASSERT_EQ(s.sounds.size(), 1u);
    EXPECT_TRUE(s.sounds[0].first) << "the microphone is held through the countdown";
    // No frame is drawn meanwhile, so the countdown waits: a tone heard by the default microphone (the test
    // server's output monitor) moves its level before any capture.
    bool played = false;
    std::thread tone([&] { played = pulse->play_tone(440, 1.0); });
    const bool moved = kavro_capture_testing::wait_until([&] { return s.sounds[0].second.level() > 0.1f; });
    tone.join();
    EXPECT_TRUE(played);
    EXPECT_TRUE(moved) << "the meter moves during the countdown";
    // No display here: the capture fails to start and the microphone is closed with it.
    ASSERT_TRUE(frames_until([&] { return s.phase != Phase::CountingDown; }));
    EXPECT_EQ(s.phase, Phase::Idle);
    EXPECT_TRUE(s.sounds.empty());
    EXPECT_EQ(opened_in.size(), 1u) << "the capture opens no microphone of its own";

    // A microphone that can't be opened: said, and no countdown.
    refuse = true;
    s.error.reset();
    state->start_screen_recording();
    EXPECT_EQ(s.phase, Phase::Idle);
    EXPECT_TRUE(s.sounds.empty());
    frame();
    EXPECT_TRUE(said("No microphone was found.")) << "said as the voiceover recorder says it";
    EXPECT_EQ(disc(), std::nullopt);
    s.open = false;
    frame();
}

TEST_F(Recorder, WhileRecordingTheWindowShowsTheBarAndNothingThatFloatsOverTheEditor) {
    ASSERT_TRUE(shows("Send feedback")) << "the feedback button floats over the editor";
    auto& s = state->screen_ui;
    s.phase = Phase::Recording;  // the bar needs no running capture to be drawn
    frame();
    EXPECT_TRUE(shows("Kavro recording"));
    EXPECT_FALSE(shows("Send feedback")) << "it would be recorded over the recorded screen";
    EXPECT_FALSE(shows("Record screen")) << "the editor is not drawn under the bar";
    s.phase = Phase::Idle;
    frame();
    EXPECT_TRUE(shows("Send feedback"));
}

TEST_F(Recorder, TheInWindowMenuStripLeavesTheBarWholeAndComesBackAfterIt) {
    app->show_menu_bar();
    frame();
    ASSERT_TRUE(shows("File")) << "the menu strip is drawn over the editor";
    auto& s = state->screen_ui;
    s.phase = Phase::Recording;
    frame();
    const auto* bar = support::last_node(app->a11y(), "Kavro recording");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->bounds.min_y, 0) << "the bar starts at the window's top";
    EXPECT_FALSE(shows("File")) << "no menu strip over the bar";
    EXPECT_TRUE(shows("Stop"));
    s.phase = Phase::Idle;
    frame();
    EXPECT_TRUE(shows("File"));
}

TEST_F(Recorder, TheWindowBecomesASmallBarAtTheTopWhileRecordingAndComesBackWhereItWas) {
    const kavro_os::window::Placement was{120, 80, 1440, 940, 1920};
    window.placement_now = was;
    auto& s = state->screen_ui;
    s.phase = Phase::Recording;
    frame();
    ASSERT_TRUE(window.in_bar);
    const float ppp = window.pixels_per_point();
    const int w = static_cast<int>(std::lround(300 * ppp));
    EXPECT_EQ(*window.placement_now,
              (kavro_os::window::Placement{(1920 - w) / 2, 40, w, static_cast<int>(std::lround(52 * ppp)), 1920}))
        << "centred at the top of its screen";
    frame();
    EXPECT_TRUE(window.in_bar);
    s.phase = Phase::Idle;  // as the stop leaves it
    frame();
    EXPECT_FALSE(window.in_bar);
    EXPECT_EQ(window.placement_now, was);
    EXPECT_FALSE(s.bar_rect.has_value());
    // With the quick countdown (the tests' recordings) the window stays as it is.
    s.quick_countdown = true;
    s.phase = Phase::Recording;
    frame();
    EXPECT_FALSE(window.in_bar);
    s.phase = Phase::Idle;
    frame();
}

TEST_F(Recorder, AChosenCameraRunsWhileThePanelIsOpenAndIsPlacedAsALayerOfItsOwn) {
    auto& s = state->screen_ui;
    s.devices.list = [] { return std::vector<kavro_capture::Camera>{{"/dev/video7", "Desk camera"}}; };
    s.devices.open = [](const std::string&) {
        return kavro_capture::camera::CameraRun::open_input(
            {"lavfi", "color=c=red:size=320x180:rate=30,format=yuv420p,realtime", {}});
    };
    state->open_screen_recorder();
    frame();
    ASSERT_TRUE(s.open);
    const auto* camera = support::last_node(app->a11y(), "Camera");
    ASSERT_NE(camera, nullptr);
    window.click(drive, camera->bounds.min_x + 10, camera->bounds.center_y());
    frame();
    EXPECT_EQ(s.camera, std::optional<std::string>("/dev/video7"));
    ASSERT_TRUE(frames_until([&] { return s.camera_run && s.camera_run->preview().has_value(); }));
    EXPECT_TRUE(shows("Camera to use: Desk camera"));
    ASSERT_TRUE(frames_until([&] { return s.bubble_texture.has_value(); })) << "the panel's preview has its picture";

    // A recording made with it: the camera file written on a clock of its own here, as the capture writes it.
    auto clock = std::make_shared<kavro_capture::clock::SharedClock>();
    const auto media = state->doc.folder / "media";
    std::filesystem::create_directories(media);
    s.camera_run->begin(media / "local-rec-00000000000a-camera.mp4", clock);
    clock->start(kavro_capture::clock::host_now());
    const double t0 = kavro_capture::clock::host_now();
    ASSERT_TRUE(frames_until([&] { return kavro_capture::clock::host_now() > t0 + 1.0; }));
    auto cam = s.camera_run->finish();
    ASSERT_TRUE(cam.has_value() && cam->has_value());
    // The screen video: a copy of the camera file stands in for it.
    std::filesystem::copy_file((*cam)->file, media / "local-rec-00000000000a.mp4");
    kavro_editor::editor::record_screen::Made made;
    made.video = media / "local-rec-00000000000a.mp4";
    made.title = "local-rec-00000000000a";
    made.width = 1280;
    made.height = 720;
    made.camera.emplace((*cam)->file, 0.0);
    kavro_capture::Source screen;
    screen.frame_width = 1280;
    screen.frame_height = 720;
    made.bubble = kavro_editor::editor::record_screen::bubble_over(s.bubble, screen);
    // The bubble window opened at its default place (no screen is listed here: 90 points above a usual screen's
    // bottom), and the layer goes where it was.
    ASSERT_EQ(s.bubble.pos, (std::pair<float, float>{40, 900 - 200 - 90}));
    EXPECT_NEAR(made.bubble->x, (40 + 100) / 1280.0, 1e-9);
    EXPECT_NEAR(made.bubble->y, (900 - 200 - 90 + 100) / 720.0, 1e-9);
    const auto layers_before = state->doc.overlays.size();
    state->place_recording(made);
    ASSERT_EQ(state->doc.overlays.size(), layers_before + 1);
    const auto& layer = state->doc.overlays[state->doc.overlays.size() - 1];
    EXPECT_EQ(kavro_core::json::str_of(layer.visual.extra, "recording"),
              std::optional<std::string_view>("local-rec-00000000000a"));
    EXPECT_TRUE(layer.extra.get().contains("mask")) << "a round bubble";
    EXPECT_TRUE(layer.extra.get().contains("transform"));

    // Closing the panel lets the camera go.
    s.open = false;
    frame();
    EXPECT_EQ(s.camera_run, nullptr);
}

TEST_F(Recorder, TheCameraBubbleShowsTheLiveCameraAndKeepsWhereTheUserLeavesIt) {
    auto& s = state->screen_ui;
    s.devices.list = [] { return std::vector<kavro_capture::Camera>{{"/dev/video7", "Desk camera"}}; };
    s.devices.open = [](const std::string&) {
        return kavro_capture::camera::CameraRun::open_input(
            {"lavfi", "color=c=red:size=320x180:rate=30,format=yuv420p,realtime", {}});
    };
    frame();
    EXPECT_FALSE(window.bubble_shown.has_value()) << "no bubble without a camera";
    s.camera = "/dev/video7";
    state->open_screen_recorder();
    frame();
    ASSERT_TRUE(window.bubble_shown.has_value()) << "the bubble shows while the camera is live";
    EXPECT_EQ(window.bubble_shown->title, "Kavro camera");
    EXPECT_EQ(window.bubble_shown->shape, kavro_os::window::BubbleShape::Circle);
    EXPECT_EQ(window.bubble_shown->side, 200);
    // No screen is listed here (no display): the bubble goes 40 points in and 90 above a usual screen's bottom.
    EXPECT_EQ(window.bubble_shown->x, 40);
    EXPECT_EQ(window.bubble_shown->y, 900 - 200 - 90);

    // The camera's pictures reach the bubble's texture.
    ASSERT_TRUE(frames_until([&] { return window.bubble_shown && window.bubble_shown->texture != 0; }));
    const auto* picture = window.texture_image(window.bubble_shown->texture);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, 320);
    const std::size_t middle = (std::size_t{160} * 320 + 160) * 4;
    EXPECT_GT(picture->rgba[middle], 200);
    EXPECT_LT(picture->rgba[middle + 1], 60);
    // Icons may load after the bubble's texture: look for its name among all loaded.
    EXPECT_NE(std::find(window.texture_names.begin(), window.texture_names.end(), "kavro-camera-bubble"),
              window.texture_names.end());
    ASSERT_TRUE(frames_until([&] { return window.texture_updates > 0; })) << "later pictures update the texture";
    EXPECT_EQ(s.bubble.pos, (std::pair<float, float>{40, 610})) << "where it opened is its place";

    // The user drags it and sizes it: the bubble's place and side follow, and the window is not pushed back.
    window.bubble_at = kavro_os::window::Bounds{300, 200, 260, 260};
    frame();
    EXPECT_EQ(s.bubble.pos, (std::pair<float, float>{300, 200}));
    EXPECT_EQ(s.bubble.size, 260);
    EXPECT_EQ(window.bubble_shown->x, 40) << "the window is asked for no other place";
    frame();
    EXPECT_EQ(window.bubble_at, (kavro_os::window::Bounds{300, 200, 260, 260}));
    // Mid-sizing the window may not be square yet: the side waits.
    window.bubble_at = kavro_os::window::Bounds{300, 200, 300, 280};
    frame();
    EXPECT_EQ(s.bubble.size, 260);
    window.bubble_at = kavro_os::window::Bounds{300, 200, 700, 700};
    frame();
    EXPECT_EQ(s.bubble.size, 480) << "kept within 100-480 points";

    // The camera layer of a recording goes where the bubble was left.
    window.bubble_at = kavro_os::window::Bounds{300, 200, 260, 260};
    frame();
    kavro_capture::Source screen;
    screen.frame_width = 1280;
    screen.frame_height = 720;
    const auto place = kavro_editor::editor::record_screen::bubble_over(s.bubble, screen);
    EXPECT_NEAR(place.x, (300 + 130) / 1280.0, 1e-9);
    EXPECT_NEAR(place.y, (200 + 130) / 720.0, 1e-9);
    EXPECT_NEAR(place.side, 260 / 1280.0, 1e-9);

    // Without the camera the bubble goes and its texture is let go.
    const auto texture = window.bubble_shown->texture;
    s.open = false;
    frame();
    frame();
    EXPECT_FALSE(window.bubble_shown.has_value());
    EXPECT_NE(std::find(window.freed_textures.begin(), window.freed_textures.end(), texture),
              window.freed_textures.end());
}

TEST_F(Recorder, DraggingTheBubbleSavesItsPlaceOnceWhereTheDragEnds) {
    auto& s = state->screen_ui;
    s.devices.list = [] { return std::vector<kavro_capture::Camera>{{"/dev/video7", "Desk camera"}}; };
    s.devices.open = [](const std::string&) {
        return kavro_capture::camera::CameraRun::open_input(
            {"lavfi", "color=c=red:size=320x180:rate=30,format=yuv420p,realtime", {}});
    };
    s.camera = "/dev/video7";
    state->open_screen_recorder();
    ASSERT_TRUE(frames_until([&] { return window.bubble_shown.has_value(); }));
    window.bubble_at = kavro_os::window::Bounds{40, 610, 200, 200};
    frame();
    frame();
    const auto file = data / "data" / "kavro-editor.json";
    // The bubble's place as the preferences file holds it; none before it was saved.
    const auto saved_pos = [&]() -> std::optional<std::string> {
        const auto text = kavro_os::folders::read_text(file);
        if (!text) return std::nullopt;
        const auto doc = kavro_core::json::parse(*text);
        if (!doc || !doc->is_object()) return std::nullopt;
        const auto* bubble = doc->as_object().if_contains("editor");
        for (const char* key : {"record", "screen", "bubble", "pos"}) {
            if (bubble == nullptr || !bubble->is_object()) return std::nullopt;
            bubble = bubble->as_object().if_contains(key);
        }
        if (bubble == nullptr) return std::nullopt;
        return kavro_core::json::to_text(*bubble);
    };
    EXPECT_TRUE(shows("Camera bubble \u2014 drag to move, drag its corner to size it"));
    const auto before = saved_pos();
    ASSERT_EQ(before, std::optional<std::string>("[40,610]"));
    const auto written = std::filesystem::last_write_time(file);

    window.bubble_dragging = true;
    for (const int x : {80, 120, 160, 200, 240}) {
        window.bubble_at = kavro_os::window::Bounds{x, 500, 200, 200};
        frame();
        SCOPED_TRACE(x);
        EXPECT_EQ(s.bubble.pos, (std::pair<float, float>{float(x), 500})) << "the place follows the drag";
        EXPECT_EQ(std::filesystem::last_write_time(file), written) << "nothing is saved while the drag lasts";
    }
    window.bubble_dragging = false;
    frame();
    EXPECT_EQ(saved_pos(), std::optional<std::string>("[240,500]")) << "saved where the drag ended";
}

TEST_F(Recorder, OnAPickedScreenTheBubbleGoesToItsLowerLeftUnlessItAlreadySitsOnIt) {
    auto& s = state->screen_ui;
    s.devices.list = [] { return std::vector<kavro_capture::Camera>{{"/dev/video7", "Desk camera"}}; };
    s.devices.open = [](const std::string&) {
        return kavro_capture::camera::CameraRun::open_input(
            {"lavfi", "color=c=blue:size=320x180:rate=30,format=yuv420p,realtime", {}});
    };
    kavro_capture::Source left;
    left.frame_width = 1920;
    left.frame_height = 1080;
    kavro_capture::Source right = left;
    right.id = 1;
    right.x = 1920;
    s.camera = "/dev/video7";
    s.cameras = s.devices.list();
    s.open = true;
    s.sources = {left, right};
    s.picked_source = SourceKey{kavro_capture::Source::Kind::Screen, 1};
    frame();
    ASSERT_TRUE(window.bubble_shown.has_value());
    EXPECT_EQ(window.bubble_shown->x, 1920 + 32);
    EXPECT_EQ(window.bubble_shown->y, 1080 - 200 - 40);
    frame();
    EXPECT_EQ(s.bubble.pos, (std::pair<float, float>{1952, 840}));
    // Back to the first screen: the bubble's centre is not on it, so it moves to that screen's lower left.
    s.picked_source = SourceKey{kavro_capture::Source::Kind::Screen, 0};
    frame();
    EXPECT_EQ(window.bubble_shown->x, 32);
    // A bubble the user put on the second screen stays there when that screen is picked again.
    window.bubble_at = kavro_os::window::Bounds{2500, 300, 200, 200};
    frame();
    s.picked_source = SourceKey{kavro_capture::Source::Kind::Screen, 1};
    frame();
    frame();
    EXPECT_EQ(s.bubble.pos, (std::pair<float, float>{2500, 300}));
    s.open = false;
    frame();
}

// The panel from top to bottom: the Permissions button in the header beside the close button, then in the right
// column the sound, the camera and the recording's options, in that order; the footer holds only the hint and
// Start.
TEST_F(Recorder, ThePanelShowsSoundCameraAndRecordingInOrderWithPermissionsInItsHeader) {
    auto& s = state->screen_ui;
    s.sound_devices.list = [] { return std::vector<std::string>{}; };
    s.devices.list = [] { return std::vector<kavro_capture::Camera>{}; };
    state->open_screen_recorder();
    frame();
    const auto* card = support::last_node(app->a11y(), "Record screen");
    const auto* sound = support::last_node(app->a11y(), "SOUND");
    const auto* camera = support::last_node(app->a11y(), "CAMERA");
    const auto* recording = support::last_node(app->a11y(), "RECORDING");
    const auto* permissions = support::last_node(app->a11y(), "Permissions");
    const auto* close = support::last_node(app->a11y(), "Close Record screen");
    const auto* start = support::last_node(app->a11y(), "Start recording");
    for (const auto* n : {card, sound, camera, recording, permissions, close, start}) ASSERT_NE(n, nullptr);
    EXPECT_LT(sound->bounds.min_y, camera->bounds.min_y);
    EXPECT_LT(camera->bounds.min_y, recording->bounds.min_y);
    EXPECT_FLOAT_EQ(permissions->bounds.center_y(), close->bounds.center_y()) << "in the header, beside the close";
    EXPECT_LT(permissions->bounds.max_y, sound->bounds.min_y);
    EXPECT_FLOAT_EQ(close->bounds.min_x - permissions->bounds.min_x, 30);
    const auto* hint = support::last_node(
        app->a11y(), "Ctrl+Shift+2 stops it any time \u2014 Kavro\u2019s own windows are never in the picture");
    ASSERT_NE(hint, nullptr);
    EXPECT_GT(hint->bounds.min_y, recording->bounds.max_y) << "the hint is the footer's";
    const auto* list = support::last_node(app->a11y(), "WHAT TO RECORD");
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(hint->bounds.min_x, list->bounds.min_x) << "the hint starts at the card's left margin";

    window.click(drive, permissions->bounds.center_x(), permissions->bounds.center_y());
    frame();
    EXPECT_TRUE(s.show_permissions) << "the header's button opens the permissions card";
    EXPECT_TRUE(s.open);
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(s.show_permissions);
    s.open = false;
    frame();
}

// The microphone to record: "Microphone to use" lists the system's choice and then the sound server's
// microphones as they were when the panel opened; a choice goes into the kept "mic" shared with the voiceover
// recorder, a kept one that is gone shows as the system's choice and stays kept, and the picker is there only
// while the microphone is on.
TEST_F(Recorder, TheMicrophoneToUseIsChosenFromTheListedMicrophonesAndKept) {
    auto& s = state->screen_ui;
    std::vector<std::string> listed{"desk_mic", "usb_headset"};
    s.sound_devices.list = [&] { return listed; };
    // The system's choice names the device it records from.
    std::optional<std::string> system_default = "desk_mic";
    s.sound_devices.default_source = [&] { return system_default; };
    state->record_prefs.mic = "gone_mic";
    state->open_screen_recorder();
    frame();
    ASSERT_TRUE(s.mic);
    EXPECT_TRUE(shows("Microphone to use: This computer's choice (desk_mic)")) << "a kept microphone that is gone";
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("gone_mic")) << "nothing written by showing it";

    const auto choose = [&](std::string_view entry) {
        const auto* field = support::last_node(app->a11y(), "Microphone to use");
        ASSERT_NE(field, nullptr);
        window.click(drive, field->bounds.center_x(), field->bounds.center_y());
        frame();
        const auto* row = support::last_node(app->a11y(), entry, kavro_editor::ui::a11y::Role::RadioButton);
        ASSERT_NE(row, nullptr) << entry << ": a row of the open list";
        window.click(drive, row->bounds.center_x(), row->bounds.center_y());
        frame();
    };
    ASSERT_NO_FATAL_FAILURE(choose("usb_headset"));
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("usb_headset"));
    EXPECT_TRUE(shows("Microphone to use: usb_headset"));
    EXPECT_EQ(support::last_node(app->a11y(), "desk_mic", kavro_editor::ui::a11y::Role::RadioButton), nullptr)
        << "the list closed with the choice";
    ASSERT_NO_FATAL_FAILURE(choose("This computer's choice (desk_mic)"));
    EXPECT_EQ(state->record_prefs.mic, std::nullopt) << "the system's choice is kept as none";
    EXPECT_TRUE(s.system_sound) << "the list's first row lies over the Computer sound switch, which keeps its state";
    ASSERT_NO_FATAL_FAILURE(choose("desk_mic"));
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("desk_mic"));

    // A press beside the open list closes it and chooses nothing.
    const auto* field = support::last_node(app->a11y(), "Microphone to use");
    ASSERT_NE(field, nullptr);
    window.click(drive, field->bounds.center_x(), field->bounds.center_y());
    frame();
    ASSERT_NE(support::last_node(app->a11y(), "usb_headset", kavro_editor::ui::a11y::Role::RadioButton), nullptr);
    const auto* title = support::last_node(app->a11y(), "WHAT TO RECORD");
    ASSERT_NE(title, nullptr);
    window.click(drive, title->bounds.center_x(), title->bounds.center_y());
    frame();
    EXPECT_EQ(support::last_node(app->a11y(), "usb_headset", kavro_editor::ui::a11y::Role::RadioButton), nullptr);
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("desk_mic"));

    // The microphone off: no picker, and the choice stays for when it is on again.
    const auto* mic = support::last_node(app->a11y(), "Microphone");
    ASSERT_NE(mic, nullptr);
    window.click(drive, mic->bounds.min_x + 20, mic->bounds.center_y());
    frame();
    EXPECT_FALSE(s.mic);
    EXPECT_EQ(support::last_node(app->a11y(), "Microphone to use"), nullptr);
    mic = support::last_node(app->a11y(), "Microphone");
    window.click(drive, mic->bounds.min_x + 20, mic->bounds.center_y());
    frame();
    EXPECT_TRUE(shows("Microphone to use: desk_mic"));

    // The list is read again when the panel opens again.
    listed = {"usb_headset"};
    system_default.reset();
    window.press_combo(drive, "Escape");
    frame();
    state->open_screen_recorder();
    frame();
    EXPECT_EQ(s.mic_names, listed);
    EXPECT_TRUE(shows("Microphone to use: This computer's choice")) << "desk_mic is unplugged";
    s.open = false;
    frame();
}

// A microphone chosen in the panel is in the preferences file and is what the next run's recorder shows.
TEST_F(Recorder, TheChosenMicrophoneIsReadBackWhenKavroStartsAgain) {
    state->screen_ui.sound_devices.list = [] { return std::vector<std::string>{"desk_mic", "usb_headset"}; };
    state->open_screen_recorder();
    frame();
    const auto* field = support::last_node(app->a11y(), "Microphone to use");
    ASSERT_NE(field, nullptr);
    window.click(drive, field->bounds.center_x(), field->bounds.center_y());
    frame();
    const auto* row = support::last_node(app->a11y(), "usb_headset", kavro_editor::ui::a11y::Role::RadioButton);
    ASSERT_NE(row, nullptr);
    window.click(drive, row->bounds.center_x(), row->bounds.center_y());
    frame();
    frame();
    const auto text = kavro_os::folders::read_text(data / "data" / "kavro-editor.json");
    ASSERT_TRUE(text.has_value());
    const auto doc = kavro_core::json::parse(*text);
    ASSERT_TRUE(doc && doc->is_object());
    const auto* record = doc->as_object().if_contains("editor");
    ASSERT_TRUE(record != nullptr && record->is_object());
    record = record->as_object().if_contains("record");
    ASSERT_TRUE(record != nullptr && record->is_object());
    EXPECT_EQ(kavro_core::json::to_text(record->as_object().at("mic")), "\"usb_headset\"");

    // The next run.
    app.reset();
    app = std::make_unique<kavro_editor::app::KavroApp>(kavro_editor::app::Folders{data / "data", projects}, window,
                                                        kavro_editor::app::JobMode::Inline);
    drive.app = app.get();
    frame();
    ASSERT_NO_FATAL_FAILURE(open_trip());
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("usb_headset"));
    state->screen_ui.check = [](Need, const std::string&, const std::optional<std::string>&) {
        return Access::Allowed;
    };
    state->screen_ui.sound_devices.list = [] { return std::vector<std::string>{"desk_mic", "usb_headset"}; };
    state->open_screen_recorder();
    frame();
    EXPECT_TRUE(shows("Microphone to use: usb_headset"));
    state->screen_ui.open = false;
    frame();
}

// The camera: a switch that takes the first camera listed, or says there is none and stays off; once one is on,
// "Camera to use" lists the cameras by name and a second row shows the bubble's shape and mirror.
TEST_F(Recorder, TheCameraSwitchTakesTheFirstCameraAndThenOffersTheCameraToUseAndTheBubblesLook) {
    auto& s = state->screen_ui;
    std::vector<kavro_capture::Camera> plugged;
    s.devices.list = [&] { return plugged; };
    s.devices.open = [](const std::string&) {
        return kavro_capture::camera::CameraRun::open_input(
            {"lavfi", "color=c=green:size=320x180:rate=30,format=yuv420p,realtime", {}});
    };
    state->open_screen_recorder();
    frame();
    const auto click_switch = [&](std::string_view label) {
        const auto* n = support::last_node(app->a11y(), label);
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.min_x + 10, n->bounds.center_y());
        frame();
    };
    // None on this computer: said, and the camera stays off.
    ASSERT_NO_FATAL_FAILURE(click_switch("Camera"));
    EXPECT_EQ(s.camera, std::nullopt);
    const auto& toasts = app->toasts();
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [](const auto& t) { return t.text == "No camera found"; }));
    EXPECT_EQ(support::last_node(app->a11y(), "Camera to use"), nullptr);
    EXPECT_FALSE(shows("Circle"));

    plugged = {{"/dev/video7", "Desk camera"}, {"/dev/video9", "Document camera"}};
    state->refresh_sources();
    ASSERT_NO_FATAL_FAILURE(click_switch("Camera"));
    EXPECT_EQ(s.camera, std::optional<std::string>("/dev/video7")) << "the first listed";
    frame();
    EXPECT_TRUE(shows("Camera to use: Desk camera"));
    const auto* field = support::last_node(app->a11y(), "Camera to use");
    ASSERT_NE(field, nullptr);
    window.click(drive, field->bounds.center_x(), field->bounds.center_y());
    frame();
    const auto* other = support::last_node(app->a11y(), "Document camera", kavro_editor::ui::a11y::Role::RadioButton);
    ASSERT_NE(other, nullptr);
    window.click(drive, other->bounds.center_x(), other->bounds.center_y());
    frame();
    EXPECT_EQ(s.camera, std::optional<std::string>("/dev/video9"));
    EXPECT_TRUE(shows("Camera to use: Document camera"));

    // The bubble's shape and mirror.
    const auto* circle = support::last_node(app->a11y(), "Circle", kavro_editor::ui::a11y::Role::RadioButton);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->checked, std::optional<bool>(true));
    const auto* square = support::last_node(app->a11y(), "Square");
    ASSERT_NE(square, nullptr);
    window.click(drive, square->bounds.center_x(), square->bounds.center_y());
    frame();
    EXPECT_EQ(s.bubble.shape, "square");
    ASSERT_TRUE(frames_until([&] { return window.bubble_shown.has_value(); }));
    EXPECT_EQ(window.bubble_shown->shape, kavro_os::window::BubbleShape::Square) << "the bubble takes the shape";
    ASSERT_TRUE(s.bubble.mirror);
    ASSERT_NO_FATAL_FAILURE(click_switch("Mirror"));
    EXPECT_FALSE(s.bubble.mirror);
    frame();
    EXPECT_FALSE(window.bubble_shown->mirror);
    ASSERT_TRUE(frames_until([&] { return s.bubble_texture.has_value(); })) << "the preview's picture arrives";

    // Off again: no camera, and its rows go.
    ASSERT_NO_FATAL_FAILURE(click_switch("Camera"));
    EXPECT_EQ(s.camera, std::nullopt);
    frame();
    EXPECT_EQ(support::last_node(app->a11y(), "Camera to use"), nullptr);
    EXPECT_FALSE(shows("Square"));
    s.open = false;
    frame();
}

// The permissions card: opening the panel where the screen can't be recorded shows it first, with the sentence that
// says why; each access the choices need and don't have keeps the recording from starting; "Check again" reads the
// accesses again and Done leaves with nothing missing.
TEST_F(Recorder, ThePermissionsCardSaysWhatCantBeReachedAndKeepsTheRecordingFromStarting) {
    auto& s = state->screen_ui;
    std::array<Access, 4> given{Access::Denied, Access::Allowed, Access::Denied, Access::Allowed};
    int reads = 0;
    s.check = [&](Need need, const std::string&, const std::optional<std::string>&) {
        ++reads;
        return given[static_cast<std::size_t>(need)];
    };
    s.mic = true;
    s.keys = false;
    state->open_screen_recorder();
    frame();
    EXPECT_TRUE(s.show_permissions);
    ASSERT_TRUE(shows("Permissions"));
    EXPECT_TRUE(shows("Screen (X11 display): Not allowed"));
    EXPECT_TRUE(shows("Microphone and computer sound (PulseAudio): Allowed"));
    EXPECT_TRUE(shows("Camera (Video4Linux): Not allowed")) << "all four rows, whatever the choices";
    EXPECT_TRUE(shows("To record you \u2014 off in your choices")) << "no camera chosen: not needed";
    EXPECT_FALSE(shows("Start recording")) << "the card shows in place of the panel";
    EXPECT_TRUE(shows("Kavro can't open the X display :1023: check that it is running and that this user may use it."))
        << "one sentence says why the screen can't be had";
    ASSERT_TRUE(shows("Later")) << "something is missing";

    // The screen given after all: "Check again" shows it at once, and Done leaves.
    given[0] = Access::Allowed;
    const int before = reads;
    const auto* again = support::last_node(app->a11y(), "Check again");
    ASSERT_NE(again, nullptr);
    window.click(drive, again->bounds.center_x(), again->bounds.center_y());
    frame();
    EXPECT_GT(reads, before);
    EXPECT_TRUE(shows("Screen (X11 display): Allowed"));
    const auto* done = support::last_node(app->a11y(), "Done");
    ASSERT_NE(done, nullptr);
    window.click(drive, done->bounds.center_x(), done->bounds.center_y());
    frame();
    EXPECT_FALSE(s.show_permissions);
    EXPECT_TRUE(shows("Start recording")) << "the panel shows again";

    // A chosen camera this user may not open keeps the recording from starting, and the card comes back.
    s.camera = "/dev/video7";
    s.picked_source = SourceKey{};
    state->start_screen_recording();
    EXPECT_EQ(s.phase, Phase::Idle);
    EXPECT_TRUE(s.show_permissions);
    EXPECT_EQ(kavro_editor::editor::record_screen::missing(s), std::vector<Need>{Need::Camera});
    frame();
    EXPECT_TRUE(shows("Camera (Video4Linux): Not allowed"));
    // Escape closes it; the choices are as they were.
    window.press_combo(drive, "Escape");
    EXPECT_FALSE(s.show_permissions);
    EXPECT_TRUE(s.open) << "the panel stays";
    window.press_combo(drive, "Escape");
    EXPECT_FALSE(s.open) << "and closes on Escape too";
    s.camera.reset();
    s.open = false;
    frame();
}

// Where no sound server answers, Start with the microphone and the computer's sound on is refused with one sentence
// that says why and how to record all the same: on the card's sound row, and in the panel once the card is closed
// (before, the panel said nothing, and the row gave no way to go on). With both off the countdown starts.
TEST_F(Recorder, AStartRefusedForSoundSaysNoSoundServerAnswersAndHowToRecordWithoutIt) {
    constexpr std::string_view SAID =
        "No PulseAudio or PipeWire sound server answers for this user: start one (it usually comes with the desktop) "
        "and check again, or record with the microphone and the computer sound off.";
    auto& s = state->screen_ui;
    open_where_no_sound_server_answers();
    frame();
    const auto* start = support::last_node(app->a11y(), "Start recording");
    ASSERT_NE(start, nullptr);
    window.click(drive, start->bounds.center_x(), start->bounds.center_y());
    frame();
    EXPECT_EQ(s.phase, Phase::Idle);
    ASSERT_TRUE(s.show_permissions);
    EXPECT_TRUE(shows("Microphone and computer sound (PulseAudio): Not allowed"));
    EXPECT_TRUE(shows(SAID)) << "the card's sound row";

    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(s.show_permissions);
    ASSERT_TRUE(shows("Start recording"));
    EXPECT_TRUE(shows(SAID)) << "the panel says it too";
    const auto* sentence = support::last_node(app->a11y(), SAID);
    start = support::last_node(app->a11y(), "Start recording");
    ASSERT_NE(sentence, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_LT(sentence->bounds.max_x, start->bounds.max_x) << "wrapped inside the panel";
    EXPECT_LT(sentence->bounds.max_y, start->bounds.min_y);

    // Both off: nothing needs the sound server, and the countdown starts.
    for (const char* row : {"Microphone", "Computer sound"}) {
        const auto* node = support::last_node(app->a11y(), row);
        ASSERT_NE(node, nullptr) << row;
        window.click(drive, node->bounds.min_x + 10, node->bounds.center_y());
        frame();
    }
    EXPECT_FALSE(s.mic);
    EXPECT_FALSE(s.system_sound);
    start = support::last_node(app->a11y(), "Start recording");
    ASSERT_NE(start, nullptr);
    window.click(drive, start->bounds.center_x(), start->bounds.center_y());
    EXPECT_FALSE(s.show_permissions) << "nothing is missing now";
    // No display here: the capture that follows the countdown fails and says that instead.
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Idle; }));
    ASSERT_TRUE(s.error.has_value());
    EXPECT_NE(s.error->text(), SAID);
    s.open = false;
    frame();
}

// A start that goes ahead leaves nothing for the card to ask: where a refused start opened it and the next start
// (an outside app's, with the sounds off) records, the card closes rather than staying over the recording.
TEST_F(Recorder, AStartThatGoesAheadClosesTheCardARefusedOneOpened) {
    auto& s = state->screen_ui;
    open_where_no_sound_server_answers();
    frame();
    state->start_screen_recording();
    ASSERT_TRUE(s.show_permissions);
    s.mic = false;
    s.system_sound = false;
    state->start_screen_recording();
    EXPECT_EQ(s.phase, Phase::CountingDown);
    EXPECT_FALSE(s.show_permissions);
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Idle; }));
    s.open = false;
    frame();
}

// Without a camera on the computer the card's camera row says so, as the recorder's camera row does, instead of
// "Allowed"; one plugged in shows once "Check again" lists the cameras again.
TEST_F(Recorder, ThePermissionsCardSaysNoCameraFoundWhenTheRecorderDoes) {
    auto& s = state->screen_ui;
    std::vector<kavro_capture::Camera> plugged;
    s.devices.list = [&] { return plugged; };
    state->open_screen_recorder();
    frame();
    ASSERT_TRUE(shows("Start recording"));
    const auto* camera = support::last_node(app->a11y(), "Camera");
    ASSERT_NE(camera, nullptr);
    window.click(drive, camera->bounds.min_x + 10, camera->bounds.center_y());
    frame();
    const auto& said = app->toasts();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const auto& t) { return t.text == "No camera found"; }))
        << "the recorder's camera switch";
    EXPECT_EQ(s.camera, std::nullopt);
    s.show_permissions = true;
    frame();
    EXPECT_TRUE(shows("Camera (Video4Linux): No camera found"));
    EXPECT_FALSE(shows("Camera (Video4Linux): Allowed"));
    EXPECT_TRUE(shows("No camera found \u2014 plug one in and check again")) << "said on the row itself";
    EXPECT_TRUE(shows("Screen (X11 display): Allowed")) << "the other rows as they were";
    EXPECT_TRUE(shows("Done")) << "nothing the choices need is missing";

    plugged = {{"/dev/video7", "Desk camera"}};
    const auto* again = support::last_node(app->a11y(), "Check again");
    ASSERT_NE(again, nullptr);
    window.click(drive, again->bounds.center_x(), again->bounds.center_y());
    frame();
    EXPECT_TRUE(shows("Camera (Video4Linux): Allowed"));
    EXPECT_EQ(support::last_node(app->a11y(), "Check again"), nullptr);
    window.press_combo(drive, "Escape");
    EXPECT_FALSE(s.show_permissions);
    frame();
    ASSERT_EQ(s.cameras.size(), 1u) << "the recorder lists the camera now";
    EXPECT_EQ(s.camera, std::nullopt) << "none chosen";
    camera = support::last_node(app->a11y(), "Camera");
    ASSERT_NE(camera, nullptr);
    window.click(drive, camera->bounds.min_x + 10, camera->bounds.center_y());
    frame();
    EXPECT_EQ(s.camera, std::optional<std::string>("/dev/video7"));
    s.camera.reset();
    s.open = false;
    frame();
}

TEST_F(Recorder, OnWaylandTheCardNamesThePortalAndWithoutItTheRecorderSaysItFallsBackToXWayland) {
    auto& s = state->screen_ui;
    {
        kavro_capture_testing::FakeDesktop desktop(kavro_test::paths::FAKE_SCREENCAST, data / "portal");
        ASSERT_FALSE(desktop.address().empty()) << "the stand-in desktop started";
        kavro_capture_testing::WaylandSession session(desktop.address(), true);
        state->open_screen_recorder();
        ASSERT_TRUE(s.open);
        ASSERT_EQ(s.sources.size(), 2u) << "the desktop lists them itself";
        EXPECT_EQ(s.sources[0].name, "Main screen");
        EXPECT_EQ(s.sources[1].name, "A window");
        frame();
        EXPECT_TRUE(shows("Pointer: drawn into the picture by the desktop"));
        EXPECT_FALSE(shows("Smooth pointer")) << "no control this path can't honour";
        EXPECT_FALSE(shows("Auto zoom"));
        s.show_permissions = true;
        frame();
        EXPECT_TRUE(shows("Screen (desktop portal): Allowed"));
        for (const auto& t : app->toasts()) EXPECT_EQ(t.text.find("XWayland"), std::string::npos) << t.text;
        s.show_permissions = false;
        state->open_screen_recorder();
        frame();
    }
    kavro_capture_testing::WaylandSession session("unix:path=" + (data / "no-bus").string(), true);
    state->open_screen_recorder();
    frame();
    const auto& toasts = app->toasts();
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [](const auto& t) {
        return t.text.find("only the windows of X11 programs (XWayland)") != std::string::npos;
    }));
    s.show_permissions = true;
    frame();
    EXPECT_TRUE(shows("Screen (X11 display): Allowed"));
    s.show_permissions = false;
    s.open = false;
    frame();
}

// A recording whose grabber fell behind is placed as it is, and the person is told how much of it repeats frames;
// the log keeps the count.
TEST_F(Recorder, DroppedFramesAreSaidAndLogged) {
    const auto media = state->doc.folder / "media";
    std::filesystem::create_directories(media);
    support::ffmpeg(media, "local-rec-00000000000b.mp4",
                    {"-f", "lavfi", "-i", "color=c=blue:size=320x180:rate=30:duration=1", "-c:v", "libx264", "-pix_fmt",
                     "yuv420p"});
    const auto said = [&](std::string_view text) {
        const auto& toasts = app->toasts();
        return std::any_of(toasts.begin(), toasts.end(), [&](const auto& t) { return t.text == text; });
    };
    struct Case {
        std::uint64_t frames, dropped;
        bool told;
    };
    for (const Case c : {Case{30, 0, false}, Case{720, 164, true}}) {
        SCOPED_TRACE(c.dropped);
        const kavro_editor::applog::Listen log;
        kavro_editor::editor::record_screen::Made made;
        made.video = media / "local-rec-00000000000b.mp4";
        made.title = "local-rec-00000000000b";
        made.width = 320;
        made.height = 180;
        made.frames = c.frames;
        made.dropped = c.dropped;
        const auto cuts = state->doc.project.items.size() + state->doc.overlays.size();
        state->place_recording(made);
        frame();
        EXPECT_GT(state->doc.project.items.size() + state->doc.overlays.size(), cuts) << "placed either way";
        const std::string sentence = fmt::format(
            "{} of {} frames came too late and repeat the picture before them, so the recording may "
            "stutter there; closing busy programs or recording at a lower frame rate helps.",
            c.dropped, c.frames);
        EXPECT_EQ(said(sentence), c.told);
        constexpr std::string_view target = "kavro_editor::editor::record_screen";
        using kavro_editor::applog::Level;
        EXPECT_EQ(
            log.heard(Level::Info, target, fmt::format("screen recording: {} frames, {} dropped", c.frames, c.dropped)),
            c.told);
        EXPECT_TRUE(log.heard(Level::Info, target,
                              fmt::format("screen recording finished: local-rec-00000000000b.mp4, "
                                          "320×180, {} frames, ",
                                          c.frames)));
    }
}

}  // namespace record_screen_gui_test
