// The caption details panel's style blocks: Stroke, Background, Glow, Shadow and Curve, each overriding one effect
// of the shown track's template. While a block has no override it shows the template's own values; its first
// change writes the whole option, and its reset takes the option away again.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/colour/kit.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/style.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::captions::details {
namespace {

namespace cs = kavro_text::captions::settings;
namespace st = kavro_text::captions::style;
using view::text;

// The height of one row, in points. Each block returns the height it used, built up from this, and
// the next block is placed by that figure.
constexpr float ROW = 34;

// Writes one block's option (none: the block's reset) into the shown track's settings, read afresh, as one step;
// a style left with nothing is removed whole.
template <typename Option>
void write_option(Session& state, CaptionsUi& cui, std::optional<Option> st::CaptionStyle::*member,
                  std::optional<Option> option, std::string_view label, std::optional<std::string_view> merge_key) {
    const std::size_t track = cui.track;
    cs::CaptionSettings settings = captions::settings_of(state, track);
    // A track without a style starts from an empty one, so only the option being written becomes
    // an override and the other effects go on following the template.
    st::CaptionStyle style = settings.style.value_or(st::CaptionStyle{});
    style.*member = std::move(option);
    // The emptiness test runs before the move. Storing no style at all, not an empty one, leaves a
    // track whose last override was reset the same as one that never had any.
    settings.style = style.empty() ? std::nullopt : std::optional(std::move(style));
    (void)change_settings(state, track, settings, label, merge_key);
}

// One block's title row: its name, the reset button while the track overrides it (none for Curve) and its switch.
struct Title {
    // Says that the switch was pressed this frame, not which way it now stands; the caller works
    // out the new state from what it was showing.
    bool switched = false;
    bool reset = false;
};

// `resettable` has three states: none draws no reset button, false draws it disabled, and true
// lets it be clicked.
Title title_row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view name, bool on, std::optional<bool> resettable,
                float x, float y, float width) {
    Title out;
    const inspector::Colours c = editor::details::kit_colours(ed);
    // The switch row carries the name at its left.
    out.switched = inspector::switch_busy(ui, c, {x, y, x + width, y + ROW}, name, on, std::nullopt, false);
    if (resettable) {
        // Leaves 44 points at the right for the switch and centres a 24 point button in the row:
        // with x 0 and width 260 it spans 192 to 216, and 5 to 29 of the 34 points down.
        const ui::Rect reset{x + width - 44 - 24, y + 5, x + width - 44, y + 29};
        const auto r =
            view::icon_btn(ui, ed, reset, "rotate-ccw", fmt::format("Reset {}", name), ed.text_muted, 14, *resettable);
        out.reset = *resettable && r.clicked;
    }
    return out;
}

// A slider row of whole numbers; the new value when it moved this frame.
std::optional<double> whole_slider(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step,
                                   std::string_view label, std::string_view unit, double min, double max, double value,
                                   float x, float y, float width) {
    const auto spec = editor::details::slider_spec(shift_step, label, unit, 0, min, max, 1);
    const auto v = inspector::slider_with(ui, editor::details::kit_colours(ed), spec, x, y, width, value);
    // Rounds to the nearest whole number, so 42.6 is stored as 43. An empty result means the
    // slider did not move, and the callers then write nothing.
    return v ? std::optional(std::round(*v)) : std::nullopt;
}

// What a block's rows change: the option with one member set and switched on, then written with the label and key.
template <typename Option>
struct Block {
    // Holds references only, so a block must not outlive the call that draws it.
    Session& state;
    CaptionsUi& cui;
    TextUi& tui;  // the colour popup and the saved colours
    std::optional<Option> st::CaptionStyle::*member;
    // Either the track's own option or the template's values standing in for it.
    const Option& shown;
    std::string_view label;  // the undo label of a value change

    // Starts from a copy of everything shown, so the first change also stores the values left
    // alone. With a template stroke of width 20, dragging Thickness to 35 writes the template's
    // colour, width 35 and on; from then on the colour no longer follows the template either.
    void set(std::function<void(Option&)> change, std::optional<std::string_view> merge_key) const {
        Option o = shown;
        change(o);
        o.on = true;
        write_option(state, cui, member, std::optional(std::move(o)), label, merge_key);
    }
};

// The label, unit and bounds of one slider, with the key its changes are written under. Each row
// has a key of its own, so changes to different values can be told apart.
struct SliderRow {
    std::string_view label, unit;
    double min, max;
    std::string_view merge_key;
};

// A block's title row and what it does: the switch writes the shown option turned over, the reset takes the
// track's option away. "Caption {word} on", "… off" and "… reset" name the steps.
template <typename Option>
void titled(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, const st::CaptionStyle& style,
            std::optional<Option> st::CaptionStyle::*member, const Option& shown, std::string_view name,
            std::string_view word, float x, float y, float width) {
    // What enables the reset is that an override exists, not that the effect is on. A track that
    // switched its template's glow off can therefore still reset it, though the block shows
    // nothing but its title row.
    const auto t = title_row(ui, ed, name, shown.on, (style.*member).has_value(), x, y, width);
    if (t.switched) {
        // Switching off stores an option with `on` false. Removing the option here would bring
        // back the template's values, which may be on.
        Option o = shown;
        o.on = !shown.on;
        // The option is copied, not moved, because `o.on` is read in the same argument list and
        // the order in which arguments are evaluated is not fixed.
        write_option(state, cui, member, std::optional(o), fmt::format("Caption {} {}", word, o.on ? "on" : "off"),
                     std::nullopt);
    } else if (t.reset) {
        // The template argument is spelled out because it can't be deduced from a bare
        // `std::nullopt`.
        write_option<Option>(state, cui, member, std::nullopt, fmt::format("Caption {} reset", word), std::nullopt);
    }
}

// Slider rows of a block, one under the other from y; their height.
template <typename Option, std::size_t N>
float slider_rows(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step, const Block<Option>& b,
                  const std::array<std::pair<SliderRow, double Option::*>, N>& rows, float x, float y, float width) {
    float used = 0;
    for (const auto& [row, field] : rows) {
        // The value drawn is the one shown when the frame began; a change made here appears once
        // the settings are read again.
        if (const auto v = whole_slider(ui, ed, shift_step, row.label, row.unit, row.min, row.max, b.shown.*field, x,
                                        y + used, width)) {
            // Capturing by reference is fine because `set` calls the function before it returns.
            b.set([&](Option& o) { o.*field = *v; }, row.merge_key);
        }
        used += ROW;
    }
    return used;
}

float stroke_block(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                   std::uint32_t shift_step, const st::CaptionStyle& style, const st::StrokeOption& shown, float x,
                   float y, float width) {
    // This label names the colour and thickness changes; the switch and the reset build their own
    // from the lower-case word.
    const Block<st::StrokeOption> b{state, cui, tui, &st::CaptionStyle::stroke, shown, "Caption stroke"};
    titled(ui, ed, state, cui, style, b.member, shown, "Stroke", "stroke", x, y, width);
    // An effect that is off takes only its title row. The test uses the state from before this
    // frame's click, so the rows appear or go on the next draw.
    if (!shown.on) return ROW;
    float used = ROW;
    if (const auto c = colour_row(ui, ed, b.tui, {"Colour", "Stroke colour"}, "cap-stroke", shown.color, x, y + used,
                                  width, StyleButton::No)) {
        b.set([&](st::StrokeOption& o) { o.color = *c; }, "stroke-color");
    }
    used += ROW;
    if (const auto v = whole_slider(ui, ed, shift_step, "Thickness", "", 0, 100, shown.width, x, y + used, width)) {
        b.set([&](st::StrokeOption& o) { o.width = *v; }, "stroke-width");
    }
    // Title, colour and thickness: 3 rows, 102 points.
    return used + ROW;
}

float background_block(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                       std::uint32_t shift_step, const st::CaptionStyle& style, const st::BackgroundOption& shown,
                       float x, float y, float width) {
    const Block<st::BackgroundOption> b{state, cui, tui, &st::CaptionStyle::background, shown, "Caption background"};
    titled(ui, ed, state, cui, style, b.member, shown, "Background", "background", x, y, width);
    if (!shown.on) return ROW;
    float used = ROW;
    text(ui, widgets::LEFT_CENTER, "Style", 400, ed.text_muted, x, y + used + 17, 12);
    constexpr std::array<std::string_view, 2> MODES = {"One box", "Each line"};
    // Any mode other than "box" reads as "Each line", and choosing that segment stores "line".
    const std::size_t chosen = shown.mode == "box" ? 0 : 1;
    // Clicking the segment already chosen writes nothing, so it can't turn a template's value into
    // an override.
    if (const auto k = colour::seg(ui, ed, MODES, chosen, "ed-cap-bg-mode", x + 96, y + used + 3, width - 96);
        k && *k != chosen) {
        b.set([&](st::BackgroundOption& o) { o.mode = *k == 0 ? "box" : "line"; }, std::nullopt);
    }
    used += ROW;
    if (const auto c = colour_row(ui, ed, b.tui, {"Colour", "Background colour"}, "cap-bg", shown.color, x, y + used,
                                  width, StyleButton::No)) {
        b.set([&](st::BackgroundOption& o) { o.color = *c; }, "bg-color");
    }
    used += ROW;
    // The sliders get a scope of their own because their labels recur: Shadow also has an Opacity,
    // and Glow also has X and Y offsets.
    const ui::Ui scoped = ui.child("cap-bg");
    using Member = double st::BackgroundOption::*;
    // Pairs each slider with the member it edits, in the order drawn. The offsets run either side
    // of zero; the other values start at 0. With the title, style and colour rows above, the open
    // block is 9 rows, 306 points.
    const std::array<std::pair<SliderRow, Member>, 6> rows = {{
        {{"Opacity", "%", 0, 100, "bg-opacity"}, &st::BackgroundOption::opacity},
        {{"Rounded", "%", 0, 100, "bg-radius"}, &st::BackgroundOption::radius},
        {{"Height", "%", 0, 100, "bg-height"}, &st::BackgroundOption::height},
        {{"Width", "%", 0, 100, "bg-width"}, &st::BackgroundOption::width},
        {{"Y offset", "%", -100, 100, "bg-y"}, &st::BackgroundOption::offset_y},
        {{"X offset", "%", -100, 100, "bg-x"}, &st::BackgroundOption::offset_x},
    }};
    return used + slider_rows(scoped, ed, shift_step, b, rows, x, y + used, width);
}

float glow_block(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                 std::uint32_t shift_step, const st::CaptionStyle& style, const st::GlowOption& shown, float x, float y,
                 float width) {
    const Block<st::GlowOption> b{state, cui, tui, &st::CaptionStyle::glow, shown, "Caption glow"};
    titled(ui, ed, state, cui, style, b.member, shown, "Glow", "glow", x, y, width);
    if (!shown.on) return ROW;
    float used = ROW;
    if (const auto c = colour_row(ui, ed, b.tui, {"Colour", "Glow colour"}, "cap-glow", shown.color, x, y + used, width,
                                  StyleButton::No)) {
        b.set([&](st::GlowOption& o) { o.color = *c; }, "glow-color");
    }
    used += ROW;
    const ui::Ui scoped = ui.child("cap-glow");
    using Member = double st::GlowOption::*;
    // Each row reads and writes through its member pointer, so a further slider needs only an
    // entry here and a higher array size; the returned height follows from the count. As it stands
    // the open block is 6 rows, 204 points.
    const std::array<std::pair<SliderRow, Member>, 4> rows = {{
        {{"Intensity", "", 0, 100, "glow-i"}, &st::GlowOption::intensity},
        {{"Range", "", 0, 100, "glow-r"}, &st::GlowOption::range},
        {{"Y offset", "", -100, 100, "glow-y"}, &st::GlowOption::offset_y},
        {{"X offset", "", -100, 100, "glow-x"}, &st::GlowOption::offset_x},
    }};
    return used + slider_rows(scoped, ed, shift_step, b, rows, x, y + used, width);
}

float shadow_block(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                   std::uint32_t shift_step, const st::CaptionStyle& style, const st::ShadowOption& shown, float x,
                   float y, float width) {
    const Block<st::ShadowOption> b{state, cui, tui, &st::CaptionStyle::shadow, shown, "Caption shadow"};
    titled(ui, ed, state, cui, style, b.member, shown, "Shadow", "shadow", x, y, width);
    if (!shown.on) return ROW;
    float used = ROW;
    if (const auto c = colour_row(ui, ed, b.tui, {"Colour", "Shadow colour"}, "cap-shadow", shown.color, x, y + used,
                                  width, StyleButton::No)) {
        b.set([&](st::ShadowOption& o) { o.color = *c; }, "shadow-color");
    }
    used += ROW;
    const ui::Ui scoped = ui.child("cap-shadow");
    using Member = double st::ShadowOption::*;
    // The shadow's place is given as a distance and an angle, not as X and Y offsets as in Glow,
    // so the angle alone takes negative values, from -180 to 180 degrees.
    const std::array<std::pair<SliderRow, Member>, 4> rows = {{
        {{"Opacity", "%", 0, 100, "sh-o"}, &st::ShadowOption::opacity},
        {{"Blur", "%", 0, 100, "sh-b"}, &st::ShadowOption::blur},
        {{"Distance", "", 0, 100, "sh-d"}, &st::ShadowOption::distance},
        {{"Angle", "\u00B0", -180, 180, "sh-a"}, &st::ShadowOption::angle},
    }};
    return used + slider_rows(scoped, ed, shift_step, b, rows, x, y + used, width);
}

// A curve is not drawn under a background, so while one shows the switch reads off and does nothing.
float curve_block(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, std::uint32_t shift_step,
                  const st::CurveOption& shown, bool background_on, float x, float y, float width) {
    // Only the reading is forced off. The stored curve keeps its own `on`, so it comes back once
    // the background is switched off.
    const bool on = shown.on && !background_on;
    // Passing none for `resettable` leaves the reset button out.
    const auto t = title_row(ui, ed, "Curve", on, std::nullopt, x, y, width);
    // With no background, `on` equals `shown.on`, so this turns the stored state over. Under a
    // background a click is dropped, since the switch does not show the stored state there.
    if (t.switched && !background_on) {
        st::CurveOption o = shown;
        o.on = !on;
        write_option(state, cui, &st::CaptionStyle::curve, std::optional(o),
                     o.on ? "Caption curve on" : "Caption curve off", std::nullopt);
    }
    if (background_on) {
        text(ui, widgets::LEFT_CENTER, "A curve isn't drawn under a background.", 400, ed.text_muted, x, y + ROW + 10,
             12);
        // The note's line is centred 10 points below the title row, hence 20 points more and 54 in
        // all.
        return ROW + 20;
    }
    if (!on) return ROW;
    if (const auto v = whole_slider(ui, ed, shift_step, "Bend", "", -100, 100, shown.amount, x, y + ROW, width)) {
        // Copies the whole shown curve, as `Block::set` does for the other effects, so a first
        // change to the bend makes a complete override.
        st::CurveOption o = shown;
        o.amount = *v;
        o.on = true;
        write_option(state, cui, &st::CaptionStyle::curve, std::optional(o), "Caption curve", "curve");
    }
    return 2 * ROW;
}

}  // namespace

// Draws the five blocks from `y` down and returns their total height. With every effect off that
// is 5 rows, 170 points; with only the background on it is 34 + 306 + 34 + 34 + 54 = 462.
float sections(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
               std::uint32_t shift_step, const cs::CaptionSettings& settings, float x, float y, float width) {
    const auto world = kavro_text::live::world();
    // Until the library is there, the plain template supplies the values for effects the track
    // does not override.
    const auto& look =
        world ? world->captions->find(settings.template_id) : kavro_text::captions::templates::plain_template();
    // Kept in a local because the blocks are handed references into it; the same goes for `style`
    // below. As both are copies, a write by one block doesn't alter what the later ones draw this
    // frame.
    const st::Sections fallback = st::template_sections(look->text);
    const st::CaptionStyle style = settings.style.value_or(st::CaptionStyle{});
    // Picked out ahead of the calls because two blocks need it: its own, and Curve, which has to
    // know whether a background shows.
    const auto& background = style.background ? *style.background : fallback.background;
    const float top = y;
    // Each effect chooses between override and template separately, so a track can have its own
    // stroke and still follow the template's glow. `y` moves on by the height returned, which
    // keeps the blocks from overlapping as they open and close.
    y += stroke_block(ui, ed, state, cui, tui, shift_step, style, style.stroke ? *style.stroke : fallback.stroke, x, y,
                      width);
    y += background_block(ui, ed, state, cui, tui, shift_step, style, background, x, y, width);
    y += glow_block(ui, ed, state, cui, tui, shift_step, style, style.glow ? *style.glow : fallback.glow, x, y, width);
    y += shadow_block(ui, ed, state, cui, tui, shift_step, style, style.shadow ? *style.shadow : fallback.shadow, x, y,
                      width);
    // `background.on` is the state in effect, so a background that comes from the template holds
    // the curve back just as the track's own does.
    y += curve_block(ui, ed, state, cui, shift_step, style.curve ? *style.curve : fallback.curve, background.on, x, y,
                     width);
    return y - top;
}

}  // namespace kavro_editor::editor::captions::details
