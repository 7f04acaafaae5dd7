// The Adjustment tab: its Yours and LUT views of tiles that add a layer to the Effects track. Adding a layer, its
// presets and a picked layer's page are in adjustment_layer.cpp.
#include "kavro_editor/editor/colour/adjustment_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <tuple>
#include <vector>

#include "kavro_core/adjust.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/filter.h"
#include "kavro_core/looks/presets.h"
#include "kavro_core/model.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
namespace fx = kavro_core::effects;
// A tile's click and drag start.
struct TileHit {
    bool clicked = false;
    bool drag_started = false;
};

// A tile's label in at most two centred lines that fit inside it, the second cut with "…" when the rest is longer.
std::vector<std::string> label_lines(const ui::Ui& ui, std::string_view label, float room) {
    // Must stay the same weight and size as the text drawn in layer_tile, or lines measured here
    // as fitting would not fit there.
    const fonts::FontId font = fonts::sf(400, 11.5f);
    // Starting with one empty line keeps lines.back() valid and gives an empty label one line
    // rather than none.
    std::vector<std::string> lines{""};
    std::size_t from = 0;
    while (from < label.size()) {
        const std::size_t space = label.find(' ', from);
        const std::string_view word = label.substr(from, space == std::string_view::npos ? label.npos : space - from);
        from = space == std::string_view::npos ? label.size() : space + 1;
        // Two spaces in a row, or a leading one, give an empty word, which is dropped so that the
        // words end up joined by single spaces.
        if (word.empty()) continue;
        std::string& last = lines.back();
        const std::string joined = last.empty() ? std::string(word) : fmt::format("{} {}", last, word);
        // A word joins the current line when it is the first there, when it fits, or when the
        // second line is already open. If "Warm film" fits and "Warm film look" does not, "look"
        // opens line two and all later words follow it there, however long it grows.
        if (last.empty() || lines.size() == 2 || widgets::text_width(ui, joined, font) <= room) {
            last = joined;
        } else {
            lines.emplace_back(word);
        }
    }
    // Runs over the first line as well, because a single word wider than the room is put there
    // without a width test.
    for (std::string& line : lines) line = widgets::layout(widgets::job(line, font, {}, room, 0)).shown;
    return lines;
}

TileHit layer_tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view id,
                   std::string_view label) {
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-look-tile", id), label, widgets::Sense::Click);
    ui::fill_rect(ui, r, hit.hovered ? ed.control_hover : ed.control, 8);
    ui::push_clip(ui, r);
    const auto lines = label_lines(ui, label, r.width() - 10);
    constexpr float LINE = 14;
    // Centres the block of lines on the tile: one line sits on the centre, two sit 7 above and 7
    // below it.
    float y = r.center_y() - LINE * static_cast<float>(lines.size() - 1) / 2;
    for (const std::string& line : lines) {
        view::text(ui, widgets::CENTER, line, 400, ed.text, r.center_x(), y, 11.5f);
        y += LINE;
    }
    ui::pop_clip(ui);
    return {hit.clicked, hit.drag_started};
}

// Takes y as the top of the line and centres the text 8 below it; the views count 24 of height for
// a hint.
void hint(const ui::Ui& ui, const tokens::Ed& ed, std::string_view text, float x, float y) {
    view::text(ui, widgets::LEFT_CENTER, text, 400, ed.text_muted, x, y + 8, 11.5f);
}

// The grid of a view: tiles `t` wide in `n` columns from (x, y).
struct Grid {
    float x = 0, y = 0, t = 0;
    // Both methods divide by n, so it must not be zero.
    std::size_t n = 2;
    // Cells fill row by row and are 0.6 as high as wide, with gaps of 8. With n = 3 and t = 100,
    // cell 4 is in column 1 of row 1: 108 right of x, 68 below y and 60 high.
    [[nodiscard]] ui::Rect cell(std::size_t i) const {
        const float left = x + static_cast<float>(i % n) * (t + 8);
        const float top = y + static_cast<float>(i / n) * (t * 0.6f + 8);
        return {left, top, left + t, top + t * 0.6f};
    }
    // Rounds up to whole rows and counts the gap after the last one: 4 tiles in 3 columns at t =
    // 100 take 2 rows, 136 in all. No tiles take no height.
    [[nodiscard]] float height(std::size_t count) const {
        return static_cast<float>((count + n - 1) / n) * (t * 0.6f + 8);
    }
};

// What a click in the Yours view asks for, done after its tiles are drawn.
struct PresetTodo {
    enum class Kind { None, Apply, Remove, Rename };
    Kind kind = Kind::None;
    std::string id;
    // Filled for Apply only, as name below is for Rename only; the other kinds leave them empty.
    json::Object adjust;
    std::string name;
};

// A saved preset's tile while it is renamed: the name field; Escape keeps the old name, leaving the field renames.
void preset_name_field(const ui::Ui& ui, const tokens::Ed& ed, ColourUi& cu,
                       const kavro_core::looks::presets::AdjustPreset& p, const ui::Rect& r, PresetTodo& todo) {
    ui::fill_rect(ui, r, ed.control, 8);
    const ui::Rect field{r.min_x + 4, r.center_y() - 11, r.max_x - 4, r.center_y() + 11};
    ui::fill_rect(ui, field, ed.field, 4);
    // The field edits preset_renaming->second in place, which keeps the typed text from frame to
    // frame. The caller must have checked that preset_renaming is set.
    const auto edit = widgets::text_edit(ui, field, ui.id_of("ed-preset-rename", p.id), cu.preset_renaming->second,
                                         fonts::sf(400, 11.5f), ed.text, "Preset name", true);
    // Tested before the lost focus, so an Escape that also takes the focus away still keeps the
    // old name.
    if (edit.escaped) {
        cu.preset_renaming.reset();
    } else if (edit.lost_focus) {
        todo = {PresetTodo::Kind::Rename, p.id, {}, cu.preset_renaming->second};
        cu.preset_renaming.reset();
    }
}

// A saved preset's tile with its remove and rename buttons; a click applies it, a drag takes it to the timeline.
void preset_tile(const ui::Ui& ui, const tokens::Ed& ed, ColourUi& cu,
                 const kavro_core::looks::presets::AdjustPreset& p, const ui::Rect& r, std::optional<LayerDrag>& drag,
                 PresetTodo& todo) {
    // The two buttons lie over the tile, so they claim the pointer before the tile does.
    const ui::Rect remove{r.max_x - 20, r.min_y + 2, r.max_x - 2, r.min_y + 20};
    const ui::Rect rename{r.max_x - 40, r.min_y + 2, r.max_x - 22, r.min_y + 20};
    const std::string remove_tip = fmt::format("Remove {}", p.name);
    const std::string rename_tip = fmt::format("Rename {}", p.name);
    const auto remove_at =
        widgets::hit(ui, remove, ui.id_of("ed-preset-remove", p.id), remove_tip, widgets::Sense::Click);
    const auto rename_at =
        widgets::hit(ui, rename, ui.id_of("ed-preset-rename-btn", p.id), rename_tip, widgets::Sense::Click);
    const bool remove_hit = remove_at.clicked;
    const bool rename_hit = rename_at.clicked;
    const TileHit hit = layer_tile(ui, ed, r, p.id, p.name);
    // The buttons are painted only now, after the tile, or its background would cover them; their
    // hits had to be taken earlier for the opposite reason.
    for (const auto& [at, rect, icon, tip] :
         {std::tuple{&remove_at, remove, "x", &remove_tip}, std::tuple{&rename_at, rename, "pencil", &rename_tip}}) {
        if (at->hovered) {
            ui::fill_rect(ui, rect, ed.control_hover, 6);
            ui::tooltip(ui, *tip);
        }
        icons::paint(ui, rect, icon, at->hovered ? ed.text : ed.text_muted, 11);
    }
    // The buttons are asked before the tile, so a press on one of them can neither apply the
    // preset nor start a drag.
    if (remove_hit) {
        todo = {PresetTodo::Kind::Remove, p.id, {}, {}};
    } else if (rename_hit) {
        cu.preset_renaming = std::pair{p.id, p.name};
    } else if (hit.clicked) {
        todo = {PresetTodo::Kind::Apply, p.id, p.adjust, {}};
    } else if (hit.drag_started) {
        // The drag carries its own copy of the name and values, so it does not depend on the
        // preset staying in the list until the drop.
        drag = LayerDrag{p.name, {}, fx::LayerKind::Adjust, std::pair<std::string, json::Value>{"adjust", p.adjust}};
    }
}

// Does what a click in the Yours view asked for: applies, removes or renames a preset.
void run_preset_todo(Session& session, const Parts& parts,
                     const std::vector<kavro_core::looks::presets::AdjustPreset>& list, const PresetTodo& todo) {
    namespace pr = kavro_core::looks::presets;
    switch (todo.kind) {
        case PresetTodo::Kind::None:
            break;
        case PresetTodo::Kind::Apply:
            apply_preset(session, todo.adjust);
            break;
        case PresetTodo::Kind::Remove:
            // An empty result means there is nothing to store, so both the library and its changed
            // flag stay as they are.
            if (auto next = pr::removed(list, todo.id)) {
                parts.looks.adjust_presets = pr::presets_json(*next);
                parts.looks.changed = true;
            }
            break;
        case PresetTodo::Kind::Rename:
            if (auto next = pr::renamed(list, todo.id, todo.name)) {
                parts.looks.adjust_presets = pr::presets_json(*next);
                parts.looks.changed = true;
            } else {
                session.say("A preset needs a name: it keeps its old one.");
            }
            break;
    }
}

// Draws the saved presets and returns the height used, which adjustment_tab needs for the scroll
// area. The tiles only note what was asked for; run_preset_todo acts on it once the loop is over.
float yours_view(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts,
                 std::optional<LayerDrag>& drag, const Grid& g) {
    ColourUi& cu = parts.tab;
    namespace pr = kavro_core::looks::presets;
    // Drawn from a copy, so a removal shows from the next frame.
    const std::vector<pr::AdjustPreset> list = pr::presets_of(parts.looks.adjust_presets);
    if (list.empty()) {
        hint(ui, ed, "Presets you save from an adjustment layer show here", g.x, g.y);
        return 24;
    }
    PresetTodo todo;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const pr::AdjustPreset& p = list[i];
        const ui::Rect r = g.cell(i);
        // Matched by id rather than by position, so the name field stays with its preset when the
        // list changes order.
        if (cu.preset_renaming && cu.preset_renaming->first == p.id) {
            preset_name_field(ui, ed, cu, p, r, todo);
        } else {
            preset_tile(ui, ed, cu, p, r, drag, todo);
        }
    }
    run_preset_todo(session, parts, list, todo);
    return g.height(list.size());
}

float lut_view(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts,
               std::optional<LayerDrag>& drag, const Grid& grid) {
    ColourUi& cu = parts.tab;
    if (view::btn(ui, ed, {grid.x, grid.y, grid.x + 90, grid.y + 28}, "Import", "plus", "ed-adj-lut-import").clicked) {
        // Only a flag is raised while drawing; serve_lut_import takes it down later and opens the
        // file dialog.
        cu.lut_import_asked = true;
    }
    Grid g = grid;
    // Makes room for the button, 28 high with a gap of 10; both returns add the same 38 back to
    // the height.
    g.y += 38;
    // own_luts must be filled by now, which adjustment_tab sees to before it calls any view.
    if (cu.own_luts->empty()) {
        hint(ui, ed, "Import a .cube / .3dl file to use it as a filter layer", g.x, g.y);
        return 38 + 24;
    }
    const std::vector<OwnLut> luts = *cu.own_luts;
    for (std::size_t i = 0; i < luts.size(); ++i) {
        const OwnLut& own = luts[i];
        const TileHit hit = layer_tile(ui, ed, g.cell(i), own.key, own.name);
        if (!hit.clicked && !hit.drag_started) continue;
        // The "own:" prefix is required: ensure_in_project ignores an id without it. The look
        // starts at strength 100 with skin protection off.
        const kavro_core::filter::ClipFilter filter{fmt::format("own:{}", own.key), own.name, 100, false};
        // The project gets its copy of the LUT before any layer refers to it. For a drag this
        // happens at its start, even if it is never dropped; a copy that already exists is left
        // alone.
        ensure_in_project(session.doc.folder, parts.looks, filter.id);
        std::pair<std::string, json::Value> entry{"filter", kavro_core::filter::filter_json(filter)};
        // A click adds the layer at the playhead straight away, while a drag only hands the same
        // entry over and leaves time and lane to the drop.
        if (hit.clicked) {
            add_layer_with(session, fx::LayerKind::Filter, std::move(entry), own.name, std::nullopt,
                           session.playhead_frame_start());
        } else {
            drag = LayerDrag{own.name, {}, fx::LayerKind::Filter, std::move(entry)};
        }
    }
    return 38 + g.height(luts.size());
}

}  // namespace

// Draws the side list, then the chosen view in a scroll area beside it. Clicks add or change
// layers at once; a started drag is left in `drag` for the caller.
void adjustment_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                    std::optional<LayerDrag>& drag) {
    ColourUi& cu = parts.tab;
    // Read from the library only when the cached list is empty; importing or removing a LUT resets
    // it, so that the next draw reads it again.
    if (!cu.own_luts) cu.own_luts = own_luts(parts.looks);
    // The order matters: the branches below test the index, 1 for Yours and 2 for LUT, with 0 as
    // the remaining case.
    static const std::vector<std::string> VIEWS = {"Add adjustment", "Yours", "LUT"};
    if (cu.adjustment_view >= VIEWS.size()) cu.adjustment_view = 0;
    const auto nav = side_nav::indexed(ui, ed, rect, VIEWS, cu.adjustment_view, "ed-adj-view");
    // Applied before the view is drawn, so the new view shows in the same frame as the click.
    if (nav.clicked) cu.adjustment_view = *nav.clicked;
    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-adjustment-{}", cu.adjustment_view), area);
    const float w = area.width() - 20;
    Grid g;
    // As many columns as fit with tiles at least 76 wide and gaps of 8, but never fewer than two.
    // With w = 400, 408 / 84 gives 4 columns, and the next line makes each tile (400 - 24) / 4 =
    // 94 wide. Below w = 160 the two tiles get narrower than 76 instead.
    g.n = static_cast<std::size_t>(std::max(2.0f, std::floor((w + 8) / 84)));
    g.t = (w - static_cast<float>(g.n - 1) * 8) / static_cast<float>(g.n);
    g.x = scroll.left + 10;
    g.y = scroll.top + 10;
    float h = 0;
    if (cu.adjustment_view == 1) {
        h = yours_view(scroll.ui, ed, session, parts, drag, g);
    } else if (cu.adjustment_view == 2) {
        h = lut_view(scroll.ui, ed, session, parts, drag, g);
    } else {
        const TileHit hit = layer_tile(scroll.ui, ed, g.cell(0), "custom", "Custom adjustment");
        if (hit.clicked) {
            // Without an entry the layer starts with no kept adjust values, unlike one made from a
            // preset.
            add_layer_with(session, fx::LayerKind::Adjust, std::nullopt, "", std::nullopt,
                           session.playhead_frame_start());
        } else if (hit.drag_started) {
            drag = LayerDrag{"Adjustment", {}, fx::LayerKind::Adjust, std::nullopt};
        }
        h = g.height(1);
    }
    // The 34 is the 10 left above the grid plus 24 of free space below it.
    ui::end_scroll(h + 34);
}

}  // namespace kavro_editor::editor::colour
