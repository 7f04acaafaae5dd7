#pragma once
// The editor's one colour control: a compact colour field that opens the colour popup (saturation/brightness
// area, hue strip, hex field, presets, the brand kit's colours and the user's saved colours), the one reader of
// hex colour text, and the bridge through which the brand kit page gives the popup its colours and takes the
// colours the popup asks to add.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/text/colour_pop.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::text::colour {

/// Red, green and blue bytes.
using Rgb = std::array<std::uint8_t, 3>;

/// What one `colour_box` call produced: nothing, a colour still being dragged, or a final colour.
struct ColourPick {
    enum class Kind : std::uint8_t { None, Live, Done };
    Kind kind = Kind::None;
    std::string hex;  ///< "#rrggbb" for a drag or an accepted typed value; a swatch's own stored text
    bool operator==(const ColourPick&) const = default;
};

/// Reads "#rgb", "rrggbb", "#rrggbbaa" (alpha ignored) and the like: white space trimmed at both ends, every
/// leading "#" dropped; none when the rest is not 3 hex digits or at least 6 starting with 6 hex digits.
[[nodiscard]] std::optional<Rgb> parse_hex(std::string_view text);
/// "#rrggbb" in lower case.
[[nodiscard]] std::string hex_of(const Rgb& rgb);
/// "#RRGGBB" in upper case.
[[nodiscard]] std::string upper_hex(std::string_view hex);

/// Hue in degrees [0, 360), saturation and value 0–1.
struct Hsv {
    float hue = 0;
    float sat = 0;
    float val = 0;
};
[[nodiscard]] Hsv to_hsv(const Rgb& rgb);
[[nodiscard]] Rgb to_rgb(const Hsv& hsv);

/// The eight preset colours of the popup.
inline constexpr std::array<std::string_view, 8> PRESETS = {"#ffffff", "#000000", "#e9552b", "#ffd23f",
                                                            "#22c55e", "#22d3ee", "#3d7bff", "#d63adf"};
/// The most saved colours kept.
inline constexpr std::size_t MAX_SAVED = 16;

/// The popup's height: 318 without a brand kit, else one more heading and a row of nine cells per nine brand
/// colours and the add button.
[[nodiscard]] float popup_height(std::optional<std::size_t> brand_colours);
/// Where the popup goes for a box at `anchor` inside the content rectangle `content`: right edges aligned, below
/// the box or above it when it would not fit, kept 8 points inside.
[[nodiscard]] ui::Rect popup_rect(const ui::Rect& anchor, const ui::Rect& content, float height);

/// Puts `hex` first in the saved list (no duplicates, at most `MAX_SAVED`); false when it is not a colour.
bool save_colour(std::vector<std::string>& saved, std::string_view hex);

/// The colour box at `rect`, keyed by `id`; `hex` is the colour in effect. Opens and closes the shared popup
/// `pop`, draws it while it belongs to this box, and reports what was picked. `saved_changed` is set when the
/// saved list changed (never cleared here). A disabled box shows but ignores the pointer.
ColourPick colour_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view id,
                      std::string_view label, std::string_view hex, std::optional<ColourPop>& pop,
                      std::vector<std::string>& saved, bool& saved_changed, bool enabled);
/// `colour_box` with the editor's popup slot and saved colours of the text panel state, the changed saved list
/// written back into its preferences.
ColourPick colour_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view id,
                      std::string_view label, std::string_view hex, TextUi& text, bool enabled);

/// The saved colours kept in the text panel's preferences ("savedColours"), and storing them back.
[[nodiscard]] std::vector<std::string> saved_colours(const TextUi& text);
void set_saved_colours(TextUi& text, const std::vector<std::string>& saved);

/// The brand kit's colours as (name, hex) in kit order, shared by the brand kit page and every popup; none when
/// there is no brand kit. Any thread.
void set_brand_colours(std::vector<std::pair<std::string, std::string>> colours);
void brand_kit_gone();
[[nodiscard]] std::optional<std::vector<std::pair<std::string, std::string>>> brand_colours();
/// One pending request to add a colour to the brand kit (a newer one replaces it); taken by the brand kit page.
void want_brand_add(std::string_view hex);
[[nodiscard]] std::optional<std::string> take_brand_add();

}  // namespace kavro_editor::editor::text::colour
