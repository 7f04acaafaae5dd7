// The application in a headless window over a fresh data folder that holds the fixture project "trip-1".
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "editor_fixture.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/drive.h"
#include "support/frames_until.h"
#include "support/toast_time.h"

namespace support {

/// A picture layer from `start` to `end` s on `lane` whose file, "media/<id>.png", is not in the project.
inline kavro_core::overlays::Overlay missing_picture(std::string id, std::uint64_t lane, double start, double end) {
    kavro_core::overlays::Overlay o;
    o.id = std::move(id);
    o.lane = lane;
    o.start = start;
    o.end = end;
    o.visual.id = "pic-" + o.id;
    o.visual.kind = "image";
    o.visual.extra["pexelsId"] = 0;
    o.visual.extra["sourceUrl"] = "media/" + o.id + ".png";
    return o;
}

/// Draws the first frame (the home page's, which installs the fonts) in `SetUp`.
struct AppOnProject : ::testing::Test {
    std::filesystem::path data = kavro_os::folders::fresh_temp_dir("kavro-editor-app");
    std::filesystem::path projects = data / "projects";
    kavro_os::window::Headless window{1440, 940};
    ToastTime toast_time;  ///< what the application's toasts are shown and expire on
    std::unique_ptr<kavro_editor::app::KavroApp> app;
    Drive drive;
    kavro_editor::editor::EditorState* state = nullptr;  ///< the editor `open_trip` opened

    void SetUp() override {
        write_fixture_project();
        app = std::make_unique<kavro_editor::app::KavroApp>(kavro_editor::app::Folders{data / "data", projects}, window,
                                                            kavro_editor::app::JobMode::Inline);
        toast_time.hold(*app);  // a toast stays until the test moves `toast_time`
        drive.app = app.get();
        frame();
    }
    void TearDown() override {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }

    /// Writes the fixture project "trip-1" into `projects`.
    void write_fixture_project() {
        editor_fixture::write_project(projects, "trip-1", editor_fixture::small_project("trip-1", "Trip"));
    }

    void frame() { window.frame(drive); }

    /// Opens "trip-1" and draws one frame; `state` is then its editor. A fatal failure when no editor opens.
    void open_trip() {
        app->open("trip-1");
        frame();
        state = app->editor();
        ASSERT_NE(state, nullptr);
    }

    /// Runs frames until `done()` holds; false when it still does not hold after a minute. A test waits for what
    /// it needs this way, never for a number of frames.
    template <class Done>
    bool frames_until(Done done) {
        return support::frames_until([this] { frame(); }, done);
    }

    /// Waits until the open editor's preview shows the frame it asked for: the picture (and what it says over it,
    /// such as missing files) then stops changing the frames drawn after it.
    bool preview_settled() {
        auto* state = app->editor();
        return state != nullptr && frames_until([&] { return state->player.settled(); });
    }
};

}  // namespace support
