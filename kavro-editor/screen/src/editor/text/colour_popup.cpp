// The colour box's open popup: the colour area and hue strip (dragged), the hex field, and the preset, brand and
// saved swatch grids with their add buttons.
#include "editor/text/colour_popup.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::text::colour::popup_draw {
namespace {

using ui::Color;
using ui::Rect;

// The hue strip reuses AREA_W, so both drag surfaces share the same left edge and the same
// pixel-to-fraction scale. CELL is 4 less than PITCH, which is the gap between neighbouring
// swatches.
constexpr float AREA_W = 216;
constexpr float AREA_H = 132;
constexpr float CELL = 20;
constexpr Rgb BLACK = {0, 0, 0};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The top-left corner of cell `i` of a swatch grid whose first row starts at `top` (popup coordinates).
std::pair<float, float> cell_at(std::size_t i, float top) {
    // Integer division and remainder give row and column: with 9 cells a row, i = 10 and top = 270
    // land in column 1 of row 1, at {38, 294}. Callers add the popup's own corner.
    return {14 + PITCH * static_cast<float>(i % PER_ROW), top + PITCH * static_cast<float>(i / PER_ROW)};
}

void swatch(const ui::Ui& ui, const tokens::Ed& ed, const Rect& r, const Rgb& c) {
    // The outline goes on after the fill, so a colour close to the card's background still shows
    // as a cell.
    ui::fill_rect(ui, r, color_of(c), 4);
    ui::stroke_rect(ui, r, ed.line, 4, 1);
}

// An outlined cell with a "+" in it.
ui::Response plus_cell(const ui::Ui& ui, const tokens::Ed& ed, const Rect& r, std::uint32_t id, std::string_view label,
                       Color outline) {
    // The cell only reports the pointer's response; what a click adds, and to which list, is left
    // to the caller.
    const ui::Response hit = widgets::hit(ui, r, id, label, widgets::Sense::Click);
    ui::stroke_rect(ui, r, outline, 4, 1);
    widgets::text(ui, widgets::CENTER, "+", fonts::sf(510, 13), ed.text, r.center_x(), r.center_y(), 0);
    return hit;
}

// Sets the popup's colour from a picked swatch: its stored text as it stands, the HSV from what it reads as.
ColourPick take_swatch(ColourPop& pop, const std::string& hex) {
    // Text that does not parse counts as black here, matching the black that the brand and saved
    // grids draw for it. The text itself is still kept and reported unchanged.
    const Hsv hsv = to_hsv(parse_hex(hex).value_or(BLACK));
    pop.hue = hsv.hue;
    pop.sat = hsv.sat;
    pop.val = hsv.val;
    pop.hex = hex;
    return {ColourPick::Kind::Done, hex};
}

// The saturation and brightness area, clicked or dragged.
void colour_area(const ui::Ui& ui, ColourPop& pop, float x, float y, ColourPick& out) {
    const Rect area = Rect::xywh(x + 14, y + 14, AREA_W, AREA_H);
    const ui::Response a =
        widgets::hit(ui, area, ui.id_of("ed-colour-area", pop.id), "Saturation and brightness", widgets::Sense::Click);
    // The hue at full saturation and brightness, which is the colour of the area's top-right
    // corner.
    const Color pure = color_of(to_rgb({pop.hue, 1, 1}));
    // The corners run top-left, top-right, bottom-right, bottom-left. This layer goes from white
    // on the left to the pure hue on the right; the next darkens it from clear at the top to black
    // at the bottom. Blended in that order they match the HSV colour at each point.
    ui::gradient_rect(ui, area, Color{255, 255, 255, 255}, pure, pure, Color{255, 255, 255, 255});
    ui::gradient_rect(ui, area, Color{0, 0, 0, 0}, Color{0, 0, 0, 0}, Color{0, 0, 0, 255}, Color{0, 0, 0, 255});
    const auto pointer = ui::pointer();
    // A press already counts, so the colour changes before the pointer has moved. The pointer is
    // optional and has to be present before its position is read.
    if ((a.pressed || a.clicked || a.dragged) && pointer) {
        // The clamp holds the value at the edge when a drag leaves the area. A pointer 54 to the
        // right and 33 down gives sat 54 / 216 = 0.25 and val 1 - 33 / 132 = 0.75.
        pop.sat = std::clamp((pointer->first - area.min_x) / AREA_W, 0.0f, 1.0f);
        pop.val = 1 - std::clamp((pointer->second - area.min_y) / AREA_H, 0.0f, 1.0f);
        // The hex is derived from the HSV and not read back into it. Going through the hex would
        // lose the hue at black or grey, since to_hsv gives hue 0 there, and the area would jump
        // to red during a drag.
        pop.hex = hex_of(to_rgb({pop.hue, pop.sat, pop.val}));
        // Non-zero means a drag is under way, 1 from this area and 2 from the hue strip. popup
        // turns it into a final value on release.
        pop.drag = 1;
        out = {ColourPick::Kind::Live, pop.hex};
    }
    // Worked out after the pointer was handled, so the ring sits on this frame's colour.
    const float mx = area.min_x + pop.sat * AREA_W;
    const float my = area.min_y + (1 - pop.val) * AREA_H;
    ui::stroke_rect(ui, {mx - 6, my - 6, mx + 6, my + 6}, Color{255, 255, 255, 255}, 6, 2);
}

// Hue strip: six equal spans from red round to red.
void hue_strip(const ui::Ui& ui, ColourPop& pop, float x, float y, ColourPick& out) {
    const Rect strip = Rect::xywh(x + 14, y + 158, AREA_W, 12);
    // The hit area reaches 4 beyond the strip on each side, making a strip 12 high easier to grab.
    // Positions are still measured from the strip itself, and the clamp below covers the margin.
    const ui::Response h = widgets::hit(ui, {strip.min_x - 4, strip.min_y - 4, strip.max_x + 4, strip.max_y + 4},
                                        ui.id_of("ed-colour-hue", pop.id), "Hue", widgets::Sense::Click);
    // Within a span of 60 degrees only one channel changes, and it changes linearly, so six plain
    // gradients show the hues without a finer subdivision. The last span ends at 360, which fmod
    // folds to 0, red again.
    for (int i = 0; i < 6; ++i) {
        const Color from = color_of(to_rgb({60.0f * static_cast<float>(i), 1, 1}));
        const Color to = color_of(to_rgb({std::fmod(60.0f * static_cast<float>(i + 1), 360.0f), 1, 1}));
        const float x0 = strip.min_x + AREA_W * static_cast<float>(i) / 6;
        const float x1 = strip.min_x + AREA_W * static_cast<float>(i + 1) / 6;
        ui::gradient_rect(ui, {x0, strip.min_y, x1, strip.max_y}, from, to, to, from);
    }
    const auto pointer = ui::pointer();
    if ((h.pressed || h.clicked || h.dragged) && pointer) {
        // The cap keeps the hue under 360, the same range that to_hsv returns, while leaving the
        // marker at the right end instead of folding it to the left. The middle of the strip, 108
        // of 216, gives 180.
        pop.hue = std::min(std::clamp((pointer->first - strip.min_x) / AREA_W, 0.0f, 1.0f) * 360, 359.9f);
        // Saturation and brightness stay as they are. For a grey the hex therefore does not change
        // with the hue, and only pop.hue records where the marker went.
        pop.hex = hex_of(to_rgb({pop.hue, pop.sat, pop.val}));
        pop.drag = 2;
        out = {ColourPick::Kind::Live, pop.hex};
    }
    const float hx = strip.min_x + pop.hue / 360 * AREA_W;
    ui::stroke_rect(ui, {hx - 3, y + 156, hx + 3, y + 172}, Color{255, 255, 255, 255}, 3, 2);
}

// Preview chip and hex field; a typed colour is taken when the field loses focus.
void hex_field(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out) {
    // While the typed text is incomplete, such as "#12", the chip falls back to the colour the HSV
    // still holds.
    const Rgb shown = parse_hex(pop.hex).value_or(to_rgb({pop.hue, pop.sat, pop.val}));
    swatch(ui, ed, Rect::xywh(x + 14, y + 182, 28, 28), shown);
    const Rect field = Rect::xywh(x + 50, y + 182, 180, 28);
    ui::fill_rect(ui, field, ed.field, 6);
    // The field edits an upper-case copy. Comparing it with its state before the edit means
    // pop.hex is rewritten only by actual typing, so a stored text keeps its own letter case when
    // the popup is merely shown.
    std::string typed = upper_hex(pop.hex);
    const std::string before = typed;
    const widgets::Edit edit =
        widgets::text_edit(ui, {field.min_x + 6, field.min_y, field.min_x + 174, field.max_y},
                           ui.id_of("ed-colour-hex", pop.id), typed, fonts::sf(400, 12.5f), ed.text, "Hex", false);
    if (typed != before) {
        pop.hex = lower(typed);
    }
    // The HSV follows the text only now, so the markers do not jump at each keystroke. A short
    // form is written out in full: "#abc" becomes "#aabbcc". Text that does not parse changes
    // neither the HSV nor the result.
    if (edit.lost_focus) {
        if (const auto rgb = parse_hex(pop.hex)) {
            const Hsv hsv = to_hsv(*rgb);
            pop.hue = hsv.hue;
            pop.sat = hsv.sat;
            pop.val = hsv.val;
            pop.hex = hex_of(*rgb);
            out = {ColourPick::Kind::Done, pop.hex};
        }
    }
}

void preset_cells(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out) {
    for (std::size_t i = 0; i < PRESETS.size(); ++i) {
        // Cells 21 wide at steps of 27 leave gaps of 6; this row has its own spacing and does not
        // use cell_at.
        const Rect r = Rect::xywh(x + 16 + 27 * static_cast<float>(i), y + 222, 21, 20);
        const std::string hex(PRESETS[i]);
        if (widgets::hit(ui, r, ui.id_of("ed-colour-preset", pop.id, i), fmt::format("Use {}", upper_hex(hex)),
                         widgets::Sense::Click)
                .clicked) {
            out = take_swatch(pop, hex);
        }
        // The result is dereferenced without a check, so each entry in PRESETS must be a colour
        // that parse_hex accepts.
        swatch(ui, ed, r, *parse_hex(hex));
    }
}

// Brand colours and the cell that adds the colour to them; where the saved colours start under them.
float brand_cells(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out,
                  const std::vector<std::pair<std::string, std::string>>& brand_list) {
    widgets::text(ui, widgets::LEFT_CENTER, "Brand", fonts::sf(510, 11), ed.text_muted, x + 14, y + 260, 0);
    for (std::size_t i = 0; i < brand_list.size(); ++i) {
        const auto& [name, hex] = brand_list[i];
        const auto [cx, cy] = cell_at(i, 270);
        const Rect r = Rect::xywh(x + cx, y + cy, CELL, CELL);
        const ui::Response hit = widgets::hit(ui, r, ui.id_of("ed-colour-brand", pop.id, hex),
                                              fmt::format("Use {}", name), widgets::Sense::Click);
        if (hit.clicked) {
            out = take_swatch(pop, hex);
        }
        if (hit.hovered) {
            ui::tooltip(ui, fmt::format("{} \u00B7 {}", name, upper_hex(hex)));
        }
        swatch(ui, ed, r, parse_hex(hex).value_or(BLACK));
    }
    // The add cell takes the place after the last colour. With 9 brand colours that is the start
    // of the second row, at top 294; with an empty list it is the first cell.
    const auto [ax, ay] = cell_at(brand_list.size(), 270);
    const ui::Response add = plus_cell(ui, ed, Rect::xywh(x + ax, y + ay, CELL, CELL),
                                       ui.id_of("ed-colour-brand-add", pop.id), "Add to brand colours", ed.line);
    if (add.hovered) {
        ui::tooltip(ui, "Add to brand colours");
    }
    if (add.clicked) {
        // The brand list is const here, so the colour is only handed over as a request.
        want_brand_add(pop.hex);
    }
    // The top of the add cell's row, which is the grid's last row, so the saved section moves down
    // as the brand grid grows.
    return ay;
}

// The saved colours from `saved_top` on, with the cell that saves the colour; a secondary click removes one.
void saved_cells(const ui::Ui& ui, const tokens::Ed& ed, ColourPop& pop, float x, float y, ColourPick& out,
                 float saved_top, std::vector<std::string>& saved, bool& saved_changed) {
    widgets::text(ui, widgets::LEFT_CENTER, "Saved", fonts::sf(510, 11), ed.text_muted, x + 14, y + saved_top + 38, 0);
    // Removal waits until the loop is over: erasing inside it would shift the entries being walked
    // and leave `hex` referring to a moved or destroyed string. This holds a copy for the same
    // reason.
    std::optional<std::string> remove;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const std::string& hex = saved[i];
        const auto [cx, cy] = cell_at(i, saved_top + 48);
        const Rect r = Rect::xywh(x + cx, y + cy, CELL, CELL);
        const ui::Response hit = widgets::hit(ui, r, ui.id_of("ed-colour-saved", pop.id, hex),
                                              fmt::format("Use {}", upper_hex(hex)), widgets::Sense::Click);
        if (hit.clicked) {
            out = take_swatch(pop, hex);
        }
        if (hit.secondary_clicked) {
            remove = hex;
        }
        swatch(ui, ed, r, parse_hex(hex).value_or(BLACK));
    }
    // The flag is set only when save_colour returns true, and this function never clears it, so
    // the caller has to start it at false.
    const auto [sx, sy] = cell_at(saved.size(), saved_top + 48);
    if (plus_cell(ui, ed, Rect::xywh(x + sx, y + sy, CELL, CELL), ui.id_of("ed-colour-save", pop.id),
                  "Save this colour", ed.text_muted)
            .clicked &&
        save_colour(saved, pop.hex)) {
        saved_changed = true;
    }
    if (remove) {
        // Erases by value, so equal entries go together.
        std::erase(saved, *remove);
        saved_changed = true;
    }
}  // namespace

}  // namespace

// Draws the open popup for its box and carries out what was clicked; the last value written this frame.
ColourPick popup(const ui::Ui& parent, const tokens::Ed& ed, ColourPop& pop, const Rect& at,
                 const std::optional<std::vector<std::pair<std::string, std::string>>>& brand_list,
                 std::vector<std::string>& saved, bool& saved_changed) {
    // The parts below share this one result and run in order, so a later part overwrites what an
    // earlier one reported in the same frame.
    ColourPick out;
    const ui::Ui ui = ui::begin_floating(parent.gui(), fmt::format("ed-colour-pop-{}", pop.id), at);
    const float x = at.min_x;
    const float y = at.min_y;
    ui::fill_rect(ui, at, ed.card, 10);
    ui::stroke_rect(ui, at, ed.line, 10, 1);
    // The order shows on screen: the hex field comes after both drag surfaces and already displays
    // their new colour, while a hue changed in the strip reaches the area's gradient on the next
    // frame.
    colour_area(ui, pop, x, y, out);
    hue_strip(ui, pop, x, y, out);
    hex_field(ui, ed, pop, x, y, out);
    preset_cells(ui, ed, pop, x, y, out);
    // Without a brand list the saved section starts from the preset row's top, 222. Its label then
    // falls at 260 and its cells at 270, exactly where the brand section would have been.
    const float saved_top = brand_list ? brand_cells(ui, ed, pop, x, y, out, *brand_list) : 222;
    saved_cells(ui, ed, pop, x, y, out, saved_top, saved, saved_changed);
    ui::end_floating();

    // A drag ends with the release of any button: its last colour is the final one.
    const ImGuiIO& io = ImGui::GetIO();
    const bool released =
        std::any_of(std::begin(io.MouseReleased), std::end(io.MouseReleased), [](bool b) { return b; });
    // Runs after the parts because a click reported on the release frame sets pop.drag once more;
    // clearing it here keeps a later, unrelated release from reporting Done again.
    if (released && pop.drag != 0) {
        pop.drag = 0;
        out = {ColourPick::Kind::Done, pop.hex};
    }
    return out;
}

}  // namespace kavro_editor::editor::text::colour::popup_draw
