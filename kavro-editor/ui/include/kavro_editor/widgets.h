#pragma once
// The shared hand-drawn controls of every screen outside the editor's inspector. Each widget paints into a
// rectangle the caller computed, takes its colours from the `Palette` and its fonts from `fonts::jk`, records
// what it shows in the accessibility tree and returns the interaction response.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_editor/fonts.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::widgets {

using fonts::FontId;
using theme::Palette;
using ui::Color;
using ui::Rect;
using ui::Response;
using ui::Ui;

/// Where a position sits on the laid-out box.
enum class HAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class VAlign : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };
struct Anchor {
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Top;
    /// Horizontal in the low byte, vertical in the high byte.
    [[nodiscard]] constexpr std::uint16_t packed() const {
        return static_cast<std::uint16_t>(static_cast<unsigned>(h) | (static_cast<unsigned>(v) << 8));
    }
    static constexpr Anchor from(std::uint16_t packed) {
        auto h = static_cast<std::uint8_t>(packed & 0xFF);
        auto v = static_cast<std::uint8_t>(packed >> 8);
        return {static_cast<HAlign>(h > 2 ? 0 : h), static_cast<VAlign>(v > 2 ? 0 : v)};
    }
};
inline constexpr Anchor LEFT_TOP{HAlign::Left, VAlign::Top};
inline constexpr Anchor LEFT_CENTER{HAlign::Left, VAlign::Center};
inline constexpr Anchor CENTER{HAlign::Center, VAlign::Center};
inline constexpr Anchor RIGHT_CENTER{HAlign::Right, VAlign::Center};

/// Style of `button`; values above `DangerSoft` behave as `Danger`.
enum class ButtonKind : std::uint8_t { Primary = 0, Plain = 1, Outline = 2, DangerSoft = 3, Danger = 4 };

/// Whether an area only senses hover or also clicks (and keyboard focus).
enum class Sense { Hover, Click };

/// An id-salted hit area registered in the accessibility tree as a button named `label`. `id` comes from
/// `ui.id_of(key...)`, so equal keys in one area share interaction state.
Response hit(const Ui& ui, const Rect& rect, std::uint32_t id, std::string_view label, Sense sense);

/// Like `hit` with clicks sensed, for an area under other controls: widgets drawn later over the same place take
/// the pointer from it.
Response hit_below(const Ui& ui, const Rect& rect, std::uint32_t id, std::string_view label);

/// The card of a modal window and the dimmed screen under it.
struct ModalCard {
    std::string_view backdrop_id;  ///< id of the dimmed screen, labelled `close_label`
    std::string_view close_label;
    std::string_view card_id;  ///< id of the card, labelled `card_label`
    std::string_view card_label;
    ui::Color fill;
    float radius = 12;
};

/// Dims `screen` and fills `card` over it. The dimmed screen takes every click (its response tells when one lands,
/// so that a click beside the card can close the window); the card keeps the clicks on it from the screen.
Response modal_card(const Ui& ui, const Rect& screen, const Rect& card, const ModalCard& m);

/// Registers `text` over `rect` as a label in the accessibility tree (a hover-only area).
void readable(const Ui& ui, const Rect& rect, std::string_view text);

/// Width in points of `text` laid out on one line.
[[nodiscard]] float text_width(const Ui& ui, std::string_view text, const FontId& font);
[[nodiscard]] float text_width_ctx(const ui::Gui& gui, std::string_view text, const FontId& font);

/// A one-section text layout: maximum width ≤ 0 means no wrapping and no cut; above 0 one row, cut at the width
/// with "…".
struct Job {
    std::string text;
    FontId font;
    Color color;
    float max_width = 0;
    float letter_spacing = 0;
};
[[nodiscard]] Job job(std::string_view text, const FontId& font, Color color, float max_width, float letter_spacing);

/// A laid-out job: the text as shown (cut when it did not fit) and its size.
struct Laid {
    std::string shown;
    float width = 0;
    float height = 0;
};
[[nodiscard]] Laid layout(const Job& job);

/// Size in points of a laid-out text.
struct Size {
    float width = 0;
    float height = 0;
};

/// Size (width, height) of `text` wrapped at `wrap` points.
[[nodiscard]] std::pair<float, float> wrapped_size(const FontId& font, std::string_view text, float wrap);
/// Paints `text` wrapped at `wrap` points with its top-left corner at (x, y); records nothing.
void paint_wrapped(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text, float wrap);
/// Paints `text` on one line turned a quarter turn clockwise about (x, y), its top-left corner there before the
/// turn (so it reads downwards); records nothing.
void paint_turned(const Ui& ui, const FontId& font, float x, float y, Color color, std::string_view text);
/// Paints `text` wrapped at `width` from (x, y) and records it as readable; returns its height.
float paragraph(const Ui& ui, std::string_view text, const FontId& font, Color color, float x, float y, float width);

/// Paints `text` placed by the anchor at (x, y) and records it as readable; returns its size.
Size text(const Ui& ui, Anchor anchor, std::string_view text, const FontId& font, Color color, float x, float y,
          float max_width);
/// `text` in the interface typeface at `weight` and `size`, letter spacing −0.01 × size.
Size heading(const Ui& ui, Anchor anchor, std::string_view text, std::uint16_t weight, Color color, float x, float y,
             float size, float max_width);

/// The app-wide button. Key ("btn", label, min x, min y).
Response button(const Ui& ui, const Palette& p, const Rect& rect, std::string_view label,
                std::optional<std::string_view> icon, ButtonKind kind, bool compact, bool enabled);
/// A `button` showing `label` whose id and accessible name come from `name` instead ("Pexels: Edit key"), for rows
/// whose buttons say the same thing.
Response named_button(const Ui& ui, const Palette& p, const Rect& rect, std::string_view label, std::string_view name,
                      std::optional<std::string_view> icon, ButtonKind kind, bool compact, bool enabled);
/// The width of a small button labelled `label` (30 points high, as the settings pages use it): the label in the
/// heading face at 12 points, plus 24.
[[nodiscard]] float small_button_width(const Ui& ui, std::string_view label);
/// An 18-point icon with a hover tip. Key ("icon", tip).
Response icon_button(const Ui& ui, const Palette& p, const Rect& rect, std::string_view icon, std::string_view tip,
                     bool selected);
/// An underlined accent text. Key ("link", text).
Response link(const Ui& ui, const Palette& p, Anchor anchor, std::string_view text, float x, float y, float size);

/// A 40 × 22 switch whose right edge is at `right`, top at y + 1, recorded as a check box named `label`; true on
/// the frame it is clicked (the caller flips its value). The knob slides over 0.15 s.
bool toggle(const ui::Ui& ui, const theme::Palette& p, std::string_view label, bool on, float right, float y);
/// The segmented selector: the index clicked in this frame (if any) and the track's rectangle.
struct Pills {
    std::optional<std::size_t> clicked;
    Rect track;
};
Pills pills(const Ui& ui, const Palette& p, std::span<const std::string_view> labels, std::size_t selected,
            std::string_view id, float left, float top);

/// A shape chip with an optional frame shape and subtitle. Key ("chip", title, subtitle or "").
Response chip(const Ui& ui, const Palette& p, const Rect& rect, std::optional<std::string_view> frame,
              std::string_view title, std::optional<std::string_view> subtitle, bool selected);
/// The outline of a frame shape (or a dashed square for a free shape) centred at (cx, cy).
void shape_icon(const Ui& ui, std::optional<std::string_view> frame, Color color, float cx, float cy);
/// The dashed outline of a rounded rectangle: dashes `dash` long, `gap` apart along the straight sides.
void dashed_box(const Ui& ui, const Rect& rect, float radius, float stroke, Color color, float dash = 5, float gap = 4);
/// What a one-line text editor did in this frame.
struct Edit {
    bool focused = false;     ///< it holds the keyboard focus
    bool lost_focus = false;  ///< it gave up the focus in this frame (Enter, a click elsewhere, Escape)
    bool escaped = false;     ///< Escape was pressed in this frame
    /// Enter was pressed in a multi-line editor this frame (one whose Enter leaves gave up the focus with it)
    bool entered = false;
    /// A multi-line editor holding the focus: its selected range in characters (code points), start below end;
    /// none while the cursor has no range
    std::optional<std::pair<std::size_t, std::size_t>> selection;
    /// A multi-line editor that wraps: the width of the last line of its text as shown
    float last_line_width = 0;
};
/// The faint text a one-line editor shows while it is empty.
struct FieldHint {
    std::string_view text;
    Color color;
};
/// A one-line text editor over `rect` bound to `text`, in `font`; registered as a text field named `label`. With
/// `take_focus` it takes the keyboard focus the first time it is drawn (when nothing else holds it) and, unless it
/// is secret, selects the whole text; the toolkit remembers that per id until the focus is lost. A `secret` editor
/// shows a bullet for every character and lets nothing be selected out of it or copied. `entered` is set when
/// Enter gave up its focus in this frame.
Edit text_edit(const Ui& ui, const Rect& rect, std::uint32_t id, std::string& text, const FontId& font, Color color,
               std::string_view label, bool take_focus, bool secret = false,
               std::optional<FieldHint> hint = std::nullopt);

/// What Enter does in a multi-line text editor.
enum class AreaEnter : std::uint8_t {
    NewLine,  ///< Enter starts a new line
    /// Enter gives up the focus, dropping the line breaks at the end; Shift+Enter starts a new line; taking the
    /// focus by a click or Tab selects the whole text, as a one-line editor does (`focus_next_field` puts the
    /// caret at its end)
    Leaves,
};
/// Whether a multi-line text editor wraps its lines at its width.
enum class AreaWrap : std::uint8_t {
    No,  ///< a line longer than the editor scrolls across
    /// a line breaks at its last space that fits (a longer word stays whole); `text` keeps the spaces, only the
    /// editor shows line breaks there
    Words,
};
/// A multi-line text editor over `rect` bound to `text`, registered as a text field named `label`; while it is
/// empty and not being typed in it shows `hint` in `hint_color`.
Edit text_area(const Ui& ui, const Rect& rect, std::uint32_t id, std::string& text, const FontId& font, Color color,
               Color hint_color, std::string_view label, std::string_view hint, AreaEnter enter = AreaEnter::NewLine,
               AreaWrap wrap = AreaWrap::No);

/// Whether the widget's drag became scrolling; always false (no touch-input mode here).
[[nodiscard]] inline bool finger_scrolls(const Response&) { return false; }

/// A colour lifted for hover: each of red, green and blue becomes min(255, truncate(c × 1.06)), plus 4 when it was
/// below 16; alpha 255.
[[nodiscard]] Color lift(Color c);

}  // namespace kavro_editor::widgets
