/*
 * Draws the parts of the sign-in form in immediate mode: a call measures its text, registers a hit
 * area from the same numbers and paints, so what is seen and what can be clicked stay together. No
 * layout is kept between frames; callers stack the parts by adding the heights that come back.
 * Clicks are either returned as a bool or, in the password button, the resend link and the trouble
 * line, acted on directly in the shared AccountUi. That object also supplies the password
 * visibility, the resend time, the trouble and the error that decide what is drawn.
 */
#include "sign_in_widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "kavro_editor/field_focus.h"
#include "kavro_editor/icons.h"

namespace kavro_editor::account::sign_in {

// Works on a view and copies only at the end, so the result doesn't depend on the caller's buffer.
// The cast to unsigned char is needed because std::isspace is undefined for negative char values,
// which UTF-8 bytes can be. Text that is all white space gives an empty string.
std::string trimmed(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return std::string(t);
}

// Only the ends are trimmed: " 012345 " passes, while "123 456" fails because the inner space
// counts as a character. Comparing with '0' and '9' keeps the test independent of the locale.
bool six_digits(std::string_view code) {
    const std::string t = trimmed(code);
    return t.size() == 6 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The rows `text` breaks into when wrapped at `wrap` (rows break between words).
std::vector<std::string> rows_of(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, float wrap) {
    std::vector<std::string> rows;
    std::string row;
    std::size_t at = 0;
    // The bound is <= so that empty text, or text ending in a space, still gets a last pass with
    // an empty word; substr at exactly size() is valid. The loop leaves through the break once no
    // space is found.
    while (at <= text.size()) {
        const auto space = text.find(' ', at);
        const std::string_view word = text.substr(at, space == std::string_view::npos ? text.npos : space - at);
        const std::string longer = row.empty() ? std::string(word) : row + " " + std::string(word);
        // The joined row is measured as a whole, spaces included. A row that is still empty takes
        // its word whatever the width, so a word wider than `wrap` gets a row of its own and is
        // never split, and no empty row is pushed ahead of it.
        if (!row.empty() && widgets::text_width(ui, longer, font) > wrap) {
            rows.push_back(std::move(row));
            row = std::string(word);
        } else {
            row = longer;
        }
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    // Pushed even when empty, so the result has at least one row; para relies on its own handling
    // of an empty row for the height.
    rows.push_back(std::move(row));
    return rows;
}

// A 330 × 44 field card with its icon, its one-line edit and the outline of its state.
CardField card_field(const ui::Ui& ui, std::string_view name, std::string& text, std::string_view hint,
                     std::string_view icon, bool masked, float x, float y, float glow, float right) {
    const ui::Rect card{x, y, x + 330, y + 44};
    ui::fill_rect(ui, card, rgb(0x0B, 0x0B, 0x0B), 10);
    icons::paint(ui, ui::Rect::xywh(x + 13, y + 14, 16, 16), icon, rgb(0x8C, 0x8C, 0x8C), 16);
    // The edit starts 38 points in: 13 of margin, the 16-point icon and a gap of 9. With `right`
    // at 0 it is 279 wide and 20 high. A password card must pass enough `right` to keep the text
    // clear of what password_eye draws over the same card.
    const ui::Rect inner{card.min_x + 38, card.min_y + 12, card.max_x - 13 - right, card.max_y - 12};
    const auto edit =
        widgets::text_edit(ui, inner, ui.id_of("account-field", name), text, fonts::sf(400, 14), ui::WHITE, name, false,
                           masked, widgets::FieldHint{hint, rgb(0x55, 0x55, 0x55)});
    // Tested after the edit has run, with the text as it stands then, so the hint is announced
    // only while the field is empty.
    if (text.empty()) widgets::readable(ui, inner, hint);
    if (glow > 0) {
        // The ring grows and brightens with glow: at 1 it lies 5 points out with alpha 97, at 0.5
        // it lies 3 out with alpha 71. Near 0 it reaches 1 point and alpha 46, the same place and
        // strength as the focus ring below. A glowing field shows red even when it has the
        // keyboard.
        const float out = 4 * glow + 1;
        const float a = std::min(std::round(255 * (0.2f * glow + 0.18f)), 255.0f);
        ui::stroke_rect(ui, {card.min_x - out, card.min_y - out, card.max_x + out, card.max_y + out},
                        alpha(rgb(0xFF, 0x5A, 0x4A), static_cast<int>(a)), 12, 3);
        ui::stroke_rect(ui, card, rgb(0xFF, 0x5A, 0x4A), 10, 1);
    } else if (edit.focused) {
        ui::stroke_rect(ui, {card.min_x - 1, card.min_y - 1, card.max_x + 1, card.max_y + 1}, alpha(ACCENT, 46), 12, 3);
        ui::stroke_rect(ui, card, ACCENT, 10, 1);
    } else {
        ui::stroke_rect(ui, card, rgb(0x2C, 0x2C, 0x2C), 10, 1);
    }
    // 58 is the 44-point card plus a gap of 14 before whatever comes next.
    return {58, edit, card};
}

// The show / hide button inside a password card and, with a width, the Caps Lock pill left of it.
void password_eye(const ui::Ui& ui, const ui::Rect& field, std::uint32_t field_id, AccountUi& a, float pill) {
    // The button is 24 points square and covers the span from 36 to 12 points left of the card's
    // right edge. Since card_field ends its edit 13 + `right` from that edge, a `right` of 23 or
    // more keeps the text from running under it.
    const float bx = field.max_x - 24, by = field.center_y();
    const ui::Rect r{bx - 12, by - 12, bx + 12, by + 12};
    const std::string_view label = a.show_password ? "Hide password" : "Show password";
    const auto hit = widgets::hit(ui, r, ui.id_of("account-eye", label), label, widgets::Sense::Click);
    icons::paint(ui, icons::square(r, 16), a.show_password ? "eye-off" : "eye",
                 hit.hovered ? ui::WHITE : rgb(0x8C, 0x8C, 0x8C), 16);
    if (hit.clicked) {
        // The click took the keyboard from the password: it goes back with the caret where it was, so the
        // person goes on typing.
        widgets::give_keyboard_back(ui, field_id);
        a.show_password = !a.show_password;
        // The face peeks for as long as the password is shown. Showing it also makes the face look
        // surprised and queues a Neutral reaction 0.7 later on the a.now() clock; hiding it queues
        // nothing.
        a.face.peeking = a.show_password;
        if (a.show_password) {
            a.face.set_mood(Mood::Surprised);
            a.reactions.emplace_back(a.now() + 0.7, Reaction::Neutral);
        }
    }
    if (pill > 0) {
        // `pill` includes 12 points that aren't painted. With 120, the pill is 108 wide and runs
        // from 152 to 44 points left of the card's right edge, 8 clear of the button. The card
        // then needs a `right` of at least pill + 19.
        const ui::Rect pr{r.min_x - 8 - (pill - 12), by - 10, r.min_x - 8, by + 10};
        ui::fill_rect(ui, pr, rgb(0xFF, 0xD3, 0x4D), 6);
        widgets::text(ui, widgets::CENTER, "⇪ Caps Lock on", fonts::sf(590, 11), rgb(0x11, 0x11, 0x11), pr.center_x(),
                      pr.center_y(), pr.width());
    }
}

// The form's main button, 330 × 46. Its id holds no position, so a click lands while the card shakes or moves.
bool go(const ui::Ui& ui, std::string_view label, bool enabled, float x, float y) {
    const ui::Rect r{x, y, x + 330, y + 46};
    // A disabled button still registers its area and label, but senses only hover. The return
    // value tests `enabled` again, so the result can't be true for a disabled button whatever the
    // hit reports.
    const auto hit = widgets::hit(ui, r, ui.id_of("account-go", label), label,
                                  enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    if (enabled) {
        ui::shadow(ui, r, alpha(ACCENT, 89), 11, 0, 8, 24);
        ui::fill_rect(ui, r, hit.hovered ? rgb(0xF7, 0x74, 0x3F) : rgb(0xEC, 0x5F, 0x2C), 11);
        ui::line(ui, x + 10, y + 1, x + 320, y + 1, alpha(ui::WHITE, 60), 1);
    } else {
        ui::fill_rect(ui, r, rgb(0x2A, 0x2A, 0x2A), 11);
    }
    const auto font = fonts::sf(590, 14.5f);
    // The label is centred by hand from its measured size. The width of 1e6 is there to keep it on
    // one row, so a label wider than the button would run past its sides.
    widgets::paint_wrapped(ui, font, r.center_x() - widgets::text_width(ui, label, font) / 2,
                           r.center_y() - widgets::wrapped_size(font, label, 1e6f).second / 2,
                           enabled ? ui::WHITE : rgb(0x9A, 0x9A, 0x9A), label, 1e6f);
    return hit.clicked && enabled;
}

// A small text link whose text is vertically centred on y; an emphasis above 0 lights a pill behind it.
bool link2(const ui::Ui& ui, std::string_view text, Anchor anchor, float x, float y, float emphasis) {
    const auto font = fonts::sf(590, 12.5f);
    const float w = widgets::text_width(ui, text, font);
    // For a link 80 wide at x = 300, the left edge is 300 for Left, 260 for Centre and 220 for
    // Right.
    const float left = anchor == Anchor::Left ? x : anchor == Anchor::Centre ? x - w / 2 : x - w;
    const auto hit =
        widgets::hit(ui, {left, y - 9, left + w, y + 9}, ui.id_of("account-link2", text), text, widgets::Sense::Click);
    // The pill reaches 4 points beyond the hit area on each side, and that margin doesn't take
    // clicks. Its opacity rises to a quarter at full emphasis, and the text turns white once
    // emphasis passes 0.5.
    if (emphasis > 0) ui::fill_rect(ui, {left - 4, y - 13, left + w + 4, y + 13}, ACCENT.times(0.25f * emphasis), 6);
    const float h = widgets::wrapped_size(font, text, 1e6f).second;
    widgets::paint_wrapped(ui, font, left, y - h / 2,
                           emphasis > 0.5f || hit.hovered ? ui::WHITE : rgb(0xF5, 0x8A, 0x5C), text, 1e6f);
    return hit.clicked;
}

// A question and a link on one line ("New to Kavro?" "Create an account"), centred together on cx.
bool footer2(const ui::Ui& ui, std::string_view question, std::string_view answer, float cx, float y) {
    const auto qf = fonts::sf(400, 13), af = fonts::sf(590, 13);
    const float qw = widgets::text_width(ui, question, qf), aw = widgets::text_width(ui, answer, af);
    // The pair is centred as one block with a 5-point gap: with widths of 90 and 110 around cx =
    // 200, the question starts at 97.5 and the link at 192.5. Only the answer is clickable.
    const float left = cx - (qw + 5 + aw) / 2;
    widgets::text(ui, widgets::LEFT_CENTER, question, qf, rgb(0x8A, 0x8A, 0x8A), left, y + 9, qw + 1);
    const float al = left + qw + 5;
    const auto hit =
        widgets::hit(ui, {al, y, al + aw, y + 18}, ui.id_of("account-footer", answer), answer, widgets::Sense::Click);
    const float h = widgets::wrapped_size(af, answer, 1e6f).second;
    widgets::paint_wrapped(ui, af, al, y + 9 - h / 2, hit.hovered ? ui::WHITE : rgb(0xF5, 0x8A, 0x5C), answer, 1e6f);
    return hit.clicked;
}

// A paragraph whose rows are each centred on the column; its height.
float para(const ui::Ui& ui, std::string_view text, ui::Color color, float x, float y, float width) {
    const auto font = fonts::sf(400, 13.5f);
    float top = y;
    // Rows are split here and painted one at a time because each needs its own left edge.
    // Splitting and measuring must use the same font, or the rows would be off centre. A single
    // word wider than the column sticks out equally on both sides.
    for (const auto& row : rows_of(ui, text, font, width)) {
        const float w = widgets::text_width(ui, row, font);
        widgets::paint_wrapped(ui, font, x + width / 2 - w / 2, top, color, row, 1e6f);
        // An empty row is measured as a space, so empty text still takes the height of one row.
        top += widgets::wrapped_size(font, row.empty() ? std::string_view(" ") : std::string_view(row), 1e6f).second;
    }
    return top - y;
}

// The red hint under a field: a warning sign and the sentence; the height to advance by.
float reason(const ui::Ui& ui, std::string_view text, float x, float y) {
    const ui::Color red = rgb(0xFF, 0x8A, 0x7A);
    icons::paint(ui, ui::Rect::xywh(x, y + 1, 13, 13), "triangle-alert", red, 13);
    const auto font = fonts::sf(510, 12.5f);
    // The text starts after the 13-point icon and a gap of 6. Wrapping at 310 makes it end by x +
    // 329, inside the 330-point column. The same 310 must be used for the height below, or the
    // following fields would be misplaced.
    widgets::paint_wrapped(ui, font, x + 19, y, red, text, 310);
    const float h = widgets::wrapped_size(font, text, 310).second;
    widgets::readable(ui, {x, y, x + 330, y + h}, text);
    return h + 12;
}

// "Send a new code" under a code field, or the time left until it may be sent again.
void resend(const ui::Ui& ui, float cx, float y, AccountUi& a, bool for_reset) {
    if (a.resend_at) {
        // Whole seconds, rounded down: 75.4 seconds left reads "1:15". Under one second the count
        // is 0 and the link is drawn instead, as it is when the time has passed or was never set.
        const auto left = std::chrono::floor<std::chrono::seconds>(*a.resend_at - AccountUi::Clock::now()).count();
        if (left >= 1) {
            widgets::text(ui, widgets::CENTER, fmt::format("Send a new code in {}:{:02}", left / 60, left % 60),
                          fonts::sf(400, 13), rgb(0x88, 0x88, 0x88), cx, y + 9, 330);
            // Asks for another frame so the countdown goes on without any input; at two repaints a
            // second, each new number appears soon after it is due.
            ui.gui().window().repaint_after(std::chrono::milliseconds(500));
            return;
        }
    }
    constexpr std::string_view LABEL = "Send a new code";
    const auto font = fonts::sf(510, 13.5f);
    const float w = widgets::text_width(ui, LABEL, font);
    const float left = cx - w / 2;
    const auto hit =
        widgets::hit(ui, {left, y, left + w, y + 18}, ui.id_of("account-link", LABEL), LABEL, widgets::Sense::Click);
    const float h = widgets::wrapped_size(font, LABEL, 1e6f).second;
    widgets::paint_wrapped(ui, font, left, y + 9 - h / 2, hit.hovered ? rgb(0xCC, 0xCC, 0xCC) : ui::WHITE, LABEL, 1e6f);
    if (hit.clicked) {
        if (for_reset) {
            a.recover();
        } else {
            a.send_code();
        }
    }
}

// One line under the form for a screen-wide trouble with "Try again", or the last error; the height it takes.
float trouble_line(const ui::Ui& ui, AccountUi& a, float x, float y) {
    // Stays unset for a trouble that is neither Offline nor Server, and the function then goes on
    // to the last error. A trouble that has words hides the error.
    std::optional<std::string_view> words;
    if (a.trouble) {
        if (std::holds_alternative<trouble::Offline>(*a.trouble)) words = "No internet connection.";
        if (std::holds_alternative<trouble::Server>(*a.trouble)) words = "Something went wrong on our side.";
    }
    if (words) {
        const auto font = fonts::sf(400, 13);
        const float tw = widgets::text_width(ui, *words, font);
        // link2 measures its own text, so this font must stay the same as the one there or the
        // line won't be centred. With a sentence of 150 and a link of 54, the line is 212 wide and
        // starts at x + 59.
        const float lw = widgets::text_width(ui, "Try again", fonts::sf(590, 12.5f));
        const float left = x + (330 - tw - 8 - lw) / 2;
        const float h = widgets::wrapped_size(font, *words, 1e6f).second;
        widgets::paint_wrapped(ui, font, left, y + 9 - h / 2, rgb(0xBB, 0xBB, 0xBB), *words, 1e6f);
        widgets::readable(ui, {left, y, left + tw + 8, y + 18}, *words);
        if (link2(ui, "Try again", Anchor::Left, left + tw + 8, y + 9, 0)) a.try_again();
        return 24;
    }
    // An error that is set but empty counts as none, and the 0 keeps the form from shifting.
    if (!a.error || a.error->empty()) return 0;
    const auto font = fonts::sf(400, 13);
    const float h = widgets::wrapped_size(font, *a.error, 330).second;
    widgets::paint_wrapped(ui, font, x, y, rgb(0xFF, 0x8A, 0x7A), *a.error, 330);
    widgets::readable(ui, {x, y, x + 330, y + h}, *a.error);
    return h + 6;
}

}  // namespace kavro_editor::account::sign_in
