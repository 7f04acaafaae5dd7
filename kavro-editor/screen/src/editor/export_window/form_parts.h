#pragma once
// What the export settings form's parts share: the form being drawn (`Form`, its label, value and drop-down
// places) and its sections, Video (form_video.cpp) and Audio, Captions, Still frame and GIF (form_sections.cpp),
// which the form (form.cpp) stacks under its name, folder, range and preset rows.

#include <optional>
#include <string_view>
#include <vector>

#include "editor/export_window/card.h"
#include "editor/export_window/kit.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::export_window::form_parts {

inline constexpr float VALUE = 116;  // the value column's offset from the form's left edge

struct Form {
    const ui::Ui& ui;
    const Ed& ed;
    ExportWin& win;
    const CardIn& in;
    CardOut& out;
    float x;
    float w;  // the form's width less 12

    [[nodiscard]] ui::Rect value(float y, float less = 0) const { return {x + VALUE, y, x + w - less, y + 30}; }
    void label(std::string_view text, float y, std::optional<std::string_view> help = std::nullopt) const {
        view::text(ui, widgets::LEFT_CENTER, text, 400, ed.text_muted, x, y + 15, 12.5f);
        if (help) {
            const auto r = widgets::hit(ui, {x, y, x + VALUE - 8, y + 30}, ui.id_of("ed-ex-help", text), *help,
                                        widgets::Sense::Hover);
            if (r.hovered) ui::tooltip(ui, *help);
        }
    }
    void drop(std::string_view key, const ui::Rect& r, std::string_view shown, std::string_view current,
              std::vector<Opt> options) const {
        select(ui, ed, win, key, r, shown, current, std::move(options), out.pending, true);
    }
    void separator(float y) const { ui::line(ui, x, y, x + w, y, ed.line, 1); }
};

// The sections under the form's top rows, each from `y` down; the y under it.
// The form's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.
float video_section(const Form& f, float y);
float audio_section(const Form& f, float y);
float captions_section(const Form& f, float y);
float still_section(const Form& f, float y);
float gif_section(const Form& f, float y);

}  // namespace kavro_editor::editor::export_window::form_parts
