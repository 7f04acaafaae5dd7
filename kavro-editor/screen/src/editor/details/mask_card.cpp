// The Mask card: shape tiles, shape fields, geometry sliders with key controls, invert, editing on the picture,
// the mask's outline and its shadow.
#include "kavro_editor/editor/details/mask_card.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/look_num.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/edit.h"
#include "kavro_core/style.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/details/cards.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_editor/editor/masks/edit.h"
#include "kavro_editor/editor/masks/paint.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart (this file under the sanitizers: 24.9 G instructions
// to compile before, 23.4 G after). They run once a frame, so the call costs nothing.

namespace looks = kavro_core::looks;
namespace style = kavro_core::style;
using looks::Mask;

// The key doubles as the mask's shape name, except "none", which stands for having no mask.
struct Tile {
    std::string_view key, label;
};
// The order matters: tiles() shows a grade the first seven entries, none to star. A new shape
// placed among them is offered to grades too, and moves star out of their range unless that count
// changes with it.
constexpr std::array<Tile, 10> TILES = {{{"none", "None"},
                                         {"line", "Line"},
                                         {"band", "Parallel lines"},
                                         {"circle", "Circle"},
                                         {"rect", "Rectangle"},
                                         {"heart", "Heart"},
                                         {"star", "Star"},
                                         {"text", "Text"},
                                         {"brush", "Brush"},
                                         {"pen", "Pen"}}};

// One slider of the mask's geometry: its key, the scale the slider shows it at, its range in shown units and the
// keyframe track of its key control (empty for none).
struct Row {
    std::string_view key;
    std::string label;
    // The slider shows the stored value times scale, and min and max are in those shown units.
    // With scale 100 and a range of -100 to 100, the stored position runs from -1 to 1.
    double scale, min, max;
    std::string_view track;
};

// Chooses the sliders for a shape, in drawing order. Position Y has no track of its own, so the
// pair gets one key control, on the X row; the Height row likewise leaves it to Width. A band has
// a single extent, h, which is labelled Width and carries the size track itself.
std::vector<Row> rows_of(const Mask& m) {
    const std::string& s = m.shape;
    const Row x{"x", "Position X", 100, -100, 100, "mask.position"};
    const Row y{"y", "Position Y", 100, -100, 100, ""};
    const Row rotation{"rotation", "Rotation", 1, -180, 180, "mask.rotation"};
    const Row feather{"feather", "Feather", 1, 0, 100, "mask.feather"};
    // Drawn shapes have no position, size or rotation rows; feather is what remains to adjust.
    if (s == "brush" || s == "pen") return {feather};
    if (s == "line") return {x, y, rotation, feather};
    if (s == "band") return {x, y, rotation, {"h", "Width", 100, 1, 400, "mask.size"}, feather};
    if (s == "heart" || s == "star" || s == "text") {
        return {x, y, rotation, {"w", "Size", 100, 1, 400, "mask.size"}, feather};
    }
    // Circle and rectangle end up here, as does any shape name not tested above. Round corners is
    // added for the rectangle alone.
    std::vector<Row> out = {
        x, y, rotation, {"w", "Width", 100, 1, 400, "mask.size"}, {"h", "Height", 100, 1, 400, ""}, feather};
    if (s == "rect") out.push_back({"radius", "Round corners", 1, 0, 100, "mask.radius"});
    return out;
}

// Reads the field behind a row's key. A key not listed falls through to feather, so a new row
// needs a line here as well as in set_value.
double value_of(const Mask& m, std::string_view key) {
    if (key == "x") return m.x;
    if (key == "y") return m.y;
    if (key == "w") return m.w;
    if (key == "h") return m.h;
    if (key == "rotation") return m.rotation;
    if (key == "radius") return m.radius;
    return m.feather;
}

// Counterpart of value_of, with values in stored units. Here an unknown key changes nothing
// instead of falling back to feather.
void set_value(Mask& m, std::string_view key, double v) {
    if (key == "x") m.x = v;
    if (key == "y") m.y = v;
    if (key == "w") {
        m.w = v;
        // These shapes show one Size slider and no height row, so the height follows the width.
        if (m.shape == "heart" || m.shape == "star" || m.shape == "text") m.h = v;
    }
    if (key == "h") m.h = v;
    if (key == "rotation") m.rotation = v;
    if (key == "radius") m.radius = v;
    if (key == "feather") m.feather = v;
}

// Takes components from 0 to 1 and clamps after rounding, so 1.2 still prints as FF instead of
// spilling into a third digit.
std::string hex_of(const std::array<double, 3>& rgb) {
    auto ch = [](double v) { return std::clamp(static_cast<int>(std::round(v * 255)), 0, 255); };
    return fmt::format("#{:02X}{:02X}{:02X}", ch(rgb[0]), ch(rgb[1]), ch(rgb[2]));
}

// Zero takes the plural: "0 strokes".
std::string count_words(std::size_t n, std::string_view one, std::string_view many) {
    return n == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", n, many);
}

// The card's one write of its mask: the clip's own mask ("Mask of …"), or the grade's under the Adjust label.
struct Writer {
    // The session and target are held by reference, so a Writer must not outlive them; mask_card
    // builds one on its stack for each call.
    Session& state;
    const Target& target;
    MaskScope scope;

    [[nodiscard]] std::string label() const {
        return scope == MaskScope::Grade ? colour::adjust_label(state, target) : mask_edit::mask_label(state, target);
    }
    // An empty mask removes the stored one. The key names the kind of edit, such as "mask-shape"
    // or "mask-invert", and is passed on to the session or to mask_edit along with the change.
    void operator()(const std::optional<Mask>& mask, std::string_view key) const {
        if (scope == MaskScope::Clip) {
            mask_edit::write(state, target, key, mask);
            return;
        }
        // The edit captures mask by reference, so it has to be applied before this call returns.
        state.change_extra(target, label(), key,
                           [&mask](kavro_core::json::Object& v) { looks::set_grade_mask(v, mask); });
    }
};

// The stored mask the card edits; none when it is missing or does not read.
std::optional<Mask> stored(const kavro_core::json::Object& values, MaskScope scope) {
    // Has to read from the same place the Writer writes to: the clip's own mask for Clip, the
    // grade's mask otherwise.
    if (scope == MaskScope::Clip) return looks::mask_of(values);
    return looks::grade_mask_of(values);
}

// The small drawing of a shape on its tile, centred on (cx, cy).
[[gnu::noinline]] void glyph(const ui::Ui& ui, std::string_view key, float cx, float cy, ui::Color colour) {
    // Scales the points by 8.5 and joins them in order. The modulo links the last point to the
    // first, which closes the shape; an empty list draws nothing.
    const auto outline = [&](const std::vector<std::pair<double, double>>& pts) {
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const auto& a = pts[i];
            const auto& b = pts[(i + 1) % pts.size()];
            ui::line(ui, cx + static_cast<float>(a.first * 8.5), cy + static_cast<float>(a.second * 8.5),
                     cx + static_cast<float>(b.first * 8.5), cy + static_cast<float>(b.second * 8.5), colour, 1.3f);
        }
    };
    if (key == "line") {
        ui::line(ui, cx - 9, cy + 6, cx + 9, cy - 6, colour, 1.5f);
    } else if (key == "band") {
        ui::line(ui, cx - 9, cy - 4, cx + 9, cy - 4, colour, 1.5f);
        ui::line(ui, cx - 9, cy + 4, cx + 9, cy + 4, colour, 1.5f);
    } else if (key == "circle") {
        // A 16 by 16 box with a corner radius of 8 is a circle.
        ui::stroke_rect(ui, {cx - 8, cy - 8, cx + 8, cy + 8}, colour, 8, 1.5f);
    } else if (key == "rect") {
        ui::stroke_rect(ui, {cx - 9, cy - 6, cx + 9, cy + 6}, colour, 2, 1.5f);
    } else if (key == "heart") {
        outline(looks::HEART());
    } else if (key == "star") {
        outline(looks::STAR());
    } else if (key == "none") {
        // A single diagonal stroke stands for no mask.
        ui::line(ui, cx - 7, cy - 7, cx + 7, cy + 7, colour, 1.5f);
    } else {
        const std::string_view icon = key == "text" ? "type" : key == "brush" ? "brush" : "pen-tool";
        icons::paint(ui, {cx - 9, cy - 9, cx + 9, cy + 9}, icon, colour, 18);
    }
}

// Draws the shape picker, four tiles to a row, and writes the mask when a tile other than the
// current one is clicked. Returns the height used: 62 for each started row plus 6, so ten tiles
// take 192 and a grade's seven take 130.
[[gnu::noinline]] float tiles(const ui::Ui& ui, const tokens::Ed& ed, const Writer& put,
                              const std::optional<Mask>& mask, float x, float y, float w) {
    // A missing mask lights the None tile. The view points into mask, which has to stay alive and
    // unchanged while the tiles are drawn.
    const std::string_view current = mask ? std::string_view(mask->shape) : "none";
    // Four tiles leave three gaps of 6, hence the 18.
    const float tile_w = (w - 18) / 4;
    // A grade's mask takes the geometric shapes only.
    const std::size_t count = put.scope == MaskScope::Grade ? 7 : TILES.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Tile& t = TILES[i];
        const float tx = x + static_cast<float>(i % 4) * (tile_w + 6);
        const float ty = y + static_cast<float>(i / 4) * 62;
        const ui::Rect r{tx, ty, tx + tile_w, ty + 56};
        const bool on = t.key == current;
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-mask-tile", t.key), t.label, widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? selected(ed) : (hit.hovered ? ed.control_hover : ed.field), 6);
        if (on) ui::stroke_rect(ui, r, ed.accent, 6, 1);
        const ui::Color ink = on ? ed.accent_text : ed.text;
        glyph(ui, t.key, r.center_x(), ty + 20, ink);
        view::text(ui, widgets::CENTER, t.label, 400, ink, r.center_x(), ty + 43, 10.5f);
        // Clicking the tile that is already on does nothing; otherwise it would write the shape
        // again and add a needless edit. The present mask goes into mask_with_shape together with
        // the new shape name.
        if (hit.clicked && !on) {
            const std::optional<Mask> next =
                t.key == "none" ? std::nullopt : std::optional(looks::mask_with_shape(t.key, mask));
            put(next, "mask-shape");
        }
    }
    return 62 * std::ceil(static_cast<float>(count) / 4) + 6;
}

// The words box, the bold and italic toggles of a text mask. The typed words reach the document when the box
// gives up the focus.
[[gnu::noinline]] float text_fields(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                    const Target& target, const Mask& mask, float x, float y, float w) {
    // The words being typed live in the shared edit state, because this function runs anew every
    // frame and the document does not have them yet.
    auto& pending = parts.edit.words;
    const std::string present = mask.text.value_or("");
    // The buffer belongs to one target. When the card turns to another, it starts again from that
    // target's stored words, so text typed for one mask cannot be written to the next.
    if (!pending || !(pending->target == target)) {
        pending = mask_edit::PendingWords{target, present, present, false};
    }
    const ui::Rect box{x, y, x + w, y + 52};
    ui::fill_rect(ui, box, ed.field, 6);
    // The target is part of the id, so the box of one mask does not share its widget identity with
    // the box of another.
    const std::uint32_t id = ui.id_of("ed-mask-words", describe(target));
    // An undo or another edit shows at once, unless the words are being typed.
    if (pending->seen != present && !pending->focused) {
        // seen is the stored text last copied into the buffer. While the user types "Hi a" over a
        // stored "Hi", seen and present are both "Hi" and the typing is kept; an undo that changes
        // present makes them differ and reloads the buffer.
        pending->seen = present;
        pending->typed = present;
    }
    const widgets::Edit e = widgets::text_edit(ui, {x + 6, y + 6, x + w - 6, y + 46}, id, pending->typed,
                                               fonts::sf(400, 12.5f), ed.text, "The mask’s words", false);
    // Set after the box has run, so the test above sees the previous frame's focus. On the frame
    // the box loses focus the flag still reads true there, and the typed words survive until they
    // are written below.
    pending->focused = e.focused;
    // The limit is 200 UTF-16 units, not bytes or characters. The box has already been drawn by
    // now, so a cut shows on the next frame.
    if (kavro_core::text::utf16_prefix(pending->typed, 200) != pending->typed) {
        pending->typed = kavro_core::text::utf16_prefix(pending->typed, 200);
    }
    // Leaving the box without a change writes nothing.
    if (e.lost_focus && pending->typed != present) {
        std::string words = kavro_core::text::utf16_prefix(pending->typed, 200);
        mask_edit::change_mask(state, target, "mask-words", [&words](const Mask& m) {
            Mask next = m;
            next.text = words;
            return next;
        });
        // Both copies take the written words, so the next frame finds seen equal to the stored
        // text and does not reload.
        pending->seen = words;
        pending->typed = words;
    }
    const float row = y + 60;
    // Each entry pairs the icon and label with a pointer to the mask's flag, so one loop serves
    // both toggles.
    const std::array<std::tuple<std::string_view, std::string_view, bool, bool Mask::*>, 2> flags = {
        {{"bold", "Bold", mask.bold, &Mask::bold}, {"italic", "Italic", mask.italic, &Mask::italic}}};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const auto& [icon, words, on, field] = flags[i];
        const float bx = x + 34 * static_cast<float>(i);
        const ui::Rect r{bx, row, bx + 28, row + 28};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-mask-flag", icon), words, widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.field), 6);
        icons::paint(ui, {bx + 7, row + 7, bx + 21, row + 21}, icon, on ? ed.accent_text : ed.text, 14);
        if (hit.hovered) ui::tooltip(ui, words);
        if (hit.clicked) {
            // The flip works on the mask handed to the callback, not on the copy this frame was
            // drawn from. The member pointer is captured by value.
            mask_edit::change_mask(state, target, fmt::format("mask-{}", icon), [field](const Mask& m) {
                Mask next = m;
                next.*field = !(m.*field);
                return next;
            });
        }
    }
    // The box takes 52, the gap 8 and the buttons 28, with 10 left below.
    return 98;
}

// The brush and erase toggles, the clear button, the stroke count and the brush size of a brush mask; the point
// count and the clear button of a pen mask.
[[gnu::noinline]] float drawn_fields(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                     const Target& target, const Mask& mask, float x, float y, float w) {
    // The erase mode and the brush size are kept in this edit state; changing them does not write
    // to the mask. Of the controls here, Clear is the one that changes the document.
    auto& edit = parts.edit;
    const bool brush = mask.shape == "brush";
    const std::size_t count = brush ? mask.brush.size() : mask.pen.size();
    float at = x;
    if (brush) {
        const std::array<std::tuple<std::string_view, std::string_view, bool>, 2> modes = {
            {{"brush", "Brush", false}, {"eraser", "Erase", true}}};
        for (const auto& [icon, words, erase] : modes) {
            const ui::Rect r{at, y + 3, at + 28, y + 31};
            const bool on = edit.erase == erase;
            const auto hit = widgets::hit(ui, r, ui.id_of("ed-mask-mode", icon), words, widgets::Sense::Click);
            ui::fill_rect(ui, r, on ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.field), 6);
            icons::paint(ui, {at + 7, y + 10, at + 21, y + 24}, icon, on ? ed.accent_text : ed.text, 14);
            if (hit.hovered) ui::tooltip(ui, words);
            if (hit.clicked) edit.erase = erase;
            at += 34;
        }
    }
    // Two toggles of 28 with a step of 34 end at x + 62, so the clear button stands to their
    // right, and the brush's count follows it at x + 114.
    const float clear_x = x + 80;
    // The last argument ties the button to there being something drawn.
    if (view::icon_btn(ui, ed, {clear_x, y + 5, clear_x + 24, y + 29}, "trash-2", "Clear", ed.text_muted, 13, count > 0)
            .clicked) {
        mask_edit::change_mask(state, target, "mask-clear", mask_paint::clear_drawn);
    }
    const std::string words = brush ? count_words(count, "stroke", "strokes") : count_words(count, "point", "points");
    const float words_x = brush ? x + 114 : x;
    if (!brush) {
        // The pen's count stands left of the clear button.
        view::text(ui, widgets::LEFT_CENTER, words, 400, ed.text_muted, words_x, y + 17, 11.5f);
        return 34;
    }
    view::text(ui, widgets::LEFT_CENTER, words, 400, ed.text_muted, words_x, y + 17, 11.5f);
    const inspector::Colours c = kit_colours(ed);
    const inspector::SliderSpec spec = slider_spec(parts.shift_step, "Brush size", "", 0, 1, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, spec, x, y + 34, w, std::round(edit.brush_size))) {
        // The slider is shown a rounded size, and what comes back is held within 1 to 100, the
        // same range as its spec.
        edit.brush_size = std::clamp(*v, 1.0, 100.0);
    }
    // Two rows of 34, the tools and the size slider; a pen mask has returned above with one.
    return 68;
}

// Draws one slider row for each entry of rows_of and writes the one that moved. A clip's mask is
// written value by value through the session and has key controls; a grade's mask is written whole
// through put.
[[gnu::noinline]] float geometry_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                      const Writer& put, const Mask& shown, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    // Rows without a track of their own are narrowed too, so the sliders of a clip's mask line up.
    const bool keyed = put.scope == MaskScope::Clip;
    const std::string label = put.label();
    float at = y;
    for (const Row& r : rows_of(shown)) {
        const std::string_view unit = r.scale == 100 ? "%" : r.key == "rotation" ? "\u00B0" : "";
        const inspector::SliderSpec spec = slider_spec(parts.shift_step, r.label, unit, 0, r.min, r.max, 1);
        // Stored units become shown units here: an x of 0.25 with scale 100 reads 25%. The way
        // back below divides by the same scale, so 25 is stored as 0.25.
        const double v = kavro_core::look_num::round_away(r.scale * value_of(shown, r.key), 1);
        if (const auto moved = inspector::slider_with(ui, c, spec, x, at, keyed ? w - 58 : w, v)) {
            // The clamp takes stored units, so it has to come after the division.
            const double value = looks::clamp_value(r.key, *moved / r.scale);
            const std::string merge = fmt::format("mask-{}", r.key);
            if (keyed) {
                const std::pair<std::string, double> write{fmt::format("mask.{}", r.key), value};
                // The moved value is the one thing sent. The other numbers in shown stay out of
                // the document, which matters because for a clip they may come from shown_mask
                // instead of the stored mask.
                state.write_values(put.target, {&write, 1}, label, merge);
            } else {
                // A grade's mask has no keys: the stored mask is written as it is.
                Mask next = shown;
                set_value(next, r.key, value);
                put(next, merge);
            }
        }
        if (keyed && !r.track.empty()) {
            key_controls(ui.child(fmt::format("mask-key-{}", r.key)), ed, {x + w - 54, at + 4, x + w, at + 30}, state,
                         put.target, r.track, r.label);
        }
        at += 34;
    }
    return at - y;
}

// The outline's switch, colour, size and opacity. The stroke is read once at the top, so a click
// on the switch changes the layout on a later frame. Returns 34 when the stroke is off and 136
// when it is on.
[[gnu::noinline]] float stroke_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts,
                                    const Target& target, const kavro_core::json::Object& values, float x, float y,
                                    float w) {
    const inspector::Colours c = kit_colours(ed);
    const auto stroke = style::mask_stroke_of(values);
    const auto put = [&](const std::optional<style::MaskStroke>& next, std::string_view key) {
        state.change_extra(target, "Mask stroke", key,
                           [&next](kavro_core::json::Object& v) { looks::set_mask_stroke(v, next); });
    };
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Stroke", stroke.has_value(), std::nullopt, false)) {
        // Switching off passes no stroke at all, and switching on starts from a default
        // MaskStroke; the earlier colour and size are not carried over.
        put(stroke ? std::nullopt : std::optional(style::MaskStroke{}), "mask-stroke-on");
    }
    if (!stroke) return 34;
    const float top = y + 34;
    view::text(ui, widgets::LEFT_CENTER, "Colour", 400, ed.text_muted, x, top + 13, 12);
    const auto picked = text::colour::colour_box(ui, ed, {x + w - 110, top, x + w, top + 26}, "mask-stroke",
                                                 "Stroke colour", hex_of(stroke->rgb), parts.text, true);
    if (picked.kind != text::colour::ColourPick::Kind::None) {
        // A hex that does not read leaves the stroke as it is.
        if (const auto rgb = style::hex_rgb(picked.hex)) {
            style::MaskStroke next = *stroke;
            next.rgb = *rgb;
            put(next, "mask-stroke-colour");
        }
    }
    // The member pointer lets one loop read and write either field, and the separate keys keep
    // size edits apart from opacity edits.
    const std::array<std::tuple<std::string_view, double style::MaskStroke::*, std::string_view>, 2> sliders = {
        {{"Stroke size", &style::MaskStroke::size, "mask-stroke-size"},
         {"Stroke opacity", &style::MaskStroke::alpha, "mask-stroke-alpha"}}};
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        const auto& [words, field, key] = sliders[i];
        const inspector::SliderSpec spec = slider_spec(parts.shift_step, words, "", 0, 0, 100, 1);
        if (const auto v =
                inspector::slider_with(ui, c, spec, x, top + 34 + 34 * static_cast<float>(i), w, (*stroke).*field)) {
            style::MaskStroke next = *stroke;
            // Copying the whole stroke and replacing one field keeps the colour and the other
            // slider's value.
            next.*field = kavro_core::look_num::round_away(std::clamp(*v, 0.0, 100.0), 1);
            put(next, key);
        }
    }
    return 34 + 34 + 68;
}

std::string_view edit_words(const Mask& m) {
    if (m.shape == "pen") return "Draw in player";
    if (m.shape == "brush") return "Paint in player";
    return "Edit in player";
}

// The card's title, its guide for this scope, and the button that removes the mask.
void mask_heading(const ui::Ui& ui, const tokens::Ed& ed, const Writer& put, const Target& target,
                  const std::optional<Mask>& mask, MaskScope scope, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    inspector::cards::card_title(ui, c, "square-dashed-mouse-pointer", "Mask", x, y);
    // The wording depends on scope first, then on the kind of target: a Cut gets the extra words
    // about the main track, other targets the shorter sentence.
    inspector::cards::guide(ui, {x, y - 2, x + 60, y + 18}, "mask",
                            scope == MaskScope::Grade
                                ? "The Adjust shows only inside a shape (Invert: only outside it)."
                            : std::holds_alternative<Cut>(target)
                                ? "Shows the picture through a shape; what it hides shows what is under it — on the "
                                  "main track, black."
                                : "Shows the picture through a shape; what it hides shows what is under it.");
    // The button is drawn even without a mask, and whether there is one is passed as its last
    // argument.
    if (view::icon_btn(ui, ed, {x + w - 22, y - 3, x + w, y + 19}, "rotate-ccw", "Remove the mask", ed.text_muted, 13,
                       mask.has_value())
            .clicked) {
        put(std::nullopt, "mask-none");
    }
}

// "Edit in player" (or Draw, or Paint), and Done while the mask is edited in the player.
void mask_edit_button(const ui::Ui& ui, const tokens::Ed& ed, const MaskParts& parts, const Target& target,
                      const Mask& mask, float x, float y) {
    auto& edit = parts.edit;
    // Compared with this card's target, so editing another item's mask still offers Edit here
    // instead of Done.
    const bool editing = edit.target == target;
    if (view::btn(ui, ed, {x, y + 4, x + 150, y + 32}, editing ? "Done" : edit_words(mask), editing ? "check" : "move",
                  editing ? "ed-mask-done" : "ed-mask-edit")
            .clicked) {
        if (editing) {
            edit.end();
        } else {
            // Playback stops and the colour pick, pin editing and any pin drag are cleared before
            // the mask edit starts, so these player tools are not left active beside it.
            if (parts.playback.playing) parts.playback.stop();
            parts.colour.pick.reset();
            parts.pin.pin_editing.reset();
            parts.pin.pin_drag.reset();
            edit.start(target);
        }
    }
}

}  // namespace

// Lays the card out from top to bottom: heading, shape tiles, the fields of the shape, geometry,
// invert and, for a clip, the edit button, stroke and shadow. Returns the height used. A clip's
// circle takes 24 + 192 + 6 * 34 + 38 + 40 = 498 before the stroke and shadow rows.
float mask_card(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MaskParts& parts, const Target& target,
                const kavro_core::json::Object& values, MaskScope scope, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const float top = y;
    const Writer put{state, target, scope};
    // This copy is read once and stays fixed for the call. After a click on a tile, the rows below
    // still follow the old shape until the next frame.
    const std::optional<Mask> mask = stored(values, scope);
    mask_heading(ui, ed, put, target, mask, scope, x, y, w);
    y += 24;
    y += tiles(ui, ed, put, mask, x, y, w);
    // Without a mask there is nothing to adjust, and the code below may dereference mask freely.
    if (!mask) return y - top;

    // Both field groups write through mask_edit::change_mask and not through put, so they do not
    // follow the scope; tiles() offers text, brush and pen to clips alone.
    if (mask->shape == "text") {
        y += text_fields(ui, ed, state, parts, target, *mask, x, y, w);
    } else if (mask->shape == "brush" || mask->shape == "pen") {
        y += drawn_fields(ui, ed, state, parts, target, *mask, x, y, w);
    }
    // For a clip the sliders take their numbers from shown_mask, falling back on the stored mask
    // when it gives none. A grade's mask uses the stored one directly.
    const Mask shown = scope == MaskScope::Clip ? mask_edit::shown_mask(state, target).value_or(*mask) : *mask;
    y += geometry_rows(ui, ed, state, parts, put, shown, x, y, w);

    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, "Invert", mask->invert, std::nullopt, false)) {
        // Starts from the stored mask and not from shown, so inverting does not write the slider
        // numbers of shown into the document.
        Mask next = *mask;
        next.invert = !mask->invert;
        put(next, "mask-invert");
    }
    y += 38;
    // A grade's mask ends here: editing in the player, the stroke and the shadow belong to a
    // clip's own mask.
    if (scope == MaskScope::Grade) return y - top;

    mask_edit_button(ui, ed, parts, target, *mask, x, y);
    y += 40;

    const std::string& s = mask->shape;
    // The stroke rows are left out for text and for drawn masks, while the shadow rows below are
    // shown for all clip masks.
    if (s != "text" && s != "brush" && s != "pen") {
        y += stroke_rows(ui, ed, state, parts, target, values, x, y, w);
    }
    y += shadow_rows(ui, ed, state, parts.shift_step, parts.text, target, values, looks::MASK_SHADOW, "Mask shadow",
                     "mask", x, y, w);
    return y - top;
}

}  // namespace kavro_editor::editor::details
