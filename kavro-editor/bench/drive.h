// The window app of the headless benchmarks: each frame the window draws is the application's.
#pragma once

#include "kavro_editor/app/app.h"
#include "kavro_os/window.h"

namespace bench_editor {

struct Drive final : kavro_os::window::App {
    kavro_editor::app::KavroApp* app = nullptr;
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

}  // namespace bench_editor
