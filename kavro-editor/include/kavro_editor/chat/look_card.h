#pragma once
// The card that asks how a script-to-video run should look: size and quality, pictures or clips, the transition,
// the style, the cinematic hook and the speed, opened on the owner's defaults and confirmed with "Use these". Also
// the pieces the lyric cards draw with: the springing highlight (`Glide`), the option tile's frame and the diagonal
// gradient.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::look_card {

/// A rectangle that springs towards a target rectangle (positions relative to the card's top-left corner).
struct Glide {
    std::array<float, 4> position{};  ///< left, top, width, height
    std::array<float, 4> velocity{};
    bool started = false;

    /// Advances the spring towards `target` by `dt` seconds; true while it still moves. The first step jumps there.
    bool step(const ui::Rect& target, float dt);
    /// The rectangle it stands at, moved by (x, y).
    [[nodiscard]] ui::Rect at(float x, float y) const;
};

/// The six picks of a look, in their saved order: format 0–3, visuals 0–2, transition 0–4, hook 0–1, style 0–11,
/// speed 0–1.
using Choice = std::array<std::size_t, 6>;
enum Field : std::uint8_t { FORMAT = 0, VISUALS = 1, TRANSITION = 2, HOOK = 3, STYLE = 4, SPEED = 5 };

/// What a look card keeps while the chat screens live.
struct LookState {
    std::optional<Choice> own;  ///< the owner's picks, once the card has been drawn
    std::size_t default_style = 0;
    /// The opening style is the owner's one style for every video (Settings › Styles), not the AI's pick.
    bool own_style = false;
    std::array<Glide, 5> glides;  ///< size, media, transition and style highlights, then the speed thumb
    bool used = false;            ///< "Use these" was pressed
    double last_clock = -1;       ///< the GUI clock of the card's last frame, for its time step
};

/// A style's id and name (12 rows; a place past the end is the last row).
struct Style {
    std::string_view id, name;
};
[[nodiscard]] const Style& style(std::size_t place);
/// The row of the style `id`; none for an id of no style.
[[nodiscard]] std::optional<std::size_t> style_place(std::string_view id);
/// The picture of style `place` from the chat screens' one set of style pictures ("{style id}.jpg" of the folder
/// `KAVRO_DESIGN_STYLES` names, each read once); none while it is read, without that folder, or past the last row.
[[nodiscard]] std::optional<ui::Texture> style_picture(screens::ChatUi& state, ui::Gui& gui, std::size_t place);
/// "16:9", "1080p" … of a format row; "Pictures + clips" … of a media row; "Dissolve" … of a transition row.
[[nodiscard]] std::string_view ratio(std::size_t format);
[[nodiscard]] std::string_view quality(std::size_t format);
[[nodiscard]] std::string_view media(std::size_t visuals);
[[nodiscard]] std::string_view transition(std::size_t transition);
[[nodiscard]] std::string_view speed(std::size_t speed);

/// The height of a look card `width` wide.
[[nodiscard]] float height(float width);

/// What a look card opens on: the picks, and whether their style is the owner's own default (badged "Your
/// default") or the AI's pick (badged "AI's pick").
struct Opening {
    Choice picks{};
    bool own_style = false;
};

/// Draws the look card `id` at (left, top), `width` wide (at most 620), opened on `opening`, and handles its
/// clicks; its height. Locked (a record of the picks) when `answered` or once "Use these" was pressed, which hands
/// the picks to the chat video run (not in sample mode); an answered or used card badges no style.
float card(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& id, bool answered,
           const Opening& opening, float left, float top, float width);

/// An option tile's frame: rounded 14 in the tile fill with its outline.
void tile_frame(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& rect, bool hovered, bool dim);
/// A diagonal gradient from `a` at the top-left to `b` at the bottom-right.
void gradient(const ui::Ui& ui, const ui::Rect& rect, ui::Color a, ui::Color b);
/// The tile fill: the base colour at night, the card colour by day.
[[nodiscard]] ui::Color tile_fill(const theme::Palette& p);
/// The accent colour at 13 % (night) or 8 % (day).
[[nodiscard]] ui::Color accent_tint(const theme::Palette& p);
/// The frame's time step of a card: the clock since its last frame, held within 1–50 ms.
[[nodiscard]] float frame_step(double& last_clock);
/// A check mark growing in at (right − 13, top + 13) of `tile` as `t` goes from 0 to 1.
void tick(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& tile, float t);
/// The highlight of a picked tile: the accent tint with a 1.5-point accent outline, rounded 14.
void highlight(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& rect);
/// Whether the glide's centre is within 24 points of `tile`'s (or it has not started): the highlight has arrived.
[[nodiscard]] bool arrived(const Glide& g, const ui::Rect& tile, float card_x, float card_y);

}  // namespace kavro_editor::chat::look_card
