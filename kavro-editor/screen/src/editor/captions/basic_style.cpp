// The Basic page's rows of the shown track's style: the pattern, letter case, spacing and alignment of its words,
// the quick preset styles, its turn and its opacity. Each writes one member of the settings' style (a member at its
// neutral value is removed, and the style with its last member) as one undo step, a drag or typing one step.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "kavro_core/edits/live_text.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/toggle.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/captions/burn.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/style.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::captions::details {
namespace {

namespace cs = kavro_text::captions::settings;
namespace cst = kavro_text::captions::style;

// Rows are 34 points apart; a row's control starts 96 points right of its label.
constexpr float STYLE_ROW = 34;
// transform_rows has no label on its placing buttons and passes x less this amount to toggles, so
// that row starts flush left.
constexpr float CONTROL_AT = 96;

// One button of a toggle row. For the pattern, case and alignment rows the hover text also names
// the undo step, put in lower case after "Caption ".
struct StyleToggle {
    std::string_view face;  ///< an icon name, or the text shown on a text toggle
    std::string_view hover;
};

// The order counts: pattern_rows picks the style member by index, 0 for bold, 1 for underline and
// anything else for italic.
constexpr std::array<StyleToggle, 3> PATTERN = {{{"bold", "Bold"}, {"underline", "Underline"}, {"italic", "Italic"}}};
constexpr std::array<StyleToggle, 3> CASES = {{{"TT", "Uppercase"}, {"tt", "Lowercase"}, {"Tt", "Title case"}}};
// The stored values, matched to CASES by index, so the two lists must keep the same order and
// length.
constexpr std::array<std::string_view, 3> CASE_VALUES = {"upper", "lower", "title"};
constexpr std::array<StyleToggle, 3> ALIGNS = {
    {{"align-left", "Align left"}, {"align-center", "Centre"}, {"align-right", "Align right"}}};
// Matched to ALIGNS by index. Index 1, the centre, is the neutral value, and spacing_rows stores
// it as no member at all.
constexpr std::array<std::string_view, 3> ALIGN_VALUES = {"left", "center", "right"};

// The characters go through unsigned char because std::tolower is undefined for negative values
// other than EOF. "Title case" becomes "title case", which gives the step "Caption title case".
std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The colour the template gives the words while the track has none of its own: a karaoke template without a look
// of its own colours them as not yet spoken.
std::string template_text_colour(const kavro_text::captions::types::CaptionTemplate& look) {
    // Each optional is tested before the next one is read, so a karaoke template without an
    // upcoming look or without its fill drops to the plain text fill.
    if (look.highlight.mode == "karaoke" && !look.lab && look.upcoming && look.upcoming->fill) {
        return *look.upcoming->fill;
    }
    return look.text.fill;
}

// The colour the template gives the spoken word.
std::string template_highlight_colour(const kavro_text::captions::types::CaptionTemplate& look) {
    // The counterpart of template_text_colour: in such a karaoke template the text fill belongs to
    // the word being spoken, and the waiting words take the upcoming fill.
    if (look.highlight.mode == "karaoke" && !look.lab) return look.text.fill;
    if (look.active && look.active->fill) return *look.active->fill;
    return look.text.fill;
}

// Writes the settings with `change` made to their style (an emptied style goes) as one step.
bool write_style(Session& state, CaptionsUi& cui, cs::CaptionSettings settings,
                 const std::function<void(cst::CaptionStyle&)>& change, std::string_view label,
                 std::optional<std::string_view> merge_key = std::nullopt) {
    // The settings come in by value, so a caller may hand over a copy with other members already
    // altered and have them saved in the same step as the style. The Transform reset does this
    // with size, x and y.
    cst::CaptionStyle style = settings.style.value_or(cst::CaptionStyle{});
    change(style);
    // Without this a track whose last style member was removed would keep an empty style object
    // instead of having none.
    settings.style = style.empty() ? std::nullopt : std::optional(std::move(style));
    return change_settings(state, cui.track, settings, label, merge_key);
}

// A row of toggles from x + 96, 28 points square and 34 apart; the one clicked this frame.
std::optional<std::size_t> toggles(const ui::Ui& ui, const tokens::Ed& ed, std::span<const StyleToggle> row,
                                   std::span<const bool> lit, bool icons, float x, float y) {
    // The caller must give at least as many `lit` values as there are toggles, since lit[k] is
    // read without a check.
    std::optional<std::size_t> clicked;
    for (std::size_t k = 0; k < row.size(); ++k) {
        // The third toggle, k = 2, starts at x + 96 + 68 = x + 164 and ends at x + 192.
        const float bx = x + CONTROL_AT + static_cast<float>(k) * 34;
        const std::optional<std::string_view> icon = icons ? std::optional(row[k].face) : std::nullopt;
        if (editor::text::basic::toggle(ui, ed, {bx, y + 3, bx + 28, y + 31}, icon, row[k].face, row[k].hover, lit[k],
                                        true)) {
            // The loop goes on after a click, because the toggles that follow still have to be
            // drawn in this frame.
            clicked = k;
        }
    }
    return clicked;
}

void row_label(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, float x, float y) {
    view::text(ui, widgets::LEFT_CENTER, label, 400, ed.text_muted, x, y + 17, 12);
}

// A whole number typed or dragged in a half-row field, clamped to [lo, hi].
std::optional<double> whole_number(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view label,
                                   std::string_view unit, double now, double lo, double hi) {
    const auto v = inspector::number(ui, editor::details::kit_colours(ed), r, label, unit, now, 0.25F);
    // Tested before the clamp, because std::clamp passes NaN straight through and it would then be
    // stored in the settings.
    if (!v || !std::isfinite(*v)) {
        return std::nullopt;
    }
    // Truncation goes towards zero, so -3.7 becomes -3. With the rotation's limits of -180 and
    // 180, a typed 200 becomes 180.
    return std::clamp(std::trunc(*v), lo, hi);
}

// The 16 quick preset tiles, 8 a row, under the "Preset style" title; the one in effect lit.
float quick_presets(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                    const cs::CaptionSettings& settings, float x, float y, float width) {
    view::text(ui, widgets::LEFT_CENTER, "Preset style", 590, ed.text_strong, x, y + 8, 12);
    const auto now = cst::quick_preset_of(settings);
    // Eight tiles leave seven gaps of 6, which make the 42. A width of 300 gives tiles of 32.25,
    // and from a width of 314 on they stay at 34.
    const float side = std::min((width - 42) / 8, 34.0F);
    for (std::size_t k = 0; k < cst::QUICK_PRESETS; ++k) {
        // Column and row come from the index: k = 9 is the second tile of the second row.
        const float tx = x + static_cast<float>(k % 8) * (side + 6);
        const float ty = y + 24 + static_cast<float>(k / 8) * (side + 6);
        const ui::Rect tile{tx, ty, tx + side, ty + side};
        // Index 0 stands for having no preset; its tile shows a dash in place of the sample.
        const std::string label = k == 0 ? std::string("No preset") : fmt::format("Preset {}", k);
        const auto hit = widgets::hit(ui, tile, ui.id_of("ed-cap-quick", k), label, widgets::Sense::Click);
        ui::fill_rect(ui, tile, now == k ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.control), 6);
        // The tile shows the look it gives the sample "Aa".
        const auto shown = cst::apply_quick_preset(cs::CaptionSettings{}, k);
        // The ordinary text colour stays when the preset sets no text colour or its value can't be
        // parsed. The preset was applied to blank settings above, so the track's own colours don't
        // tint the sample.
        ui::Color ink = ed.text;
        if (const auto rgb =
                shown.text_color ? kavro_editor::editor::text::colour::parse_hex(*shown.text_color) : std::nullopt) {
            ink = ui::Color{(*rgb)[0], (*rgb)[1], (*rgb)[2], 255};
        }
        if (k == 0) {
            view::text(ui, widgets::CENTER, "\u2014", 590, ed.text_muted, tile.center_x(), tile.center_y(), 13);
        } else {
            view::text(ui, widgets::CENTER, "Aa", 590, ink, tile.center_x(), tile.center_y(), 13);
        }
        // A click on the tile already in effect writes nothing, so it adds no undo step. Otherwise
        // the preset is applied over the track's present settings and keeps whatever
        // apply_quick_preset leaves alone.
        if (hit.clicked && now != k) {
            (void)change_settings(state, cui.track, cst::apply_quick_preset(settings, k), "Caption preset style");
        }
    }
    // The title's 24, two rows of tiles and 8 below: 112 with tiles of 34. The two rows are fixed
    // here while the loop runs to QUICK_PRESETS, so a count above 16 needs this changed too.
    return 24 + 2 * (side + 6) + 8;
}

// A section title with its reset icon at the right end of the row; true in the frame the icon is clicked.
bool titled_reset(const ui::Ui& ui, const tokens::Ed& ed, std::string_view title, bool enabled, float x, float y,
                  float width) {
    view::text(ui, widgets::LEFT_CENTER, title, 590, ed.text_strong, x, y + 17, 12.5F);
    const ui::Rect reset{x + width - 24, y + 5, x + width, y + 29};
    // `enabled` is tested again on the result, so a reset with nothing to give back never reports
    // a click.
    return view::icon_btn(ui, ed, reset, "rotate-ccw", fmt::format("Reset {}", title), ed.text_muted, 13, enabled)
               .clicked &&
           enabled;
}

// The frame the captions are laid out on and how far they reach from their middle, in percent of it: half the
// widest line across and half the tallest caption down (20 and 6 while nothing is laid out).
struct CaptionReach {
    // The size stands in when the project's frame has no positive size. It is never zero, which
    // transform_rows relies on when it divides by it.
    double width = 1920, height = 1080;
    double half_wide = 20, half_high = 6;
};

// Each early return leaves a usable result: the frame's size if it is known, with the default
// reach of 20 and 6.
CaptionReach reach_of(const Session& state, std::size_t track) {
    CaptionReach out;
    const auto [fw, fh] = kavro_core::edits::live_text::frame_pixels(state.doc.frame());
    // Only the size is new here; the reach is given again because the whole struct is assigned.
    if (fw > 0 && fh > 0) out = {fw, fh, 20, 6};
    const auto shown = kavro_text::captions::burn::captions_of_track(state.doc.project, track);
    const auto world = kavro_text::live::world();
    if (!shown || !shown->input() || !world || !world->fonts) return out;
    // The rows ask for this each time they are drawn, so the layout is fetched through the shared
    // cache. The input's key, the fonts and the frame size identify it, and the size must be the
    // one the percentages below are taken of.
    const auto laid = kavro_text::captions::track::layout_cache().get(
        shown->input(), kavro_text::captions::track::input_key(*shown->input()), world->fonts, out.width, out.height);
    if (!laid || laid->pages.empty()) return out;
    // Measured over every page of the track and not just the one on screen, so that a placing
    // button finds a spot that suits the longest line and the tallest caption.
    double wide = 0, high = 0;
    for (const auto& page : laid->pages) {
        for (const auto& line : page.lines) wide = std::max(wide, line.width);
        high = std::max(high, page.bottom - page.top);
    }
    // A widest line of 960 on a frame 1920 wide reaches 480 to each side, which is 25 percent.
    out.half_wide = wide / 2 / out.width * 100;
    out.half_high = high / 2 / out.height * 100;
    return out;
}

// Places are stored to a tenth of a percent, so 55.208 is kept as 55.2. Across a frame of 1920 one
// such step is 1.92 pixels.
double tenths(double v) { return std::round(v * 10) / 10; }

// The six placing buttons: to the left, centre and right, then the top, middle and bottom of the frame.
constexpr std::array<StyleToggle, 6> PLACES = {{{"align-start-vertical", "To the left"},
                                                {"align-center-vertical", "To the centre"},
                                                {"align-end-vertical", "To the right"},
                                                {"align-start-horizontal", "To the top"},
                                                {"align-center-horizontal", "To the middle"},
                                                {"align-end-horizontal", "To the bottom"}}};

// The Transform rows below their title: the scale, the place across and up from the frame's middle in pixels, the
// turn and the six placing buttons. Their height.
float transform_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, std::uint32_t shift_step,
                     const cs::CaptionSettings& settings, const kavro_text::captions::types::CaptionTemplate& look,
                     float x, float y, float width) {
    const float top = y;
    const inspector::Colours c = editor::details::kit_colours(ed);
    // This edits the same size member as the Basic page's font size slider, under the same step
    // name and merge key, so the two sliders show one value.
    const auto scale = editor::details::slider_spec(shift_step, "Scale", "%", 0, 50, 200, 5);
    if (const auto v = inspector::slider_with(ui, c, scale, x, y, width, std::round(settings.size.value_or(1) * 100))) {
        cs::CaptionSettings next = settings;
        // Anything within half a percent of 100 removes the member and lets the template decide;
        // 150 is stored as 1.5.
        next.size = std::abs(*v - 100) < 0.5 ? std::nullopt : std::optional(*v / 100);
        (void)change_settings(state, cui.track, next, "Caption size", "size");
    }
    y += STYLE_ROW;
    const CaptionReach reach = reach_of(state, cui.track);
    // The template may place its captions differently by the shape of the frame, so its position
    // is looked up for this size. It counts only for an axis the track has not set itself.
    const auto& place = look.position.for_frame(reach.width, reach.height);
    const double px = settings.x.value_or(place.x_pct.value_or(50));
    const double py = settings.y.value_or(place.y_pct);
    // Stored places are percentages from the left and top edges, while the fields show pixels from
    // the middle. On a 1920 frame 60 percent across shows as 192.
    const double shown_x = std::round(reach.width * (px - 50) / 100);
    // The sign is turned because the stored percentage grows downwards and the field grows
    // upwards: 80 percent down a 1080 frame shows as -324.
    const double shown_y = std::round(reach.height * (50 - py) / 100);
    // Both axes are written even if one field changed, so the other stops following the template
    // and stays at its present place. The middle of the captions is held between 5 and 95 percent:
    // an X of 1000 on a 1920 frame comes to about 102 percent and is stored as 95.
    const auto moved = [&](double x_pct, double y_pct, std::optional<std::string_view> merge) {
        cs::CaptionSettings next = settings;
        next.x = tenths(std::clamp(x_pct, 5.0, 95.0));
        next.y = tenths(std::clamp(y_pct, 5.0, 95.0));
        (void)change_settings(state, cui.track, next, "Caption moved", merge);
    };
    const float half = (width - 8) / 2;
    if (const auto v = inspector::number(ui, c, {x, y + 4, x + half, y + 28}, "X", "", shown_x, 1);
        v && std::isfinite(*v)) {
        // The inverse of shown_x: 192 on a 1920 frame gives 50 + 10 = 60 percent. X and Y share
        // one merge key, as they move the same place.
        moved(50 + *v / reach.width * 100, py, "position");
    }
    if (const auto v = inspector::number(ui, c, {x + half + 8, y + 4, x + width, y + 28}, "Y", "", shown_y, 1);
        v && std::isfinite(*v)) {
        moved(px, 50 - *v / reach.height * 100, "position");
    }
    y += STYLE_ROW;
    const cst::CaptionStyle style = settings.style.value_or(cst::CaptionStyle{});
    // Whole degrees only. A turn of 0 removes the member, so the style can become empty and go.
    if (const auto v = whole_number(ui, ed, {x, y + 4, x + half, y + 28}, "Rotation", "\u00b0",
                                    style.rotation.value_or(0), -180, 180)) {
        (void)write_style(
            state, cui, settings, [&](cst::CaptionStyle& s) { s.rotation = *v == 0 ? std::nullopt : v; },
            "Caption rotation", "rotation");
    }
    y += STYLE_ROW;
    // These buttons act once and hold no state, so none of them is ever lit.
    const std::array<bool, 6> never{};
    if (const auto k = toggles(ui, ed, PLACES, never, true, x - CONTROL_AT, y)) {
        // The middle is set so that the widest line ends 8 percent from the frame's edge. With a
        // half width of 25, left is 33 and right is 67. Past a half width of 42 both stop at 50,
        // so "left" can't land right of the centre.
        const double left = std::min(reach.half_wide + 8, 50.0);
        const double right = std::max(92 - reach.half_wide, 50.0);
        // The same margin for the tallest caption: with a half height of 6, the top place is 14
        // and the bottom place is 86.
        const double high = std::min(reach.half_high + 8, 50.0);
        const double low = std::max(92 - reach.half_high, 50.0);
        const std::array<double, 3> across = {left, 50, right};
        const std::array<double, 3> down = {high, 50, low};
        cs::CaptionSettings next = settings;
        // The first three buttons set the place across and keep the present height; the last three
        // do the reverse. Button 4 reads down[1], the middle. The kept axis is written as well,
        // and no merge key is passed.
        next.x = tenths(*k < 3 ? across[*k] : px);
        next.y = tenths(*k < 3 ? py : down[*k - 3]);
        (void)change_settings(state, cui.track, next, "Caption moved");
    }
    y += STYLE_ROW;
    return y - top;
}

}  // namespace

// The track's own colour wins, then the template's. Until the live text world is there, the plain
// template answers, so there is a colour to return in either case.
std::string track_text_colour(const Session& state, std::size_t track) {
    const cs::CaptionSettings settings = captions::settings_of(state, track);
    if (settings.text_color) return *settings.text_color;
    const auto world = kavro_text::live::world();
    return template_text_colour(world ? cs::resolve_template(settings, *world->captions)
                                      : *kavro_text::captions::templates::plain_template());
}

namespace {

// The Pattern and Case toggles; the height used.
float pattern_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                   const cs::CaptionSettings& settings, const cst::CaptionStyle& style,
                   const kavro_text::captions::types::CaptionTemplate& look, float x, float y) {
    const float top = y;
    row_label(ui, ed, "Pattern", x, y);
    // A missing member counts as off; the template is not asked for these three, unlike the letter
    // case below.
    const std::array<bool, 3> patterns = {style.bold.value_or(false), style.underline.value_or(false),
                                          style.italic.value_or(false)};
    if (const auto k = toggles(ui, ed, PATTERN, patterns, true, x, y)) {
        const bool on = !patterns[*k];
        (void)write_style(
            state, cui, settings,
            [&](cst::CaptionStyle& s) {
                std::optional<bool>& flag = *k == 0 ? s.bold : (*k == 1 ? s.underline : s.italic);
                // Switching off removes the member instead of storing false, so write_style can
                // drop a style that has nothing left in it.
                flag = on ? std::optional(true) : std::nullopt;
            },
            fmt::format("Caption {}", lowered(PATTERN[*k].hover)));
    }
    y += STYLE_ROW;

    row_label(ui, ed, "Case", x, y);
    // The toggle lit is the case in effect, the track's own or else the template's. With any other
    // value, such as "none", no toggle is lit.
    const std::string letter_case = style.letter_case.value_or(look.text.letter_case);
    std::array<bool, 3> cases{};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        cases[k] = letter_case == CASE_VALUES[k];
    }
    if (const auto k = toggles(ui, ed, CASES, cases, false, x, y)) {
        // A click on the lit toggle stores "none" and does not remove the member. If the template
        // itself asks for "upper", a removed member would fall back to it and the words would stay
        // in capitals.
        const std::string value(cases[*k] ? std::string_view("none") : CASE_VALUES[*k]);
        (void)write_style(
            state, cui, settings, [&](cst::CaptionStyle& s) { s.letter_case = value; },
            fmt::format("Caption {}", lowered(CASES[*k].hover)));
    }
    y += STYLE_ROW;
    return y - top;
}

// The colours of the words and of the spoken word; the height used.
float colour_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                  const cs::CaptionSettings& settings, const kavro_text::captions::types::CaptionTemplate& look,
                  float x, float y, float width) {
    const float top = y;
    // The colours of the words and, while the template marks the spoken word, of that word.
    if (const auto c =
            colour_row(ui, ed, tui, "Text colour", "cap-text", settings.text_color.value_or(template_text_colour(look)),
                       x, y, width, settings.text_color ? StyleButton::Yes : StyleButton::No)) {
        cs::CaptionSettings next = settings;
        // An empty string comes from the "Style's" button and hands the colour back to the
        // template. That reset goes without a merge key, so it isn't joined to the colour changes
        // before it.
        next.text_color = c->empty() ? std::nullopt : c;
        (void)change_settings(state, cui.track, next, "Caption text colour",
                              c->empty() ? std::nullopt : std::optional<std::string_view>("cap-text"));
    }
    y += STYLE_ROW;
    // A template that marks no spoken word gets no highlight row, so the height returned is 34 or
    // 68 and the caller must place the next rows by it.
    if (look.highlight.mode != "none" || look.lab) {
        if (const auto c = colour_row(ui, ed, tui, "Highlight", "cap-high",
                                      settings.highlight_color.value_or(template_highlight_colour(look)), x, y, width,
                                      settings.highlight_color ? StyleButton::Yes : StyleButton::No)) {
            cs::CaptionSettings next = settings;
            next.highlight_color = c->empty() ? std::nullopt : c;
            (void)change_settings(state, cui.track, next, "Caption highlight colour",
                                  c->empty() ? std::nullopt : std::optional<std::string_view>("cap-high"));
        }
        y += STYLE_ROW;
    }
    return y - top;
}

// Character and line spacing, and the alignment toggles; the height used.
float spacing_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                   const cs::CaptionSettings& settings, const cst::CaptionStyle& style, float x, float y, float width) {
    const float top = y;
    const float half = (width - 8) / 2;
    // Both spacings are whole numbers relative to the neutral 0, which is stored as no member.
    // Each has its own merge key, so typing in one field is not joined with the other.
    if (const auto v = whole_number(ui, ed, {x, y + 4, x + half, y + 28}, "Character", "",
                                    style.char_spacing.value_or(0), -20, 100)) {
        (void)write_style(
            state, cui, settings, [&](cst::CaptionStyle& s) { s.char_spacing = *v == 0 ? std::nullopt : v; },
            "Caption character spacing", "char");
    }
    if (const auto v = whole_number(ui, ed, {x + half + 8, y + 4, x + width, y + 28}, "Line", "",
                                    style.line_spacing.value_or(0), -50, 100)) {
        (void)write_style(
            state, cui, settings, [&](cst::CaptionStyle& s) { s.line_spacing = *v == 0 ? std::nullopt : v; },
            "Caption line spacing", "line");
    }
    y += STYLE_ROW;

    row_label(ui, ed, "Alignment", x, y);
    const std::string align = style.align.value_or("center");
    std::array<bool, 3> aligns{};
    for (std::size_t k = 0; k < aligns.size(); ++k) {
        aligns[k] = align == ALIGN_VALUES[k];
    }
    // One alignment is always in effect, so a click on the lit one does nothing, where the lit
    // case toggle would switch off.
    if (const auto k = toggles(ui, ed, ALIGNS, aligns, true, x, y); k && !aligns[*k]) {
        (void)write_style(
            state, cui, settings,
            [&](cst::CaptionStyle& s) {
                s.align = *k == 1 ? std::nullopt : std::optional<std::string>(ALIGN_VALUES[*k]);
            },
            fmt::format("Caption {}", lowered(ALIGNS[*k].hover)));
    }
    // The 6 above and 10 below the dividing line belong to this group's height, which comes to 84
    // in all.
    y += STYLE_ROW + 6;
    ui::fill_rect(ui, {x, y, x + width, y + 1}, ed.line, 0);
    y += 10;
    return y - top;
}

// Transform with its reset and rows, Blend with its reset and the opacity; the height used.
float transform_blend_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                           std::uint32_t shift_step, const cs::CaptionSettings& settings,
                           const cst::CaptionStyle& style, const kavro_text::captions::types::CaptionTemplate& look,
                           float x, float y, float width) {
    const float top = y;
    // Transform: the reset gives the template's size, place and turn back.
    if (titled_reset(ui, ed, "Transform", settings.size || settings.x || settings.y || style.rotation, x, y, width)) {
        // Size and place are cleared on a copy and the turn inside write_style, so one undo brings
        // all four back together. The other style members stay.
        cs::CaptionSettings back = settings;
        back.size.reset();
        back.x.reset();
        back.y.reset();
        (void)write_style(
            state, cui, back, [](cst::CaptionStyle& s) { s.rotation.reset(); }, "Caption transform reset");
    }
    y += STYLE_ROW;
    y += transform_rows(ui, ed, state, cui, shift_step, settings, look, x, y, width);
    // Opacity is the only member this section resets, so the icon works just while the track has
    // an opacity of its own.
    if (titled_reset(ui, ed, "Blend", style.opacity.has_value(), x, y, width)) {
        (void)write_style(
            state, cui, settings, [](cst::CaptionStyle& s) { s.opacity.reset(); }, "Caption opacity reset");
    }
    y += STYLE_ROW;
    const auto opacity = editor::details::slider_spec(shift_step, "Opacity", "%", 0, 0, 100, 1);
    if (const auto v = inspector::slider_with(ui, editor::details::kit_colours(ed), opacity, x, y, width,
                                              style.opacity.value_or(100))) {
        // Rounded before the comparison, so 99.6 counts as 100 and removes the member, leaving the
        // captions fully opaque. An opacity of 0 is a real value and is stored.
        const double o = std::clamp(std::round(*v), 0.0, 100.0);
        (void)write_style(
            state, cui, settings, [&](cst::CaptionStyle& s) { s.opacity = o == 100 ? std::nullopt : std::optional(o); },
            "Caption opacity", "opacity");
    }
    y += STYLE_ROW;
    return y - top;
}

}  // namespace

// All the rows draw from the one `settings` and `look` handed in, and a row that changes something
// saves a whole copy of those settings. The change therefore shows when the page is next drawn
// with fresh settings, not in the rows further down in this pass.
float style_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, TextUi& tui,
                 std::uint32_t shift_step, const cs::CaptionSettings& settings,
                 const kavro_text::captions::types::CaptionTemplate& look, float x, float y, float width) {
    const float top = y;
    const cst::CaptionStyle style = settings.style.value_or(cst::CaptionStyle{});

    // Each group returns the height it used and the next starts below it; the colour rows vary in
    // height, so fixed offsets would not do.
    y += pattern_rows(ui, ed, state, cui, settings, style, look, x, y);
    y += colour_rows(ui, ed, state, cui, tui, settings, look, x, y, width);
    y += spacing_rows(ui, ed, state, cui, settings, style, x, y, width);
    y += quick_presets(ui, ed, state, cui, settings, x, y, width);
    y += transform_blend_rows(ui, ed, state, cui, shift_step, settings, style, look, x, y, width);
    return y - top;
}

}  // namespace kavro_editor::editor::captions::details
