#pragma once
// The sign-in form's widgets: each paints at a given place with the UI painter, registers its hit area and
// accessibility label, and returns what its caller advances by or whether it was clicked. The form's content
// column is 330 points wide; the widgets assume it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/chat/faces.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::sign_in {

/// `t` without the white space at its ends.
[[nodiscard]] std::string trimmed(std::string_view t);
/// Whether `code`, trimmed, is six digits (a mailed or two-step code).
[[nodiscard]] bool six_digits(std::string_view code);

inline constexpr ui::Color ACCENT = chat::faces::ORANGE;
[[nodiscard]] constexpr ui::Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ui::Color{r, g, b, 255};
}
/// `c` at opacity a/255.
[[nodiscard]] inline ui::Color alpha(ui::Color c, int a) { return c.times(static_cast<float>(a) / 255.0f); }

/// The rows `text` breaks into when wrapped at `wrap` points (rows break between words).
[[nodiscard]] std::vector<std::string> rows_of(const ui::Ui& ui, std::string_view text, const fonts::FontId& font,
                                               float wrap);

/// What a field card gives back: the height its caller advances by (always 58), the edit and the card's rectangle.
struct CardField {
    float height = 58;
    widgets::Edit edit;
    ui::Rect rect;
};
/// A 330 × 44 field card at (x, y) with its icon, its one-line edit named `name` and the outline of its state:
/// a red ring while `glow` > 0 (0..1), the accent while it has the keyboard, else a grey border. `right` keeps
/// room at the edit's right end (points).
CardField card_field(const ui::Ui& ui, std::string_view name, std::string& text, std::string_view hint,
                     std::string_view icon, bool masked, float x, float y, float glow, float right);
/// The show / hide button inside a password card (its field `field_id`, which a click gives the keyboard back to)
/// and, with a `pill` width above 0, the Caps Lock pill left of it.
void password_eye(const ui::Ui& ui, const ui::Rect& field, std::uint32_t field_id, AccountUi& a, float pill);
/// The form's main button, 330 × 46 at (x, y); clicked only when enabled.
[[nodiscard]] bool go(const ui::Ui& ui, std::string_view label, bool enabled, float x, float y);

enum class Anchor : std::uint8_t { Left, Centre, Right };
/// A small text link placed by `anchor` at x, its text vertically centred on y; an `emphasis` above 0 (to 1) lights
/// a pill behind it.
[[nodiscard]] bool link2(const ui::Ui& ui, std::string_view text, Anchor anchor, float x, float y, float emphasis);
/// A question and a link on one line ("New to Kavro?" "Create an account") centred together on cx, centred at
/// y + 9; true when the link is clicked.
[[nodiscard]] bool footer2(const ui::Ui& ui, std::string_view question, std::string_view answer, float cx, float y);
/// A paragraph whose rows are each centred on the column of `width` from x; painted only. Its height.
float para(const ui::Ui& ui, std::string_view text, ui::Color color, float x, float y, float width);
/// The red hint under a field; the height to advance by.
float reason(const ui::Ui& ui, std::string_view text, float x, float y);
/// "Send a new code" centred on cx (it calls `recover` when `for_reset`, else `send_code`), or the time left until
/// it may be sent again.
void resend(const ui::Ui& ui, float cx, float y, AccountUi& a, bool for_reset);
/// One line under the form for a screen-wide trouble with "Try again", or the last error; the height it takes
/// (0 when nothing is shown).
float trouble_line(const ui::Ui& ui, AccountUi& a, float x, float y);

}  // namespace kavro_editor::account::sign_in
