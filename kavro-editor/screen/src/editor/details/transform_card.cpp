// The Transform and Blend cards of a visual clip, with the flip and align row and the blend mode tiles. The box
// shown is the one at the playhead (keys applied); a write sends the whole box with one field changed, and the
// session decides per property whether it becomes a key or a plain value.
#include <fmt/format.h>

#include <array>
#include <cmath>

#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/details/cards.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/ps_draft.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_render/keys.h"
#include "kavro_render/keys/write.h"

namespace kavro_editor::editor::details {
namespace {

namespace looks = kavro_core::looks;
namespace rkeys = kavro_render::keys;

// Paints the cards and handles their input in the same pass: each control is drawn, asked for a
// change and, if there is one, the session is told at once. The two section functions draw a
// heading and sliders, then hand over to flip_align or, for a Layer, blend_mode, and add the
// height these return to their own. These property names serve both the test for keys and the
// reset that removes them, so a property added here takes part in both.
constexpr std::array<std::string_view, 5> BOX_PROPS = {"x", "y", "scale", "scaleY", "rotation"};

// Mirrors the rounding for negatives so that halves move away from zero: -2.5 becomes 2.5, then
// floor(3.0), then -3, where floor(-2.5 + 0.5) would give -2.
double round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

struct Labels {
    std::string move, scale, rotate, reset, opacity;
};

// The meaning of n depends on the target: a cut's number for a Cut, a track's number for every
// other kind.
Labels labels_for(const Target& target, std::uint64_t n) {
    if (std::holds_alternative<Cut>(target)) {
        return {fmt::format("Move cut {}", n), fmt::format("Scale cut {}", n), fmt::format("Rotate cut {}", n),
                fmt::format("Reset cut {}\u2019s transform", n), fmt::format("Opacity of cut {}", n)};
    }
    return {fmt::format("Place picture on track {}", n), fmt::format("Scale picture on track {}", n),
            fmt::format("Rotate picture on track {}", n), fmt::format("Reset picture on track {}", n),
            fmt::format("Opacity of the overlay on Overlay {}", n)};
}

// A single key on one of the properties is enough, wherever it lies in time.
bool box_keyed(const kavro_core::json::Object& values) {
    for (const std::string_view p : BOX_PROPS) {
        if (!rkeys::keys_of(values, p).empty()) {
            return true;
        }
    }
    return false;
}

struct Tile {
    looks::Blend blend;
    std::string_view label;
};
// The order here is the order on screen, three to a row. Twelve tiles make four rows, which is
// what the fixed height returned by blend_mode covers, so a thirteenth needs that height changed
// too.
constexpr std::array<Tile, 12> TILES = {{{looks::Blend::Normal, "Normal"},
                                         {looks::Blend::Darken, "Darken"},
                                         {looks::Blend::Lighten, "Lighten"},
                                         {looks::Blend::Multiply, "Multiply"},
                                         {looks::Blend::Screen, "Screen"},
                                         {looks::Blend::Overlay, "Overlay"},
                                         {looks::Blend::HardLight, "Hard light"},
                                         {looks::Blend::SoftLight, "Soft light"},
                                         {looks::Blend::ColorBurn, "Colour burn"},
                                         {looks::Blend::ColorDodge, "Colour dodge"},
                                         {looks::Blend::Difference, "Difference"},
                                         {looks::Blend::Exclusion, "Exclusion"}}};

}  // namespace

float transform_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                        const Target& target, const kavro_core::json::Object& values, std::uint64_t number, float x,
                        float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    // Falls back in steps: the box at the playhead, then the transform in the passed values, then
    // the default one.
    looks::Transform box = state.box_now(target).value_or(looks::transform_of(values).value_or(looks::Transform{}));
    const bool keyed = box_keyed(values);
    const auto [fw, fh] = project_settings::pixel_size(state.doc.frame(), state.doc.project.options.quality);
    const Labels labels = labels_for(target, number);

    inspector::cards::card_title(ui, c, "move", "Transform", x, y);
    // The default box counts as unmoved. Keys are tested separately because a keyed box can pass
    // through the default at the playhead and still have something to reset.
    const bool moved = box != looks::Transform{};
    if (view::icon_btn(ui, ed, {x + w - 22, y - 3, x + w, y + 19}, "rotate-ccw", "Reset Transform", ed.text_muted, 13,
                       moved || keyed)
            .clicked) {
        // The plain transform and the keys are cleared inside one change. Keys left behind would
        // go on driving the box after the reset.
        state.change_extra(target, labels.reset, "reset", [](kavro_core::json::Object& v) {
            rkeys::with_transform(v, looks::Transform{});
            rkeys::without_keys(v, {BOX_PROPS.begin(), BOX_PROPS.end()});
        });
    }

    inspector::SliderSpec scale = slider_spec(shift_step, "Scale", "%", 0, 5, 500, 1);
    // The slider works in percent and the box in factors. The shown value keeps one decimal: a
    // scale of 1.2344 gives 1234.4, rounds to 1234 and shows as 123.4.
    if (const auto v = inspector::slider_with(ui, c, scale, x, y + 24, w, round_half_away(box.scale * 1000) / 10)) {
        looks::Transform next = box;
        next.scale = *v / 100;
        state.write_box(target, next, labels.scale, "scale");
    }
    key_controls(ui, ed, {x + w - 54, y + 28, x + w, y + 54}, state, target, "scale", "Scale");

    // Leaves 54 points for the key controls, 4 before them and 8 between the two fields. With w =
    // 300 each field is 117 wide, the second ends at x + 242 and the controls start at x + 246.
    const float half = (w - 58 - 8) / 2;
    // Positions are stored as fractions of the frame and shown in whole pixels. In a frame 1920
    // wide, 0.25 shows as 480, and entering 490 stores 490 / 1920, about 0.255.
    if (const auto v =
            inspector::number(ui, c, {x, y + 58, x + half, y + 92}, "Position X", "", std::round(fw * box.x), 1)) {
        looks::Transform next = box;
        next.x = *v / fw;
        state.write_box(target, next, labels.move, "x");
    }
    if (const auto v = inspector::number(ui, c, {x + half + 8, y + 58, x + 2 * half + 8, y + 92}, "Position Y", "",
                                         std::round(fh * box.y), 1)) {
        looks::Transform next = box;
        next.y = *v / fh;
        state.write_box(target, next, labels.move, "y");
    }
    // X and Y share one set of key controls under the name "position", though each field writes
    // under its own name.
    key_controls(ui, ed, {x + w - 54, y + 62, x + w, y + 88}, state, target, "position", "Position");

    if (const auto v =
            inspector::number(ui, c, {x, y + 92, x + half, y + 126}, "Rotate", "\u00B0", std::round(box.rotation), 1)) {
        looks::Transform next = box;
        next.rotation = *v;
        state.write_box(target, next, labels.rotate, "rotate");
    }
    key_controls(ui, ed, {x + w - 54, y + 96, x + w, y + 122}, state, target, "rotation", "Rotate");
    // The rows above end at 126, so the flip and align row starts there and its height is added.
    return 126 + flip_align(ui, ed, state, target, x, y + 126);
}

float blend_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                    const Target& target, const kavro_core::json::Object& values, std::uint64_t number, float x,
                    float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    inspector::cards::card_title(ui, c, "blend", "Blend", x, y);
    // The shown values come from the keys at the playhead; a target whose record is gone shows the values passed.
    const auto shown = state.shown_extra(target);
    // Opacity from the keys is rounded to whole percents, so an in-between 0.754 becomes 0.75. The
    // fallback is taken unrounded, and the slider call rounds it for display.
    const double o = shown ? std::floor(looks::opacity_of(*shown) * 100 + 0.5) / 100 : looks::opacity_of(values);
    inspector::SliderSpec spec = slider_spec(shift_step, "Opacity", "%", 0, 0, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, spec, x, y + 24, w, std::round(o * 100))) {
        // The session takes a list of property writes; this passes a view of one local pair,
        // turned from percent back to a 0 to 1 value.
        const std::pair<std::string, double> write{"opacity", *v / 100};
        state.write_values(target, {&write, 1}, labels_for(target, number).opacity, "opacity");
    }
    key_controls(ui, ed, {x + w - 54, y + 28, x + w, y + 54}, state, target, "opacity", "Opacity");
    // Only a Layer gets the mode tiles, which start at 62; other targets end at 58.
    if (std::holds_alternative<Layer>(target)) {
        return 62 + blend_mode(ui, ed, state, target, values, x, y + 62, w);
    }
    return 58;
}

float flip_align(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Target& target, float x, float y) {
    // Reads the record from the session again, so a target without one shows both flips off.
    const auto values = state.target_extra(target).value_or(kavro_core::json::Object{});
    const looks::Flip flip = looks::flip_of(values);
    // The soft background is filled before the icon button so that it lies under the drawing. The
    // last argument chooses the axis sent to the session.
    auto flip_button = [&](float left, bool on, std::string_view icon, std::string_view tip, bool horizontal) {
        const ui::Rect r{left, y + 3, left + 28, y + 31};
        if (on) {
            ui::fill_rect(ui, r, ed.accent_soft, 6);
        }
        if (view::icon_btn(ui, ed, r, icon, tip, on ? ed.accent_text : ed.text_muted, 14, true).clicked) {
            state.flip_target(target, horizontal);
        }
    };
    // The icon set names its drawings by the line they mirror about: "flip-vertical-2" mirrors about an upright
    // line, so left and right swap, which is the horizontal flip.
    flip_button(x, flip.h, "flip-vertical-2", "Flip horizontally", true);
    flip_button(x + 32, flip.v, "flip-horizontal-2", "Flip vertically", false);
    struct Align {
        std::string_view tip, icon;
    };
    // The position in this list is the number align_target receives, 0 for left up to 5 for
    // bottom, so reordering the entries changes what the buttons do. The icons are named by their
    // guide line, which is why the left, centre and right ones say "vertical".
    constexpr std::array<Align, 6> ALIGNS = {{{"Align left", "align-start-vertical"},
                                              {"Align centre", "align-center-vertical"},
                                              {"Align right", "align-end-vertical"},
                                              {"Align top", "align-start-horizontal"},
                                              {"Align middle", "align-center-horizontal"},
                                              {"Align bottom", "align-end-horizontal"}}};
    for (std::size_t i = 0; i < ALIGNS.size(); ++i) {
        // The flip buttons end at x + 60, and starting at x + 80 sets this group apart. Entry 3,
        // "Align top", lands at x + 170.
        const float left = x + 80 + 30 * static_cast<float>(i);
        if (view::icon_btn(ui, ed, {left, y + 3, left + 28, y + 31}, ALIGNS[i].icon, ALIGNS[i].tip, ed.text_muted, 14,
                           true)
                .clicked) {
            state.align_target(target, static_cast<std::uint8_t>(i));
        }
    }
    return 38;
}

float blend_mode(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Target& target,
                 const kavro_core::json::Object& values, float x, float y, float w) {
    view::text(ui, widgets::LEFT_CENTER, "Mode", 400, ed.text_muted, x, y + 10, 12);
    const looks::Blend current = looks::blend_of(values);
    // Takes off the 96-point label column and two 6-point gaps; with w = 300 each tile is 64 wide.
    const float tile_w = (w - 96 - 12) / 3;
    for (std::size_t i = 0; i < TILES.size(); ++i) {
        // The remainder gives the column and the whole-number division the row, so the division
        // must come before the cast to float. Tile 7 falls in column 1 of row 2: with 64-wide
        // tiles its left is x + 166 and its top y + 60.
        const float left = x + 96 + static_cast<float>(i % 3) * (tile_w + 6);
        const float top = y + 30 * static_cast<float>(i / 3);
        const ui::Rect r{left, top, left + tile_w, top + 26};
        const bool picked = TILES[i].blend == current;
        // The blend name is part of the id, which keeps the tiles' ids apart.
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-blend", looks::blend_name(TILES[i].blend)), TILES[i].label,
                                      widgets::Sense::Click);
        // The fill needs the hover result, so it follows the hit test, and it comes before the
        // words so as not to cover them.
        ui::fill_rect(ui, r, picked ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.control, 6);
        // Measured in the same weight it is painted in, since the heavier face of the picked tile
        // has a different width and would sit off centre.
        const auto [tw, th] = widgets::wrapped_size(fonts::sf(picked ? 590 : 400, 11.5f), TILES[i].label, 0);
        widgets::paint_wrapped(ui, fonts::sf(picked ? 590 : 400, 11.5f), r.center_x() - tw / 2, r.center_y() - th / 2,
                               picked ? ed.accent_text : ed.text, TILES[i].label, 0);
        // Clicking the mode already in use sends nothing, so no change is made for it.
        if (hit.clicked && !picked) {
            state.set_blend_mode(target, TILES[i].blend);
        }
    }
    return 126;
}

}  // namespace kavro_editor::editor::details
