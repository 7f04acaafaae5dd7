// The Camera page of a screen recording's camera layer: BUBBLE (shape, size, the place pad, margin, mirror, the
// background cut-out, smaller while zoomed), BORDER and SHADOW. Each control is one step of the layer's keys
// through the camera edits.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/camera_look.h"
#include "kavro_editor/editor/cutout.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/screen_page.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace camera_tab {

namespace cl = camera_look;

// What one draw of the page works with.
struct Camera {
    // The members are references, the state included, so a Camera must not outlive the camera_page
    // call that builds it.
    const ui::Ui& ui;
    const tokens::Ed& ed;
    Session& session;
    const Parts& parts;
    const Target& target;
    const cl::CameraState& state;
    float x, width;

    // Rows sit 12 points inside the card on both sides: with x 0 and width 300 they run from 12 to
    // 288, and cw() gives 276.
    [[nodiscard]] float cx() const { return x + 12; }
    [[nodiscard]] float cw() const { return width - 24; }
    [[nodiscard]] float right() const { return x + width - 12; }

    void heading(std::string_view text, float y) const {
        widgets::text(ui, widgets::LEFT_CENTER, text, fonts::sf(590, 11), ed.text_muted, x + 2, y + 11, 0);
        widgets::readable(ui, ui::Rect{x, y, x + width, y + 22}, text);
    }
    // A heading with a switch; true when the switch was clicked.
    bool title(std::string_view text, bool on, float y) const {
        heading(text, y);
        std::string name(text.substr(0, 1));
        // Turns a heading such as "BORDER" into the control's name "Border". The cast to unsigned
        // char is needed because tolower is undefined for negative values. The text must not be
        // empty, or substr(1) throws.
        for (const char c : text.substr(1)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const ui::Rect sw{x + width - 46, y + 1, x + width - 12, y + 21};
        const auto r = widgets::hit(ui, sw, ui.id_of("ed-screen-title", text), name, widgets::Sense::Click);
        inspector::knob(ui, kit_colours(ed), sw, r, on, true);
        // Reports the click without changing anything; the caller writes the opposite of the state
        // it passed in.
        return r.clicked;
    }
    // A card behind rows drawn after it opens: its paint layer is set aside now and filled when it closes.
    void open_card(float top) const { (void)inspector::cards::begin(ui, x, top, width); }
    // Takes the outer edge the card should have and hands on that edge less BOTTOM_PAD. Every
    // open_card on the page needs its matching close, after the rows that lie on it.
    void close_card(float bottom) const {
        (void)inspector::cards::end(ui, kit_colours(ed), bottom - inspector::cards::BOTTOM_PAD);
    }
    void rule(float y) const {
        const ui::Color l = ed.line;
        // Fades the theme's line colour to 70 percent of its own alpha, so an alpha of 100 becomes
        // 70.
        ui::line(ui, cx(), y, right(), y, ui::Color{l.r, l.g, l.b, static_cast<std::uint8_t>(l.a * 0.7f)}, 1);
    }
    // Empty when the slider gave no new value, which lets the page write to the layer only on a
    // real change.
    std::optional<double> slider(std::string_view label, std::string_view unit, double lo, double hi, double value,
                                 float y) const {
        const auto spec = inspector::slider_spec(label, unit, 0, lo, hi, 1);
        return inspector::slider_with(ui, kit_colours(ed), spec, cx(), y, cw(), value);
    }
    bool toggle(std::string_view label, bool on, float y) const {
        return inspector::switch_busy(ui, kit_colours(ed), ui::Rect{cx(), y, right(), y + 34}, label, on, std::nullopt,
                                      false);
    }

    // The shape chips; the chip clicked when it is not the current one.
    std::optional<std::size_t> shape_chips(float y) const {
        static constexpr std::array<std::string_view, 3> CHIPS{"Circle", "Rounded", "Square"};
        widgets::text(ui, widgets::LEFT_CENTER, "Shape", fonts::sf(400, 12), ed.text_muted, cx(), y + 17, 0);
        widgets::readable(ui, ui::Rect{cx(), y + 4, cx() + 92, y + 30}, "Shape");
        // The label takes 96 points and the two gaps 6 each; the chips share the rest. A cw() of
        // 276 leaves 56 for each chip.
        const float chip = (cw() - 96 - 12) / 3;
        // The shape's number doubles as the chip's index, and camera_page casts the clicked index
        // back, so CHIPS must keep the order of cl::Shape.
        const auto current = static_cast<std::size_t>(state.shape);
        std::optional<std::size_t> out;
        for (std::size_t i = 0; i < CHIPS.size(); ++i) {
            const float left = cx() + 96 + static_cast<float>(i) * (chip + 6);
            const ui::Rect r{left, y + 4, left + chip, y + 30};
            const auto hit = widgets::hit(ui, r, ui.id_of("ed-camera-shape", i), CHIPS[i], widgets::Sense::Click);
            const bool now = i == current;
            ui::fill_rect(ui, r, now ? ed.control : hit.hovered ? ed.control_hover : ed.field, 13);
            if (now) ui::stroke_rect(ui, r, ed.line, 13, 1);
            widgets::text(ui, widgets::CENTER, CHIPS[i], fonts::sf(now ? 590 : 400, 11.5f),
                          now ? ed.text_strong : ed.text_muted, r.center_x(), r.center_y(), 0);
            // Clicking the current shape gives nothing, so no step is written for a choice that
            // changes nothing.
            if (hit.clicked && !now) out = i;
        }
        return out;
    }

    // The place pad of the frame's shape with its nine dots; gives the pad's bottom.
    float place_pad(float y) const {
        widgets::text(ui, widgets::LEFT_CENTER, "Place", fonts::sf(400, 12), ed.text_muted, cx(), y + 132, 0);
        widgets::readable(ui, ui::Rect{cx(), y + 121, cx() + 92, y + 143}, "Place");
        const float left = x + 108, top = y + 121;
        const float w = std::min(width - 120, 150.0f);
        // The height follows the frame's shape: a 150 wide pad for a 16:9 frame is about 84 high,
        // and an upright frame gives a taller one. The floor of 0.001 guards against a ratio of 0.
        const auto h = static_cast<float>(w / std::max(state.frame_ratio, 1e-3));
        const ui::Rect pad{left, top, left + w, top + h};
        ui::fill_rect(ui, pad, ed.field, 6);
        ui::stroke_rect(ui, pad, ed.line, 6, 1);
        for (std::size_t i = 0; i < cl::PLACES.size(); ++i) {
            // The index runs along rows of three. Number 5 is column 2, row 1, so its dot lies at
            // 0.83 of the width and 0.5 of the height.
            const float dx = left + w * (0.17f + 0.33f * static_cast<float>(i % 3));
            const float dy = top + h * (0.2f + 0.3f * static_cast<float>(i / 3));
            // The click areas are much larger than the dots yet don't overlap: 0.28 of the width
            // with columns 0.33 apart, and 0.26 of the height with rows 0.3 apart.
            const ui::Rect area{dx - w * 0.14f, dy - h * 0.13f, dx + w * 0.14f, dy + h * 0.13f};
            std::string name(cl::PLACES[i]);
            std::replace(name.begin(), name.end(), '-', ' ');
            const auto hit =
                widgets::hit(ui, area, ui.id_of("ed-camera-place", i), "Camera to the " + name, widgets::Sense::Click);
            // A camera whose place matches no index simply lights no dot.
            const bool now = state.place == i;
            const float radius = now ? 6 : 4;
            ui::fill_rect(ui, ui::Rect{dx - radius, dy - radius, dx + radius, dy + radius},
                          now           ? ed.accent
                          : hit.hovered ? ed.text
                                        : ed.text_muted,
                          radius);
            if (hit.clicked) (void)cl::set_place(session, target, i);
        }
        return pad.max_y;
    }
};

}  // namespace camera_tab

// Draws the page from y down and returns its height, or 0 with nothing drawn when the target has
// no camera state or no extra values. State and values are read once at the top, so a change made
// by a control shows up in the next draw.
float camera_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                  float x, float y, float width) {
    namespace cl = camera_look;
    const auto state = cl::camera_state(session, target);
    if (!state) return 0;
    const auto values = session.target_extra(target);
    if (!values) return 0;
    const camera_tab::Camera c{ui, ed, session, parts, target, *state, x, width};
    const float top = y;
    c.heading("BUBBLE", top + 4);
    // Opened before its rows and closed only after the last one, because the card's height depends
    // on the pad and on the cut-out section.
    c.open_card(top + 30);
    if (const auto i = c.shape_chips(top + 36)) (void)cl::set_shape(session, target, static_cast<cl::Shape>(*i));
    // The state keeps the scale as a fraction while the slider works in percent: 0.35 shows as 35,
    // and set_size receives the percent value.
    if (const auto v = c.slider("Size", "%", 5, 150, std::round(state->scale * 100), top + 72))
        (void)cl::set_size(session, target, *v);
    c.rule(top + 110);
    const float pad_bottom = c.place_pad(top);
    // From here down the rows hang on the pad's bottom, which moves with the frame's ratio, so
    // fixed offsets from the top would collide with it.
    const float margin_top = pad_bottom + 10;
    if (const auto v = c.slider("Margin", "%", 0, 20, state->margin, margin_top))
        (void)cl::set_margin(session, target, *v);
    const float line = margin_top + 38;
    c.rule(line);
    float row = line + 5;
    if (c.toggle("Mirror", state->mirror, row)) (void)cl::toggle_mirror(session, target);
    row += 34;
    // An empty path becomes no folder at all. The section then starts no download and leaves out
    // its hint about the missing Fast file.
    const auto data = parts.data_folder.empty() ? std::nullopt : std::optional(parts.data_folder);
    // The section reports its own height, 34 when off and more when on, and the rows below shift
    // by that much.
    row += cutout::section(ui, ed, session, parts.cutout, data, target, *values, "Remove the background (AI)", c.cx(),
                           row, c.cw());
    if (c.toggle("Smaller while zoomed", state->shrink, row)) (void)cl::toggle_shrink(session, target);
    row += 34;
    c.close_card(row + 6);

    float heading = row + 6 + 18;
    if (c.title("BORDER", state->border, heading)) (void)cl::set_border(session, target, !state->border);
    if (state->border) {
        const float r0 = heading + 26;
        c.open_card(r0);
        widgets::text(ui, widgets::LEFT_CENTER, "Colour", fonts::sf(400, 12), ed.text_muted, c.cx(), r0 + 17, 0);
        widgets::readable(ui, ui::Rect{c.cx(), r0 + 4, c.cx() + 92, r0 + 30}, "Colour");
        const auto pick = text::colour::colour_box(ui, ed, ui::Rect{x + 108, r0 + 3, x + 228, r0 + 31}, "camera-border",
                                                   "Border colour", state->border_hex, parts.text, true);
        // Compared in upper case, so picking the same colour written in small letters makes no new
        // step. Only a finished pick is written, not the ones passed through on the way.
        if (pick.kind == text::colour::ColourPick::Kind::Done && text::colour::upper_hex(pick.hex) != state->border_hex)
            (void)cl::set_border_colour(session, target, pick.hex);
        if (const auto v = c.slider("Width", "", 1, 100, state->border_width, r0 + 36))
            (void)cl::set_border_width(session, target, *v);
        c.close_card(r0 + 36 + 34 + 6);
        // The Width slider starts 36 below the card's top, is given 34 and leaves 6 of padding, so
        // the card ends at r0 + 76. Another 18 separates it from the next heading, which lands at
        // r0 + 94.
        heading = r0 + 36 + 34 + 6 + 18;
    } else {
        // With the border off there is no card, so SHADOW follows 36 below the BORDER heading.
        heading += 26 + 10;
    }
    if (c.title("SHADOW", state->shadow, heading)) (void)cl::set_shadow(session, target, !state->shadow);
    // The heading's position already holds all the variable heights above it; the last 26 cover
    // the SHADOW row itself.
    return heading + 26 - top;
}

}  // namespace kavro_editor::editor::details
