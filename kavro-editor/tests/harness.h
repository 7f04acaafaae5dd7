#pragma once
// Drives GUI frames headlessly: a scene function draws with the UI kit each frame; tests act through the
// accessibility record (click by id) and read what the widgets returned.

#include <functional>

#include "kavro_editor/fonts.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_os/headless.h"

namespace harness {

using namespace kavro_editor;

class Scene final : public kavro_os::window::App {
  public:
    explicit Scene(kavro_os::window::Headless& window) : gui(window), window_(window) {}

    std::function<void(const ui::Ui&)> draw;
    ui::Gui gui;
    theme::Palette palette = theme::Palette::of(true);
    bool install_fonts = true;

    void frame(kavro_os::window::Context& ctx) override {
        gui.begin_frame(ctx);
        if (install_fonts && !fonts_requested_) {
            fonts::install(gui);
            fonts_requested_ = true;
        }
        const ui::Ui root = ui::begin_root(gui);
        if (draw) {
            draw(root);
        }
        ui::end_root();
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }

    /// Runs a frame.
    void step() { window_.frame(*this); }
    /// Clicks the centre of the accessibility node with this id (as found in the last frame).
    bool click(std::uint32_t id) {
        const auto* node = gui.a11y().find(id);
        if (node == nullptr) {
            return false;
        }
        window_.click(*this, node->bounds.center_x(), node->bounds.center_y());
        return true;
    }
    /// Clicks the first node with this label.
    bool click_label(std::string_view label) {
        const auto* node = gui.a11y().find_label(label);
        return node != nullptr && click(node->id);
    }

  private:
    kavro_os::window::Headless& window_;
    bool fonts_requested_ = false;
};

}  // namespace harness
