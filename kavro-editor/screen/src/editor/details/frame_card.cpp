// The Frame and Crop cards of a visual clip: rounded corners, the corner pin (edited on the picture, and reset), the
// drop shadow and the four crop sides.
#include <fmt/format.h>

#include <array>
#include <cmath>

#include "kavro_core/looks/edit.h"
#include "kavro_core/style.h"
#include "kavro_editor/editor/details/cards.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"

namespace kavro_editor::editor::details {
namespace {

namespace looks = kavro_core::looks;
namespace style = kavro_core::style;

// Rounds to the nearest whole number with halves going away from zero on both sides: 2.5 gives 3
// and -2.5 gives -3. The negative branch mirrors the positive one, because floor(v + 0.5) alone
// would turn -2.5 into -2 and make angles round unevenly around zero.
double whole(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

std::string hex_of(const style::Shadow& s) {
    auto ch = [](double v) { return std::min(255, static_cast<int>(std::round(v * 255))); };
    return fmt::format("#{:02X}{:02X}{:02X}", ch(s.rgb[0]), ch(s.rgb[1]), ch(s.rgb[2]));
}

}  // namespace

// Draws from `values` and sends each change through the session. The result is the height used,
// which the caller needs to place what follows: 96 for the corner and pin rows plus the shadow
// rows, so 130 with the shadow off and 300 with it on.
float frame_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                    Playback& playback, pin_edit::PinEditUi& pin, TextUi& text_ui, const Target& target,
                    const kavro_core::json::Object& values, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    inspector::cards::card_title(ui, c, "square", "Frame", x, y);
    inspector::SliderSpec corners = slider_spec(shift_step, "Round corners", "", 0, 0, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, corners, x, y + 26, w, looks::corners_of(values))) {
        state.set_corners(target, *v);
    }
    view::text(ui, widgets::LEFT_CENTER, "Corner pin", 400, ed.text_muted, x, y + 60 + 14, 12);
    // The pin itself is set on the picture, by the player's corner-pin editor this row starts and ends.
    const bool editing = pin.pin_editing == target;
    // The label depends on whether this very target is being pinned. While another clip's pin is
    // open the row still reads "Pin in player", and pressing it moves the editing over to this
    // target.
    if (view::btn(ui, ed, {x + w - 200, y + 60, x + w - 80, y + 88}, editing ? "Done" : "Pin in player",
                  editing ? "check" : "move", "ed-pin-edit")
            .clicked) {
        if (editing) {
            pin.pin_editing.reset();
        } else {
            // Playback ends before the pin opens, so the corners are set on a picture that stands
            // still.
            if (playback.playing) {
                playback.stop();
            }
            pin.pin_editing = target;
        }
        // Dropped both on starting and on ending, so a drag left half done is not carried into the
        // next pin edit.
        pin.pin_drag.reset();
    }
    const bool pinned = style::pin_of(values).has_value();
    // The button is drawn with or without a pin; the `pinned` test keeps a click from sending a
    // reset when there is nothing to reset.
    if (view::btn(ui, ed, {x + w - 74, y + 60, x + w, y + 88}, "Reset", std::nullopt, "ed-pin-reset").clicked &&
        pinned) {
        state.reset_pin(target);
    }
    return 96 + shadow_rows(ui, ed, state, shift_step, text_ui, target, values, looks::SHADOW, "Shadow", "frame", x,
                            y + 96, w);
}

// Serves more than one shadow: `key` says which one is read and written, and `prefix` keeps the
// names of its widgets and edits apart from another's. A key other than looks::SHADOW is worded as
// a mask shadow. Returns 34 for the switch alone, or 204 with all rows.
float shadow_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step, TextUi& text_ui,
                  const Target& target, const kavro_core::json::Object& values, std::string_view key,
                  std::string_view title, std::string_view prefix, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const bool mask = key != looks::SHADOW;
    const auto shadow = style::shadow_at(values, key);
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + 34}, title, shadow.has_value(), std::nullopt, false)) {
        // Switching on writes a default Shadow and switching off writes none, so the colour and
        // numbers set before are not passed on. `shadow` keeps its earlier reading, so the rest of
        // this frame is still laid out for the old state.
        state.set_shadow(target, key, shadow ? std::nullopt : std::optional(style::Shadow{}),
                         fmt::format("{}-shadow-on", prefix));
    }
    if (!shadow) {
        return 34;
    }
    const float top = y + 34;
    view::text(ui, widgets::LEFT_CENTER, "Colour", 400, ed.text_muted, x, top + 13, 12);
    const auto picked =
        text::colour::colour_box(ui, ed, {x + w - 110, top, x + w, top + 26}, fmt::format("{}-shadow", prefix),
                                 mask ? "Mask shadow colour" : "Shadow colour", hex_of(*shadow), text_ui, true);
    if (picked.kind != text::colour::ColourPick::Kind::None) {
        // A pick whose text does not parse as a colour changes nothing.
        if (const auto rgb = style::hex_rgb(picked.hex)) {
            // set_shadow takes a whole Shadow, so the current one is copied and a single part
            // replaced; the other parts would otherwise fall back to their defaults.
            style::Shadow next = *shadow;
            next.rgb = *rgb;
            state.set_shadow(target, key, next, fmt::format("{}-shadow-colour", prefix));
        }
    }
    struct Row {
        std::string_view label, unit;
        double min, max;
        // A pointer to the member lets one loop both read and write the number a row stands for.
        double style::Shadow::*field;
        std::string_view name;
    };
    const std::array<Row, 4> rows = {
        {{mask ? "Mask shadow opacity" : "Shadow opacity", "", 0, 100, &style::Shadow::alpha, "alpha"},
         {"Angle", "\u00B0", -180, 180, &style::Shadow::angle, "angle"},
         {"Distance", "", 0, 100, &style::Shadow::distance, "distance"},
         {"Blur", "", 0, 100, &style::Shadow::blur, "blur"}}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        inspector::SliderSpec spec = slider_spec(shift_step, r.label, r.unit, 0, r.min, r.max, 1);
        if (const auto v =
                inspector::slider_with(ui, c, spec, x, top + 34 + 34 * static_cast<float>(i), w, (*shadow).*r.field)) {
            style::Shadow next = *shadow;
            // Stored numbers are whole: a slider value of -12.5 degrees is saved as -13.
            next.*r.field = whole(*v);
            state.set_shadow(target, key, next, fmt::format("{}-shadow-{}", prefix, r.name));
        }
    }
    // 34 for the switch, 34 for the colour and 4 * 34 for the sliders; a row added to `rows` must
    // be added here too.
    return 204;
}

// Crop sides are kept as shares of 1 and shown as percentages, so values are multiplied by 100 on
// the way to a slider and divided by 100 on the way back. Returns the fixed height 160, which is
// 24 for the title and 4 * 34 for the sliders.
float crop_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                   const Target& target, const kavro_core::json::Object& values, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    inspector::cards::card_title(ui, c, "kv-crop", "Crop", x, y);
    const auto crop = looks::crop_of(values);
    if (view::icon_btn(ui, ed, {x + w - 22, y - 3, x + w, y + 19}, "rotate-ccw", "Reset Crop", ed.text_muted, 13,
                       crop.has_value())
            .clicked) {
        state.reset_crop(target);
    }
    // Without a stored crop the sliders start from a default Crop; nothing is written until one of
    // them is moved.
    const looks::Crop now = crop.value_or(looks::Crop{});
    // The letter is what set_crop_side uses to tell the sides apart, so it must stay paired with
    // its label and value.
    const std::array<std::tuple<std::string_view, char, double>, 4> sides = {
        {{"Left", 'l', now.l}, {"Top", 't', now.t}, {"Right", 'r', now.r}, {"Bottom", 'b', now.b}}};
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const auto& [label, side, share] = sides[i];
        inspector::SliderSpec spec = slider_spec(shift_step, label, "%", 0, 0, 90, 1);
        // Rounding hides the noise of the multiplication: 0.29 * 100 comes out just under 29 and
        // is shown as 29.
        if (const auto v =
                inspector::slider_with(ui, c, spec, x, y + 24 + 34 * static_cast<float>(i), w, whole(share * 100))) {
            state.set_crop_side(target, side, *v / 100);
        }
    }
    return 160;
}

}  // namespace kavro_editor::editor::details
