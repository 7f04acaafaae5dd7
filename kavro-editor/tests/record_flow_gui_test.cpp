// The whole screen recorder in the editor, on an X server and a sound server of the test's own: the Record screen
// button opens the panel with the screen listed, a microphone and a camera are chosen, a few seconds are recorded,
// and the recording lands in the project as a cut with the chosen microphone's and the computer's sound and a
// camera layer of its own.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kavro_capture/camera.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/state.h"
#include "support/app_on_project.h"
#include "support/pulse.h"
#include "support/xvfb.h"

namespace record_flow_gui_test {

using kavro_editor::editor::record_screen::Phase;

namespace {

struct RecordFlow : support::AppOnProject {
    void SetUp() override {
        auto server = kavro_capture_testing::Xvfb::start(640, 480);
        ASSERT_TRUE(server.has_value()) << "Xvfb did not start";
        x.emplace(std::move(*server));
        ASSERT_TRUE(x->paint(0x2060c0));
        auto sound = kavro_capture_testing::Pulse::start();
        ASSERT_TRUE(sound.has_value()) << "PulseAudio did not start";
        pulse.emplace(std::move(*sound));
        if (const char* d = std::getenv("DISPLAY")) old_display = d;
        ::setenv("DISPLAY", x->display().c_str(), 1);
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        app->show_feedback_trigger();
        frame();
    }
    void TearDown() override {
        support::AppOnProject::TearDown();
        if (old_display) {
            ::setenv("DISPLAY", old_display->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    const kavro_editor::ui::a11y::Node* node(std::string_view label) const {
        return support::last_node(app->a11y(), label);
    }
    void click(std::string_view label) {
        const auto* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }

    std::optional<kavro_capture_testing::Xvfb> x;
    std::optional<kavro_capture_testing::Pulse> pulse;
    std::optional<std::string> old_display;
};

}  // namespace

TEST_F(RecordFlow, ARecordingMadeFromThePanelLandsInTheEditorAsACutWithItsSoundAndCamera) {
    auto& s = state->screen_ui;
    s.devices.list = [] { return std::vector<kavro_capture::Camera>{{"/dev/video7", "Desk camera"}}; };
    s.devices.open = [](const std::string&) {
        return kavro_capture::camera::CameraRun::open_input(
            {"lavfi", "testsrc2=size=320x240:rate=30,format=yuv420p,realtime", {}});
    };
    // The stand-in camera has no device file: its access is this test's.
    s.check = [](kavro_capture::Need need, const std::string& display, const std::optional<std::string>& camera) {
        return need == kavro_capture::Need::Camera ? kavro_capture::Access::Allowed
                                                   : kavro_capture::access::of(need, display, camera);
    };
    // Two microphones on the test's sound server; every sound the recorder opens is noted.
    for (const char* name : {"desk_mic", "usb_headset"}) {
        ASSERT_EQ(std::system(
                      fmt::format("pactl load-module module-null-source source_name={} >/dev/null 2>&1", name).c_str()),
                  0);
    }
    std::vector<std::string> opened;
    s.sound_devices.open = [&](kavro_capture::sound::Spec spec, std::shared_ptr<kavro_capture::clock::SharedClock> c) {
        opened.push_back(spec.source);
        return kavro_capture::sound::start(std::move(spec), std::move(c));
    };
    const auto cuts_before = state->doc.project.items.size();
    const auto layers_before = state->doc.overlays.size();
    const auto music_before = state->doc.music.size();

    ASSERT_NO_FATAL_FAILURE(click("Record screen"));
    ASSERT_TRUE(frames_until([&] { return node("Start recording") != nullptr; }));
    EXPECT_FALSE(s.show_permissions) << "this X display and sound server are there to record";
    EXPECT_NE(node("Main screen"), nullptr) << "the test's screen is listed";
    EXPECT_EQ(s.mic_names, (std::vector<std::string>{"desk_mic", "usb_headset"}));
    ASSERT_NO_FATAL_FAILURE(click("Microphone to use"));
    ASSERT_TRUE(frames_until([&] { return node("usb_headset") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click("usb_headset"));
    frame();
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("usb_headset"));
    const auto* camera = node("Camera");
    ASSERT_NE(camera, nullptr);
    window.click(drive, camera->bounds.min_x + 10, camera->bounds.center_y());
    ASSERT_TRUE(frames_until([&] { return s.bubble_texture.has_value(); })) << "the chosen camera's picture arrives";
    ASSERT_TRUE(frames_until([&] { return window.bubble_shown && window.bubble_shown->texture != 0; }))
        << "the bubble shows the camera";

    s.quick_countdown = true;
    s.stop_after = 3.0;
    ASSERT_NO_FATAL_FAILURE(click("Start recording"));
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Recording; }));
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Idle && !s.finish; }));
    ASSERT_FALSE(s.error.has_value()) << s.error->text();

    EXPECT_EQ(opened, (std::vector<std::string>{"usb_headset", std::string(kavro_capture::sound::SYSTEM_SOUND)}))
        << "the chosen microphone is the one recorded, with the computer's sound";
    ASSERT_EQ(state->doc.project.items.size(), cuts_before + 1) << "the recording is a cut";
    EXPECT_EQ(state->doc.music.size(), music_before + 2) << "the microphone and the computer's sound";
    ASSERT_EQ(state->doc.overlays.size(), layers_before + 1) << "the camera on a layer of its own";
    const auto& layer = state->doc.overlays[state->doc.overlays.size() - 1];
    EXPECT_TRUE(layer.extra.get().contains("mask")) << "a round bubble";
    EXPECT_GE(layer.end - layer.start, 2.5) << "about as long as the recording";
    bool camera_file = false;
    for (const auto& f : std::filesystem::directory_iterator(state->doc.folder / "media")) {
        camera_file |= f.path().filename().string().ends_with("-camera.mp4") && f.file_size() > 0;
    }
    EXPECT_TRUE(camera_file) << "the camera's own file";
    EXPECT_NE(node("Screen recording added"), nullptr);
    // The panel closed with the recording: the camera and its bubble are gone.
    ASSERT_TRUE(frames_until([&] { return !window.bubble_shown.has_value(); }));

    // A kept microphone unplugged since: the sound server's default is recorded in its place.
    state->record_prefs.mic = "unplugged_mic";
    s.camera.reset();
    opened.clear();
    s.stop_after = 1.0;
    state->start_screen_recording();
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Recording; }));
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Idle && !s.finish; }));
    EXPECT_EQ(opened, (std::vector<std::string>{"unplugged_mic", "", std::string(kavro_capture::sound::SYSTEM_SOUND)}));
    EXPECT_EQ(state->doc.music.size(), music_before + 4) << "this recording has its microphone too";
    EXPECT_EQ(state->record_prefs.mic, std::optional<std::string>("unplugged_mic")) << "the choice stays kept";
}

TEST_F(RecordFlow, KeysTypedIntoTheRecordingBarRunNoneOfTheHiddenEditorsShortcuts) {
    auto& s = state->screen_ui;
    ASSERT_EQ(std::system("pactl load-module module-null-source source_name=desk_mic >/dev/null 2>&1"), 0);
    ASSERT_FALSE(state->mark_out.has_value());
    ASSERT_NO_FATAL_FAILURE(click("Record screen"));
    ASSERT_TRUE(frames_until([&] { return node("Start recording") != nullptr; }));
    s.quick_countdown = true;
    ASSERT_NO_FATAL_FAILURE(click("Start recording"));
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Recording; }));
    // The out point's key, typed while only the bar is shown: the hidden editor keeps its marks.
    window.press_combo(drive, "KeyO");
    frame();
    frame();
    EXPECT_FALSE(state->mark_out.has_value()) << "a key typed into the bar set the hidden editor's out point";
    state->stop_screen_recording();
    ASSERT_TRUE(frames_until([&] { return s.phase == Phase::Idle && !s.finish; }));
    ASSERT_FALSE(s.error.has_value()) << s.error->text();
    // With the editor back, its keys are its own again.
    window.press_combo(drive, "KeyO");
    frame();
    EXPECT_TRUE(state->mark_out.has_value());
}

}  // namespace record_flow_gui_test
