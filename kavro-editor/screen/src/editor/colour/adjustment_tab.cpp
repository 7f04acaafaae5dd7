// The Adjustment tab, adding layers to the Effects track, and the page of a picked layer: the same filter card and
// adjust sliders as a clip's Colour tab, written to the layer's own kept values.
#include "kavro_editor/editor/colour/adjustment_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_core/edits/effects.h"
#include "kavro_core/filter.h"
#include "kavro_core/model.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
namespace fx = kavro_core::effects;

constexpr double OWN_EMPTY_END = 3;

const fx::EffectClip* layer_of(const EditorState& state, std::string_view id) {
    for (const auto& e : state.doc.effects) {
        if (e.id == id && e.kind) return &e;
    }
    return nullptr;
}

bool layer_tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view id,
                std::string_view label) {
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-look-tile", id), label, widgets::Sense::Click);
    ui::fill_rect(ui, r, hit.hovered ? ed.control_hover : ed.control, 8);
    ui::push_clip(ui, r);
    view::text(ui, widgets::CENTER, label, 400, ed.text, r.center_x(), r.center_y(), 11.5f);
    ui::pop_clip(ui);
    return hit.clicked;
}

}  // namespace

std::optional<std::string> add_layer_with(EditorState& state, fx::LayerKind kind,
                                          std::optional<std::pair<std::string, json::Value>> entry,
                                          std::string_view name, std::optional<std::uint64_t> lane, double time) {
    if (state.doc.project.kind == kavro_core::model::Kind::Lyric) return std::nullopt;
    std::string id = "fx-" + kavro_core::names::short_id();
    double bound = state.doc.project.duration;
    if (kavro_core::model::is_own(state.doc.project) && !(bound > 0)) bound = OWN_EMPTY_END;
    std::optional<kavro_core::edits::effects::KeptEntry> kept;
    if (entry) kept = kavro_core::edits::effects::KeptEntry{entry->first, entry->second};
    auto next = kavro_core::edits::effects::add_layer(state.doc.effects, kind, kept, id, lane, time, bound);
    if (!next) {
        state.say("No room on the Effects track there");
        return std::nullopt;
    }
    const std::string label = kind == fx::LayerKind::Filter ? fmt::format("Added the {} filter layer", name)
                                                            : std::string("Added an adjustment layer");
    const bool done = state.edit(label, [list = std::move(*next)](Snapshot s) {
        s.effects = list;
        return s;
    });
    if (!done) return std::nullopt;
    edit::Pick pick;
    pick.effect = id;
    state.editing.pick = std::move(pick);
    return id;
}

void adjustment_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state) {
    ColourUi& cu = state.details_ui.colour;
    if (!cu.own_luts) cu.own_luts = own_luts(state.doc.folder);
    const auto scroll = ui::begin_scroll(ui, "ed-adjustment", rect);
    const float x = scroll.left + 10;
    const float w = rect.width() - 20;
    const auto n = static_cast<std::size_t>(std::max(2.0f, std::floor((w + 8) / 84)));
    const float t = (w - static_cast<float>(n - 1) * 8) / static_cast<float>(n);
    float y = scroll.top + 10;
    view::text(scroll.ui, widgets::LEFT_CENTER, "Add adjustment", 590, ed.text_strong, x, y + 8, 13);
    y += 26;
    if (layer_tile(scroll.ui, ed, {x, y, x + t, y + t * 0.6f}, "custom", "Custom adjustment")) {
        add_layer_with(state, fx::LayerKind::Adjust, std::nullopt, "", std::nullopt, state.playhead);
    }
    y += t * 0.6f + 16;
    view::text(scroll.ui, widgets::LEFT_CENTER, "LUT", 590, ed.text_strong, x, y + 8, 13);
    if (view::btn(scroll.ui, ed, {x + w - 90, y - 4, x + w, y + 24}, "Import", "plus", "ed-adj-lut-import").clicked) {
        cu.lut_import_asked = true;
    }
    y += 32;
    if (cu.own_luts->empty()) {
        view::text(scroll.ui, widgets::LEFT_CENTER, "Import a .cube / .3dl file to use it as a filter layer", 400,
                   ed.text_muted, x, y + 8, 11.5f);
        y += 24;
    }
    for (std::size_t i = 0; i < cu.own_luts->size(); ++i) {
        const OwnLut& own = (*cu.own_luts)[i];
        const float left = x + static_cast<float>(i % n) * (t + 8);
        const float top = y + static_cast<float>(i / n) * (t * 0.6f + 8);
        if (layer_tile(scroll.ui, ed, {left, top, left + t, top + t * 0.6f}, own.key, own.name)) {
            const kavro_core::filter::ClipFilter filter{fmt::format("own:{}", own.key), own.name, 100, false};
            add_layer_with(state, fx::LayerKind::Filter,
                           std::pair<std::string, json::Value>{"filter", kavro_core::filter::filter_json(filter)},
                           own.name, std::nullopt, state.playhead);
        }
    }
    y += static_cast<float>((cu.own_luts->size() + n - 1) / n) * (t * 0.6f + 8);
    ui::end_scroll(y - scroll.top + 24);
}

bool layer_page(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state, std::string_view id) {
    const fx::EffectClip* layer = layer_of(state, id);
    if (layer == nullptr) return false;
    const details::Target target = details::Effect{std::string(id)};
    const auto values = state.target_extra(target);
    if (!values) return false;
    const inspector::Colours c = details::kit_colours(ed);
    const bool filter_layer = layer->kind == fx::LayerKind::Filter;
    const auto scroll = ui::begin_scroll(ui, "ed-layer-page", rect);
    const float x = scroll.left + 14;
    const float w = rect.width() - 36;
    const float top = scroll.top + 8;
    const float first = inspector::cards::begin(scroll.ui, x, top, w);
    float y = first;
    view::text(scroll.ui, widgets::LEFT_CENTER, filter_layer ? "Filter layer" : "Adjustment layer", 590, ed.text_strong,
               x + 14, y + 8, 13.5f);
    y += 30;
    // What the layer changes: everything under it, or the main track only.
    constexpr std::array<std::string_view, 2> APPLY = {"Everything under it", "Main track only"};
    const std::size_t applied = layer->apply_to == "main" ? 1 : 0;
    if (const auto picked = seg(scroll.ui, ed, APPLY, applied, "ed-layer-apply", x + 14, y, w - 28);
        picked && *picked != applied) {
        const std::string to = *picked == 1 ? "main" : "all";
        const std::string layer_id(id);
        state.edit(fmt::format("Applies to {}", *picked == 1 ? "the main track" : "everything"),
                   [to, layer_id](Snapshot s) {
                       for (std::size_t i = 0; i < s.effects.size(); ++i) {
                           if (s.effects[i].id == layer_id) s.effects.edit(i).apply_to = to;
                       }
                       return s;
                   });
    }
    y += 40;
    y += filter_section(scroll.ui, ed, state, target, *values, x + 14, y, w - 28) + 4;
    y = inspector::cards::split(scroll.ui, c, x + 14, w - 28, y);
    y += adjust_section(scroll.ui, ed, state, target, *values, x + 14, y, w - 28);
    const float bottom = inspector::cards::end(scroll.ui, c, y);
    ui::end_scroll(bottom - top + 24);
    return true;
}

}  // namespace kavro_editor::editor::colour
