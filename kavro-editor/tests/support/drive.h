// A window app that draws the application object's frames, for tests that drive `KavroApp` headlessly, and what
// such tests look up in the accessibility record.
#pragma once

#include <optional>
#include <string_view>

#include "kavro_editor/app/app.h"
#include "kavro_editor/ui.h"
#include "kavro_os/window.h"

namespace support {

struct Drive final : kavro_os::window::App {
    kavro_editor::app::KavroApp* app = nullptr;

    Drive() = default;
    explicit Drive(kavro_editor::app::KavroApp& a) : app(&a) {}

    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

/// The last node drawn with this label (and role): overlays are drawn after the page and lie on top of it.
inline const kavro_editor::ui::a11y::Node* last_node(const kavro_editor::ui::a11y::Tree& tree, std::string_view label,
                                                     std::optional<kavro_editor::ui::a11y::Role> role = std::nullopt) {
    const kavro_editor::ui::a11y::Node* found = nullptr;
    for (const auto& n : tree.nodes()) {
        if (n.label == label && (!role || n.role == *role)) {
            found = &n;
        }
    }
    return found;
}

} // namespace support
