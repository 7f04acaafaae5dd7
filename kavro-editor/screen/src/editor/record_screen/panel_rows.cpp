// The record-screen card's rows: the screens or windows to pick from, the microphone and computer sound, the
// camera and its bubble's look, and the pointer and frame rate of the recording.
#include "editor/record_screen/panel_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::editor::record_screen::panel_rows {
namespace {

using kavro_capture::Source;

// A switch row over the whole row: label left, switch right; true when flipped. A control drawn later over the
// row (its drop-down) takes the pointer from it.
bool switch_row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, std::string_view label,
                std::string_view hint, bool on) {
    const auto h = widgets::hit_below(ui, row, ui.id_of("ed-screen-switch", label), label);
    const auto painted = view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text, row.min_x, row.center_y(), 12.5f);
    if (!hint.empty()) {
        view::text(ui, widgets::LEFT_CENTER, hint, 400, ed.text_muted, row.min_x + painted.width + 10, row.center_y(),
                   11.5f);
    }
    const ui::Rect track{row.max_x - 34, row.center_y() - 10, row.max_x, row.center_y() + 10};
    ui::fill_rect(ui, track, on ? ed.accent : ed.track, 10);
    const float knob = on ? track.max_x - 10 : track.min_x + 10;
    ui::fill_rect(ui, {knob - 8, track.center_y() - 8, knob + 8, track.center_y() + 8}, ui::WHITE, 8);
    return h.clicked;
}

// Where a row's drop-down sits: from 96 points in, leaving the switch at the right its room.
ui::Rect picker_in(const ui::Rect& row) { return {row.min_x + 96, row.min_y + 6, row.max_x - 54, row.min_y + 34}; }

// A row's drop-down; its list is open while `s.picking` names it.
std::pair<bool, std::size_t> row_pick(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, std::string_view id,
                                      std::string_view label, const std::vector<std::string>& choices,
                                      std::size_t shown, ScreenUi& s) {
    bool open = s.picking == id;
    const auto out = pick(ui, ed, picker_in(row), id, label, choices, shown, open);
    if (open) {
        s.picking = std::string(id);
    } else if (s.picking == id) {
        s.picking.reset();
    }
    return out;
}

std::string source_label(const Source& s, float row_width) {
    std::string label = !s.app.empty() && s.app != s.name ? fmt::format("{} \u2014 {}", s.name, s.app) : s.name;
    return cut_label(label, static_cast<std::size_t>(std::max(0.0f, std::floor((row_width - 60) / 7))));
}

// The camera bubble's look: a preview of its picture in its shape, the shape chips and the mirror switch.
bool bubble_row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, ScreenUi& s) {
    bool changed = false;
    const std::string& shape = s.bubble.shape;
    const float radius = shape == "circle" ? 15.0f : shape == "rounded" ? 7.0f : 3.0f;
    const ui::Rect preview{r.min_x, r.center_y() - 15, r.min_x + 30, r.center_y() + 15};
    if (s.bubble_texture) {
        const bool m = s.bubble.mirror;
        ui::image(ui, {*s.bubble_texture, 0, 0}, preview, m ? 1.0f : 0.0f, 0, m ? 0.0f : 1.0f, 1, ui::WHITE, radius);
    } else {
        ui::fill_rect(ui, preview, ed.control, radius);
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SHAPES = {
        {{"Circle", "circle"}, {"Rounded", "rounded"}, {"Square", "square"}}};
    for (std::size_t k = 0; k < SHAPES.size(); ++k) {
        const float left = r.min_x + 42 + 70.0f * float(k);
        const ui::Rect chip{left, r.center_y() - 13, left + 66, r.center_y() + 13};
        const bool chosen = shape == SHAPES[k].second;
        const auto h = widgets::hit(ui, chip, ui.id_of("ed-bubble-shape", k), SHAPES[k].first, widgets::Sense::Click);
        ui::fill_rect(ui, chip, chosen ? ed.control : ed.card, 13);
        view::text(ui, widgets::CENTER, SHAPES[k].first, chosen ? 590 : 400, ed.text_soft, chip.center_x(),
                   chip.center_y(), 11.5f);
        ui.gui().a11y().add({h.id, ui::a11y::Role::RadioButton, std::string(SHAPES[k].first), chip, true, chosen});
        if (h.clicked && !chosen) {
            s.bubble.shape = std::string(SHAPES[k].second);
            changed = true;
        }
    }
    if (switch_row(ui, ed, {r.max_x - 90, r.min_y, r.max_x, r.max_y}, "Mirror", "", s.bubble.mirror)) {
        s.bubble.mirror = !s.bubble.mirror;
        changed = true;
    }
    return changed;
}

bool pointer_rows(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<ui::Rect>& rows, ScreenUi& s) {
    bool changed = false;
    if (switch_row(ui, ed, rows[0], "Auto zoom", "follows your clicks", s.auto_zoom)) {
        s.auto_zoom = !s.auto_zoom;
        changed = true;
    }
    if (switch_row(ui, ed, rows[1], "Smooth pointer", "drawn smooth by Kavro", s.draw_pointer)) {
        s.draw_pointer = !s.draw_pointer;
        changed = true;
    }
    if (switch_row(ui, ed, rows[2], "Record keystrokes", "to show the keys you press", s.keys)) {
        s.keys = !s.keys;
        changed = true;
        // Turned on where the keys can't be had: the card says why.
        if (s.keys) {
            refresh_access(s);
            if (s.access[static_cast<std::size_t>(kavro_capture::Need::InputMonitoring)] !=
                kavro_capture::Access::Allowed) {
                s.show_permissions = true;
            }
        }
    }
    return changed;
}

bool fps_row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, ScreenUi& s) {
    view::text(ui, widgets::LEFT_CENTER, "Frame rate", 400, ed.text_soft, r.min_x, r.center_y(), 12);
    const std::uint32_t rates[2] = {30, 60};
    bool changed = false;
    for (int k = 0; k < 2; ++k) {
        const float left = k == 0 ? r.max_x - 128 : r.max_x - 62;
        const ui::Rect chip{left, r.min_y + 7, left + 60, r.min_y + 33};
        if (pill(ui, ed, chip, ui.id_of("ed-screen-fps", k), fmt::format("{} fps", rates[k]), s.fps == rates[k]) &&
            s.fps != rates[k]) {
            s.fps = rates[k];
            changed = true;
        }
    }
    return changed;
}

}  // namespace

// A pill of a two-way choice; true when clicked.
bool pill(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::uint32_t id, std::string_view label,
          bool chosen) {
    const auto h = widgets::hit(ui, r, id, label, widgets::Sense::Click);
    ui::fill_rect(ui, r, chosen ? ed.control : ed.well, (r.max_y - r.min_y) / 2);
    view::text(ui, widgets::CENTER, label, chosen ? 590 : 400, chosen ? ed.text : ed.text_soft, r.center_x(),
               r.center_y(), 12);
    ui.gui().a11y().add({h.id, ui::a11y::Role::RadioButton, std::string(label), r, true, chosen});
    return h.clicked;
}

void source_rows(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& box, ScreenUi& s) {
    const auto kind = s.windows ? Source::Kind::Window : Source::Kind::Screen;
    float y = box.min_y + 6;
    bool any = false;
    ui::push_clip(ui, box);
    for (const auto& src : s.sources) {
        if (src.kind != kind) continue;
        any = true;
        const ui::Rect row{box.min_x + 6, y, box.max_x - 8, y + 46};
        const bool chosen = s.picked_source == SourceKey{src.kind, src.id};
        const std::string label = source_label(src, row.max_x - row.min_x);
        const auto h =
            widgets::hit(ui, row, ui.id_of("ed-screen-source", int(src.kind), src.id), label, widgets::Sense::Click);
        if (chosen) {
            ui::fill_rect(ui, row, ed.accent_soft, 8);
            ui::stroke_rect(ui, row, ed.accent, 8, 1);
        } else if (h.hovered) {
            ui::fill_rect(ui, row, ed.control, 8);
        }
        icons::paint(ui, {row.min_x + 10, row.center_y() - 10, row.min_x + 30, row.center_y() + 10},
                     src.kind == Source::Kind::Screen ? "monitor-play" : "layout-template",
                     chosen ? ed.accent : ed.text_soft, 17);
        view::text(ui, widgets::LEFT_CENTER, label, chosen ? 590 : 400, ed.text, row.min_x + 40, row.center_y() - 7,
                   12.5f);
        // The desktop's portal names its sources only when the recording starts: no size is known before.
        const std::string size = src.width == 0 ? std::string("The desktop asks which when you start")
                                                : fmt::format("{} \u00d7 {}", src.width, src.height);
        view::text(ui, widgets::LEFT_CENTER, size, 400, ed.text_muted, row.min_x + 40, row.center_y() + 9, 11);
        if (h.clicked) s.picked_source = SourceKey{src.kind, src.id};
        y += 50;
    }
    if (!any) {
        view::text(ui, widgets::LEFT_CENTER, s.windows ? "No windows to record" : "No screens found", 400,
                   ed.text_muted, box.min_x + 12, box.min_y + 22, 12);
    }
    ui::pop_clip(ui);
}

// The microphone and the computer's sound; true when a choice changed.
bool sound_rows(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<ui::Rect>& rows, ScreenUi& s,
                record::RecordPrefs& prefs) {
    bool changed = false;
    if (switch_row(ui, ed, rows[0], "Microphone", "", s.mic)) {
        s.mic = !s.mic;
        changed = true;
    }
    if (s.mic) {
        std::vector<std::string> choices{record::system_choice(s.mic_default)};
        choices.insert(choices.end(), s.mic_names.begin(), s.mic_names.end());
        // A kept microphone that isn't listed any more shows as the system's choice, and stays kept until another
        // is chosen.
        std::size_t shown = 0;
        if (prefs.mic) {
            const auto at = std::find(s.mic_names.begin(), s.mic_names.end(), *prefs.mic);
            if (at != s.mic_names.end()) shown = std::size_t(at - s.mic_names.begin()) + 1;
        }
        const auto [picked, k] = row_pick(ui, ed, rows[0], "ed-screen-mic", "Microphone to use", choices, shown, s);
        if (picked) {
            if (k == 0 || k > s.mic_names.size()) {
                prefs.mic.reset();
            } else {
                prefs.mic = s.mic_names[k - 1];
            }
            changed = true;
        }
    } else if (s.picking == "ed-screen-mic") {
        s.picking.reset();
    }
    if (switch_row(ui, ed, rows[1], "Computer sound", "", s.system_sound)) {
        s.system_sound = !s.system_sound;
        changed = true;
    }
    return changed;
}

// The camera to record beside the screen: a switch, and while one is chosen the camera to use and the bubble's
// look. `had_camera` is whether one was chosen when the frame began (the rows follow from the next frame).
bool camera_rows(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<ui::Rect>& rows, bool had_camera,
                 EditorState& state) {
    ScreenUi& s = state.screen_ui;
    bool changed = false;
    bool none_found = false;
    if (switch_row(ui, ed, rows[0], "Camera", "", s.camera.has_value())) {
        if (s.camera) {
            s.camera.reset();
            changed = true;
        } else if (s.cameras.empty()) {
            none_found = true;
        } else {
            s.camera = s.cameras.front().id;
            changed = true;
        }
    }
    if (had_camera) {
        std::vector<std::string> names;
        std::size_t shown = 0;
        for (std::size_t k = 0; k < s.cameras.size(); ++k) {
            names.push_back(s.cameras[k].name);
            if (s.camera == s.cameras[k].id) shown = k;
        }
        const auto [picked, k] = row_pick(ui, ed, rows[0], "ed-screen-camera", "Camera to use", names, shown, s);
        if (picked && k < s.cameras.size()) {
            s.camera = s.cameras[k].id;
            changed = true;
        }
        changed = bubble_row(ui, ed, rows[1], s) || changed;
    } else if (s.picking == "ed-screen-camera") {
        s.picking.reset();
    }
    if (none_found) state.say("No camera found");
    return changed;
}

bool recording_rows(const ui::Ui& ui, const tokens::Ed& ed, const std::vector<ui::Rect>& rows, ScreenUi& s) {
    bool changed = false;
    if (s.portal) {
        // Through the desktop's portal this program sees neither the pointer nor the keys: the desktop draws the
        // pointer into the picture, and there is nothing to zoom after or show.
        const std::pair<const char*, const char*> notes[2] = {
            {"Pointer", "drawn into the picture by the desktop"},
            {"Auto zoom and keystrokes", "need an X11 session"},
        };
        for (int k = 0; k < 2; ++k) {
            const ui::Rect& r = rows[static_cast<std::size_t>(k)];
            view::text(ui, widgets::LEFT_CENTER, notes[k].first, 400, ed.text, r.min_x, r.center_y(), 12.5f);
            view::text(ui, widgets::RIGHT_CENTER, notes[k].second, 400, ed.text_muted, r.max_x, r.center_y(), 11.5f);
            widgets::readable(ui, r, fmt::format("{}: {}", notes[k].first, notes[k].second));
        }
    } else {
        changed = pointer_rows(ui, ed, rows, s);
    }
    return fps_row(ui, ed, rows[3], s) || changed;
}

}  // namespace kavro_editor::editor::record_screen::panel_rows
