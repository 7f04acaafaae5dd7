/*
 * Draws the project settings dialog and gathers its choices in a draft, which is handed to the
 * session when Save is pressed. Each frame `dialog` draws the card, and its rows read the draft
 * and write clicks straight back into it, so rows drawn later in that frame already see the new
 * choice. Closing the dialog without saving drops the draft. Choosing a picture only leaves a
 * request in the draft, which `serve_picture` takes up outside the drawing and answers with a new
 * background.
 */
#include "kavro_editor/editor/project_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "kavro_core/bin_folders.h"
#include "kavro_core/canvas_setting.h"
#include "kavro_core/frames.h"
#include "kavro_core/text.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/picture_import.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::project_settings {
namespace {

namespace json = kavro_core::json;

// A chip of the shape grid: `value` is what goes into the draft and is compared with it, `note` is
// only the small caption below.
struct Shape {
    std::string_view value;
    std::string_view note;
};
// "original" has to stay first, since the chip at index 0 is the one labelled "Original". The
// eleven chips fill three rows of four columns, and the custom row's fixed place leaves no room
// for a fourth row.
constexpr std::array<Shape, 11> SHAPES = {{
    {"original", "first clip"},
    {"16:9", "YouTube"},
    {"4:3", "Classic TV, iPad"},
    {"2.35:1", "Cinema widescreen"},
    {"2:1", "Wide, 2 to 1"},
    {"1.85:1", "Cinema flat"},
    {"9:16", "Shorts, Reels, TikTok"},
    {"3:4", "Photos, Pinterest"},
    {"5.8-inch", "A whole phone screen"},
    {"1:1", "Square"},
    {"4:5", "Instagram feed"},
}};
// The key of the background colour's box.
constexpr std::string_view BACKGROUND_BOX = "ps-background";
// A rate lights its button only when the draft holds exactly this number, so a project rate that
// is close but not equal, such as 24000/1001 beside 23.976, lights none.
constexpr std::array<double, 5> RATES = {24, 25, 30, 50, 60};
constexpr std::array<double, 4> MORE_RATES = {23.976, 29.97, 59.94, 120};

struct Kind {
    std::string_view key;
    std::string_view label;
};
// The keys are the values stored under "background" in the canvas object. The labels also serve as
// the buttons' ids through `pill`.
constexpr std::array<Kind, 4> KINDS = {{{"black", "Black"}, {"color", "Colour"}, {"blur", "Blur"}, {"image", "Image"}}};

std::string number(double v) { return fmt::format("{}", v); }

// The canvas object the dialog shows: the draft's choice, else the project's.
const json::Value* shown_canvas(const PsDraft& d, const Session& state) {
    // The result points into the draft or the project and is null when neither has a canvas, so it
    // must not be kept beyond the frame.
    if (d.background) {
        return &*d.background;
    }
    return state.doc.project.options.canvas ? &*state.doc.project.options.canvas : nullptr;
}

// The view returned is the table's own key and not the canvas's text, so it stays valid when a
// click replaces the background later in the frame. A missing or unknown kind reads as "black".
std::string_view kind_of(const json::Value* canvas) {
    if (const auto k = kavro_core::canvas_setting::setting_of(canvas).background) {
        for (const auto& kind : KINDS) {
            if (kind.key == *k) {
                return kind.key;
            }
        }
    }
    return "black";
}

std::string_view kind_label(std::string_view key) {
    for (const auto& kind : KINDS) {
        if (kind.key == key) {
            return kind.label;
        }
    }
    return "Black";
}

// A shape chosen by a chip or by "Use": without a canvas choice of the user, a shape other than the project's
// own is fitted over a background.
void take_shape(PsDraft& d, const Session& state, std::string_view value) {
    // For a 16:9 project without a canvas, choosing 9:16 turns Fit on and going back to 16:9 turns
    // it off again. Once the user has touched the canvas, or the project has one, Fit is left
    // alone.
    if (!d.canvas_touched && !state.doc.project.options.canvas) {
        d.fit = value != "original" && value != state.doc.frame();
    }
    d.shape = std::string(value);
}

// Gives a shape only when both boxes read as whole numbers. `read_size` sets no limits beyond what
// 32 bits hold, so limits on size and proportion are left to `custom_frame`.
std::optional<std::string> custom_of(const PsDraft& d) {
    const auto w = read_size(d.custom_width);
    const auto h = read_size(d.custom_height);
    if (!w || !h) {
        return std::nullopt;
    }
    return kavro_core::frames::custom_frame(*w, *h);
}

void label(const ui::Ui& ui, const tokens::Ed& ed, std::string_view text, float x, float y) {
    view::text(ui, widgets::LEFT_CENTER, text, 400, ed.text_muted, x, y, 12);
}

// The field behind a text edit: `field` fill with a rounded `line` ring.
void field_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r) {
    ui::fill_rect(ui, r, ed.field, 6);
    ui::stroke_rect(ui, r, ed.line, 6, 1);
}

// What the user asked for in this frame. Both can be set at once, for instance by Escape's
// neighbours on the card; `dialog` looks at `save` first.
struct Asked {
    bool save = false;
    bool close = false;
};

// The columns of the card's rows: L, T, R are the card's edges, X the labels' column, F the fields' column.
struct Grid {
    float L;
    float T;
    float R;
    float X;
    float F;
};

// Preview of the shape and its summary.
void shape_preview(const ui::Ui& ui, const tokens::Ed& ed, const Grid& g, const Session& state, const PsDraft& d) {
    const float L = g.L;
    const float T = g.T;
    const std::string shown = d.shape == "original" ? state.doc.frame() : d.shape;
    const auto ratio = kavro_core::frames::ratio(shown);
    // The smaller of the two scales keeps the whole shape inside the 250 by 300 box. For 16:9 that
    // is min(15.6, 33.3), giving about 250 by 141; for 9:16 it is min(27.8, 18.75), giving about
    // 169 by 300.
    const double s = std::min(250 / ratio.width, 300 / ratio.height);
    const float pw = static_cast<float>(ratio.width * s);
    const float ph = static_cast<float>(ratio.height * s);
    const ui::Rect box{L + 20, T + 56, L + 270, T + 356};
    ui::fill_rect(ui,
                  {box.center_x() - pw / 2, box.center_y() - ph / 2, box.center_x() + pw / 2, box.center_y() + ph / 2},
                  ui::Color{0, 0, 0, 255}, 4);
    const auto [pw_px, ph_px] = pixel_size(shown, d.resolution);
    const std::string canvas_words =
        d.fit ? fmt::format("Fit \u00B7 {}", kind_label(kind_of(shown_canvas(d, state)))) : std::string("Fill");
    view::text(ui, widgets::CENTER,
               fmt::format("{} \u00B7 {} \u00B7 {} \u00D7 {}", shown, canvas_words, number(pw_px), number(ph_px)), 400,
               ed.text_muted, box.center_x(), T + 372, 11.5f);
}

void name_row(const ui::Ui& ui, const tokens::Ed& ed, const Grid& g, PsDraft& d) {
    label(ui, ed, "Name", g.X, g.T + 64);
    const ui::Rect name_box{g.F, g.T + 56, g.R - 20, g.T + 80};
    field_box(ui, ed, name_box);
    widgets::text_edit(ui, {name_box.min_x + 6, name_box.min_y, name_box.max_x - 6, name_box.max_y},
                       ui.id_of("ed-ps-name"), d.name, fonts::sf(400, 12), ed.text, "Project name", false);
    // The cut runs after the edit in each frame, so a long paste is shortened at once. The limit
    // counts UTF-16 units, so a character outside the basic plane uses two of the 100.
    d.name = kavro_core::text::utf16_prefix(d.name, 100);
}

// Shape chips, four to a row.
void shape_chips(const ui::Ui& ui, const tokens::Ed& ed, const Grid& g, const Session& state, PsDraft& d) {
    const float X = g.X;
    const float T = g.T;
    label(ui, ed, "Shape", X, T + 100);
    // The 24 is the three gaps of 8 between four chips. On a card 760 wide this gives (760 - 20 -
    // 290 - 24) / 4 = 106.5 for each chip.
    const float c = (g.R - 20 - X - 24) / 4;
    for (std::size_t i = 0; i < SHAPES.size(); ++i) {
        const float x = X + (c + 8) * static_cast<float>(i % 4);
        const float y = T + 114 + 46 * static_cast<float>(i / 4);
        const ui::Rect chip{x, y, x + c, y + 40};
        const bool chosen = d.shape == SHAPES[i].value;
        const std::string_view top = i == 0 ? std::string_view("Original") : SHAPES[i].value;
        const auto hit = widgets::hit(ui, chip, ui.id_of("ed-ps-shape", SHAPES[i].value), top, widgets::Sense::Click);
        ui::fill_rect(ui, chip, chosen ? ed.control : ed.field, 6);
        view::text(ui, widgets::CENTER, top, chosen ? 590 : 590, chosen ? ed.accent_text : ed.text, chip.center_x(),
                   y + 14, 12);
        view::text(ui, widgets::CENTER, SHAPES[i].note, 400, ed.text_muted, chip.center_x(), y + 29, 9.5f);
        // A click on the chip already chosen is ignored, so it cannot work out Fit anew.
        if (hit.clicked && !chosen) {
            take_shape(d, state, SHAPES[i].value);
        }
    }
}

// Custom shape, on the row at `Y`.
void custom_row(const ui::Ui& ui, const tokens::Ed& ed, const Grid& g, float Y, const Session& state, PsDraft& d) {
    const float X = g.X;
    const float F = g.F;
    label(ui, ed, "Custom", X, Y + 13);
    const ui::Rect width_box{F, Y, F + 64, Y + 26};
    const ui::Rect height_box{X + 166, Y, X + 230, Y + 26};
    field_box(ui, ed, width_box);
    field_box(ui, ed, height_box);
    widgets::text_edit(ui, {width_box.min_x + 6, Y, width_box.max_x - 6, Y + 26}, ui.id_of("ed-ps-w"), d.custom_width,
                       fonts::sf(400, 12), ed.text, "Custom width", false);
    view::text(ui, widgets::CENTER, ":", 590, ed.text_muted, X + 155, Y + 13, 13);
    widgets::text_edit(ui, {height_box.min_x + 6, Y, height_box.max_x - 6, Y + 26}, ui.id_of("ed-ps-h"),
                       d.custom_height, fonts::sf(400, 12), ed.text, "Custom height", false);
    const auto custom = custom_of(d);
    // `pill` comes first in the condition because it also draws the button. Testing `custom` first
    // would make the button vanish while the sizes are incomplete; as it stands, such a press is
    // simply dropped.
    if (pill(ui, ed, {X + 240, Y, X + 304, Y + 26}, "Use", custom && *custom == d.shape) && custom) {
        take_shape(d, state, *custom);
    }
    // The hint waits until something has been typed, so two empty boxes show no complaint.
    if (!custom && (!d.custom_width.empty() || !d.custom_height.empty())) {
        view::text(ui, widgets::LEFT_CENTER, "1\u201310,000 each, at most 8 : 1", 400, ed.text_muted, X + 314, Y + 13,
                   11);
    }
}

// The row under the background kinds for the kind chosen (colour, picture or blur strength) at `y`; its top, or
// none when the kind has no such row.
std::optional<float> background_detail(const ui::Ui& ui, const tokens::Ed& ed, const Grid& g, float y,
                                       std::string_view kind, const kavro_core::canvas_setting::Setting& o,
                                       TextUi& text_ui, PsDraft& d) {
    const float X = g.X;
    const float F = g.F;
    if (kind == "color") {
        const std::string colour(o.color.value_or("#000000"));
        label(ui, ed, "Colour", X, y + 13);
        const text::colour::ColourPick pick = text::colour::colour_box(ui, ed, {F, y, F + 110, y + 26}, BACKGROUND_BOX,
                                                                       "Background colour", colour, text_ui, true);
        if (pick.kind != text::colour::ColourPick::Kind::None) {
            // The whole canvas object is replaced rather than one key in it, so nothing of an
            // earlier blur or picture remains beside the colour.
            d.background = json::Object{{"background", "color"}, {"color", pick.hex}};
            d.canvas_touched = true;
        }
        return y;
    }
    if (kind == "image") {
        const auto name = o.image_creator;
        const bool named = name && !name->empty();
        if (pill(ui, ed, {F, y, F + 140, y + 26}, named ? "Another picture\u2026" : "Choose a picture\u2026", false)) {
            // Only a request is left here; the picking itself happens in `serve_picture`, and the
            // present background stays until a picture has been chosen.
            d.wants_picture = true;
        }
        if (named) {
            view::text(ui, widgets::LEFT_CENTER, view::short_text(*name, 28), 400, ed.text_muted, X + 230, y + 13,
                       11.5f);
        }
        return y;
    }
    if (kind == "blur") {
        label(ui, ed, "Blur strength", X, y + 13);
        const auto strength = o.blur;
        // A missing or fractional strength shows as 2, the strength the Blur button also starts
        // with. A whole number outside 1 to 4 lights no button. Nothing is written to the draft
        // until a button is pressed.
        const int chosen = strength && *strength == std::floor(*strength) ? static_cast<int>(*strength) : 2;
        for (int k = 1; k <= 4; ++k) {
            const float x = F + 40 * static_cast<float>(k - 1);
            if (pill(ui, ed, {x, y, x + 34, y + 26}, fmt::format("{}", k), chosen == k)) {
                d.background = json::Object{{"background", "blur"}, {"blur", k}};
                d.canvas_touched = true;
            }
        }
        return y;
    }
    return std::nullopt;
}

// Canvas and background, from the row at `Y` + 34; the top of the last row drawn.
float canvas_rows(const ui::Ui& ui, const tokens::Ed& ed, const Grid& g, float Y, const Session& state, TextUi& text_ui,
                  PsDraft& d) {
    const float X = g.X;
    const float F = g.F;
    float y = Y + 34;
    label(ui, ed, "Canvas", X, y + 13);
    if (pill(ui, ed, {F, y, F + 64, y + 26}, "Fill", !d.fit)) {
        d.fit = false;
        d.canvas_touched = true;
    }
    if (pill(ui, ed, {X + 150, y, X + 214, y + 26}, "Fit", d.fit)) {
        d.fit = true;
        d.canvas_touched = true;
    }
    // Fill shows no background choice, but the draft keeps its background, so switching back to
    // Fit brings it up again.
    if (!d.fit) {
        return y;
    }
    y = Y + 72;
    label(ui, ed, "Background", X, y + 13);
    const json::Value* canvas = shown_canvas(d, state);
    const std::string_view kind = kind_of(canvas);
    for (std::size_t i = 0; i < KINDS.size(); ++i) {
        const float x = F + 70 * static_cast<float>(i);
        // Pressing the kind already shown does nothing; otherwise it would reset a chosen colour
        // to black or a blur strength to 2.
        if (pill(ui, ed, {x, y, x + 64, y + 26}, KINDS[i].label, kind == KINDS[i].key) && kind != KINDS[i].key) {
            d.canvas_touched = true;
            if (KINDS[i].key == "black") {
                d.background = json::Object{{"background", "black"}};
            } else if (KINDS[i].key == "color") {
                d.background = json::Object{{"background", "color"}, {"color", "#000000"}};
            } else if (KINDS[i].key == "blur") {
                d.background = json::Object{{"background", "blur"}, {"blur", 2}};
            } else {
                d.wants_picture = true;
            }
        }
    }
    // `kind` was read before the buttons, so a kind pressed in this frame gets its detail row in
    // the next one. Black has no such row, and then the kinds' own row is the last.
    return background_detail(ui, ed, g, y + 34, kind, kavro_core::canvas_setting::setting_of(canvas), text_ui, d)
        .value_or(y);
}

// Resolution and frame rate, from the row at `y`.
void rate_rows(const ui::Ui& ui, const tokens::Ed& ed, const Grid& g, float y, PsDraft& d) {
    const float X = g.X;
    const float F = g.F;
    label(ui, ed, "Resolution", X, y + 13);
    for (const auto& [text, x] : {std::pair{"720p", F}, std::pair{"1080p", F + 70}}) {
        if (pill(ui, ed, {x, y, x + 64, y + 26}, text, d.resolution == text)) {
            d.resolution = text;
        }
    }
    y += 38;
    label(ui, ed, "Frame rate", X, y + 13);
    for (std::size_t i = 0; i < RATES.size(); ++i) {
        const float x = F + 52 * static_cast<float>(i);
        if (pill(ui, ed, {x, y, x + 46, y + 26}, number(RATES[i]), d.frame_rate == RATES[i])) {
            d.frame_rate = RATES[i];
        }
    }
    y += 32;
    for (std::size_t k = 0; k < MORE_RATES.size(); ++k) {
        const float x = F + 62 * static_cast<float>(k);
        if (pill(ui, ed, {x, y, x + 56, y + 24}, number(MORE_RATES[k]), d.frame_rate == MORE_RATES[k])) {
            d.frame_rate = MORE_RATES[k];
        }
    }
}

// The rows of the card.
void rows(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& card, const Session& state, TextUi& text_ui,
          PsDraft& d) {
    const Grid g{card.min_x, card.min_y, card.max_x, card.min_x + 290, card.min_x + 370};
    shape_preview(ui, ed, g, state, d);
    name_row(ui, ed, g, d);
    shape_chips(ui, ed, g, state, d);
    const float Y = g.T + 258;
    custom_row(ui, ed, g, Y, state, d);
    const float last = canvas_rows(ui, ed, g, Y, state, text_ui, d);
    // The rows below move with what was drawn above. With Fill the last row is at 292 from the
    // card's top, so Resolution starts at 330. With Fit and Blur it is at 364, Resolution starts
    // at 398 and the second line of rates ends at 492, above the buttons at 538 on a card 590
    // high.
    rate_rows(ui, ed, g, d.fit ? last + 34 : last + 38, d);
}

Asked card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, const Session& state, TextUi& text_ui,
           PsDraft& d) {
    Asked asked;
    // The card keeps 20 units free on each side until it reaches its full size: a screen 700 wide
    // gives 660, and from 800 on it stays 760.
    const float w = std::min(screen.width() - 40, 760.0f);
    const float h = std::min(screen.height() - 40, 590.0f);
    const ui::Rect card{screen.center_x() - w / 2, screen.center_y() - h / 2, screen.center_x() + w / 2,
                        screen.center_y() + h / 2};
    // The backdrop takes every click; one beside the card closes the dialog.
    const auto backdrop = widgets::modal_card(
        ui, screen, card, {"ed-ps-backdrop", "Close project settings", "ed-ps-card", "Project settings", ed.card});
    // A click on the backdrop alone is not enough, as the pointer must also lie outside the card.
    // Without a known pointer position the dialog stays open.
    if (backdrop.clicked) {
        const auto at = ui::pointer();
        asked.close = at && !card.contains(at->first, at->second);
    }
    view::text(ui, widgets::LEFT_CENTER, "Project settings", 590, ed.text_strong, card.min_x + 20, card.min_y + 26, 15);
    if (view::icon_btn(ui, ed, {card.max_x - 40, card.min_y + 12, card.max_x - 12, card.min_y + 40}, "x", "Close",
                       ed.text_muted, 16, true)
            .clicked) {
        asked.close = true;
    }
    rows(ui, ed, card, state, text_ui, d);

    view::text(ui, widgets::LEFT_CENTER, "Shape and canvas change \u2014 one step you can undo", 400, ed.text_muted,
               card.min_x + 20, card.max_y - 36, 11);
    const ui::Rect cancel{card.max_x - 220, card.max_y - 52, card.max_x - 140, card.max_y - 20};
    const auto c = widgets::hit(ui, cancel, ui.id_of("ed-ps-cancel"), "Cancel", widgets::Sense::Click);
    ui::fill_rect(ui, cancel, ed.control, 6);
    view::text(ui, widgets::CENTER, "Cancel", 400, ed.text, cancel.center_x(), cancel.center_y(), 12.5f);
    if (c.clicked) {
        asked.close = true;
    }
    const ui::Rect save{card.max_x - 132, card.max_y - 52, card.max_x - 20, card.max_y - 20};
    const auto s = widgets::hit(ui, save, ui.id_of("ed-ps-save"), "Save changes", widgets::Sense::Click);
    ui::fill_rect(ui, save, s.hovered ? ed.accent_pressed : ed.accent, 6);
    view::text(ui, widgets::CENTER, "Save changes", 590, ui::WHITE, save.center_x(), save.center_y(), 12.5f);
    asked.save = s.clicked;
    return asked;
}

}  // namespace

// The id is built from the text, so two buttons with the same text in one `ui` would share an id.
// Labels within the dialog have to differ.
bool pill(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view text, bool chosen) {
    const auto hit = widgets::hit(ui, rect, ui.id_of("ed-ps-pill", text), text, widgets::Sense::Click);
    ui::fill_rect(ui, rect, chosen ? ed.control : ed.field, 6);
    view::text(ui, widgets::CENTER, text, chosen ? 590 : 400, chosen ? ed.accent_text : ed.text, rect.center_x(),
               rect.center_y(), 12);
    return hit.clicked;
}

// Reads a whole number with blanks around it and at most one leading plus: " +1080 " gives 1080,
// while "", "+", "-5", "1.5" and "++5" give none. Zero is accepted here.
std::optional<std::uint32_t> read_size(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (text.starts_with('+')) {
        // `from_chars` does not take a plus sign, so it is removed first.
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Only digits get this far, so what can still fail is a number too large for 32 bits, such as
    // 4294967296.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

void dialog(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session,
            std::optional<PsDraft>& draft, TextUi& text_ui) {
    if (!draft) {
        return;
    }
    // Escape first closes the background colour's popup, and only then the dialog.
    const bool popup_open = text_ui.colour_pop && text_ui.colour_pop->id == BACKGROUND_BOX;
    // Whether the popup is open has been noted before the card is drawn, because drawing can close
    // it. Asking afterwards could let one Escape close both the popup and the dialog.
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-ps-area", screen);
    const Asked asked = card(area, ed, screen, session, text_ui, *draft);
    ui::end_floating();
    const auto keys = ui.gui().window().pressed_keys();
    // A key pressed with modifiers arrives with them in front, so "Shift+Escape" counts too.
    const bool escape = std::any_of(keys.begin(), keys.end(),
                                    [](const std::string& k) { return k == "Escape" || k.ends_with("+Escape"); });
    if (asked.save) {
        // The draft is moved out and emptied before the session is called, so the dialog is
        // already closed while the settings are being saved. Save also wins over a close asked for
        // in the same frame.
        PsDraft taken = std::move(*draft);
        draft.reset();
        session.save_project_settings(std::move(taken));
    } else if (asked.close || (escape && !popup_open)) {
        draft.reset();
    }
    if (!draft && text_ui.colour_pop && text_ui.colour_pop->id == BACKGROUND_BOX) {
        text_ui.colour_pop.reset();  // its box is gone with the dialog
    }
}

// Answers the picture request left by the Image kind or the picture button. It does nothing when
// the dialog was closed in the meantime, since the request went with the draft.
void serve_picture(const Services& host, Session& session, std::optional<PsDraft>& draft) {
    if (!draft || !draft->wants_picture) {
        return;
    }
    // The request is cleared before picking, so a cancelled choice does not open the picker again
    // on the next call.
    draft->wants_picture = false;
    const auto picture = picture_import::pick_picture(host, session);
    // The draft is checked again because it is held by reference and could be emptied while the
    // picture is being picked. Without a picture the earlier background stays.
    if (picture && draft) {
        draft->background = json::Object{{"background", "image"}, {"image", *picture}};
        draft->canvas_touched = true;
    }
}

}  // namespace kavro_editor::editor::project_settings
