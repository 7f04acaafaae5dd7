// A window app that draws one editor panel alone over an editor state, headless, for the panels' tests and their
// benchmarks (it needs no GoogleTest).
#pragma once

#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_os/window.h"

namespace support {

/// Each frame draws the panel `DRAW(ui, ed, area, state)` of `state` (night colours) over `area`; the first
/// installs the fonts.
template <auto DRAW>
struct EditorPanel final : kavro_os::window::App {
    kavro_editor::ui::Gui gui;
    kavro_editor::editor::EditorState* state = nullptr;
    kavro_editor::ui::Rect area;
    bool fonts_done = false;

    EditorPanel(kavro_os::window::Context& w, const kavro_editor::ui::Rect& at) : gui(w), area(at) {}
    void frame(kavro_os::window::Context& ctx) override {
        gui.begin_frame(ctx);
        if (!fonts_done) {
            kavro_editor::fonts::install(gui);
            fonts_done = true;
        }
        const kavro_editor::ui::Ui root = kavro_editor::ui::begin_root(gui);
        static_cast<void>(DRAW(root, kavro_editor::editor::tokens::Ed::of(true), area, *state));
        kavro_editor::ui::end_root();
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

/// The timeline panel, drawn from the parts the editor state gives it, as the editor screen draws it.
inline void draw_timeline(const kavro_editor::ui::Ui& ui, const kavro_editor::editor::tokens::Ed& ed,
                          const kavro_editor::ui::Rect& area, kavro_editor::editor::EditorState& state) {
    kavro_editor::editor::timeline::timeline(ui, ed, area, state.timeline_parts());
}

/// The timeline panel.
using TimelinePanel = EditorPanel<&draw_timeline>;

}  // namespace support
