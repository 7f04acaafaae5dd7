#include "kavro_editor/editor/details/transition_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kavro_core/edits/transitions.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/lab_controls.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor::details {
namespace {

namespace tr = kavro_core::edits::transitions;

// Every transition the type buttons offer: the built-in ones, then the library's own, in library order.
std::vector<std::string> offered() {
    std::vector<std::string> out;
    for (const auto& info : kavro_core::transitions::classics()) {
        out.push_back(info.id);
    }
    // The installed library is held for the loop: a library installed meanwhile must not free the one read.
    const auto installed = kavro_render::lab::library();
    for (const auto& kept : installed->transitions) {
        if (kept.entry) {
            out.push_back(kept.name);
        }
    }
    return out;
}

float type_buttons(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, std::size_t index,
                   const tr::CutTransition& now, float x, float y, float w) {
    const float top = y;
    widgets::text(ui, widgets::LEFT_CENTER, "Type", fonts::sf(510, 12), ed.text_muted, x, y + 8, w);
    y += 22;
    const float gap = 6;
    const float bw = (w - gap) / 2;
    std::size_t k = 0;
    for (const std::string& id : offered()) {
        const float bx = x + static_cast<float>(k % 2) * (bw + gap);
        const float by = y + static_cast<float>(k / 2) * 34;
        const std::string name = transitions::name_of(id);
        const bool current = id == now.type;
        const ui::Rect r{bx, by, bx + bw, by + 28};
        const std::string key = fmt::format("ed-tr-type-{}", id);
        const auto pressed = current ? view::btn_primary_named(ui, ed, r, name, name, std::nullopt, key)
                                     : view::btn(ui, ed, r, name, std::nullopt, key);
        if (pressed.clicked && !current) {
            (void)state.change_transition_type(index, id);
        }
        ++k;
    }
    y += static_cast<float>((k + 1) / 2) * 34;
    return y - top;
}

float transition_rows(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, std::size_t index,
                      const tr::CutTransition& now, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    widgets::text(ui, widgets::LEFT_CENTER, transitions::name_of(now.type), fonts::sf(590, 13), ed.text_strong, x,
                  y + 8, w);
    y += 20;
    widgets::text(ui, widgets::LEFT_CENTER, fmt::format("Cut point {} → {}", index, index + 1), fonts::sf(400, 11.5f),
                  ed.text_muted, x, y + 8, w);
    y += 28;
    const auto& items = state.doc.project.items;
    const double limit = kavro_core::transitions::length_limit(items, index, state.doc.frame_rate(), state.length());
    const auto length =
        slider_spec(state.shift_step, "Length", " s", 1, tr::MIN_LENGTH, std::max(limit, tr::MIN_LENGTH), 0.1);
    if (const auto v = inspector::slider_with(ui, c, length, x, y, w, now.length)) {
        (void)state.change_transition_length(std::min(*v, limit), index, "transition-length");
    }
    y += 40;
    // A library transition's own settings, over the values its library item presets.
    const auto installed = kavro_render::lab::library();
    if (const auto* kept = installed->kept(now.type); kept != nullptr && kept->entry && kept->entry->imp) {
        kavro_core::json::Object values = kept->entry->params;
        if (now.params) {
            for (const auto& [key, value] : *now.params) values[key] = value;
        }
        const auto write = [index](EditorState& s, std::string_view key, kavro_core::json::Value value,
                                   std::string_view id) {
            kavro_core::json::Object one;
            one[key] = std::move(value);
            (void)s.change_transition_params(index, one, id);
        };
        y += lab_controls(ui, ed, state, kept->entry->imp->parameters, values, fmt::format("tr-{}", index), x, y, w,
                          write);
    }
    y += type_buttons(ui, ed, state, index, now, x, y, w);
    y += 8;
    ui::line(ui, x, y, x + w, y, ed.line, 1);
    y += 10;
    const commands::Table& table = state.command_table;
    const std::string tail = fmt::format("{}", index);
    if (view::btn(ui, ed, {x, y, x + 110, y + 28}, "Apply to all", "copy", "ed-tr-apply-all").clicked) {
        (void)table.run(state, "applyAll", {0, tail, nullptr});
    }
    if (view::btn(ui, ed, {x + 118, y, x + 200, y + 28}, "Remove", "trash-2", "ed-tr-remove").clicked) {
        (void)table.run(state, "removeTransition", {0, tail, nullptr});
    }
    y += 40;
    // The transition plays in a loop between the two demo sides, from the same pictures as its tile.
    auto& shelf = *state.transitions_ui.previews;
    shelf.pump(ui.gui());
    const float pw = std::min(w, 240.0f);
    const ui::Rect picture{x, y, x + pw, y + pw * 9 / 16};
    const double clock = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    widgets::readable(ui, picture, fmt::format("Preview of {}", transitions::name_of(now.type)));
    if (!paint_transition(ui, shelf, now.type, picture, clock)) {
        ui::fill_rect(ui, picture, ed.control, 8);
    }
    y += picture.height() + 12;
    return y - top;
}

}  // namespace

void transition_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state,
                      std::size_t index) {
    const auto& items = state.doc.project.items;
    if (index >= items.size()) {
        return;
    }
    // The values shown are the ones before this frame's change.
    const auto now = tr::CutTransition::of(items[index]);
    if (!now) {
        return;
    }
    const inspector::Colours c = kit_colours(ed);
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-transition-{}", index), rect);
    const float top = scroll.top + 8;
    const float first = inspector::cards::begin(scroll.ui, scroll.left + 14, top, rect.width() - 36);
    const float h = transition_rows(scroll.ui, ed, state, index, *now, scroll.left + 28, first, rect.width() - 64);
    const float bottom = inspector::cards::end(scroll.ui, c, first + h);
    ui::end_scroll(bottom - top + 24);
}

}  // namespace kavro_editor::editor::details
