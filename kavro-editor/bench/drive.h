// The window app of the headless benchmarks: each frame the window draws is the application's.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/headless.h"
#include "kavro_os/window.h"

namespace bench_editor {

struct Drive final : kavro_os::window::App {
    kavro_editor::app::KavroApp* app = nullptr;
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

/// The application in a headless window over `data`/data and `data`/projects with project `id` opened (one frame
/// before and one after the opening); `state` is null when the project did not open.
struct OpenEditor {
    kavro_os::window::Headless window;
    std::unique_ptr<kavro_editor::app::KavroApp> app;
    Drive drive;
    kavro_editor::editor::EditorState* state = nullptr;

    OpenEditor(const std::filesystem::path& data, std::string_view id, float width = 1440, float height = 940)
        : window{width, height},
          app(std::make_unique<kavro_editor::app::KavroApp>(
              kavro_editor::app::Folders{data / "data", data / "projects"}, window,
              kavro_editor::app::JobMode::Inline)) {
        drive.app = app.get();
        window.frame(drive);
        app->open(std::string(id));
        window.frame(drive);
        state = app->editor();
    }
    void frame() { window.frame(drive); }
};

}  // namespace bench_editor
