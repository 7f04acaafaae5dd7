// The export card's small drawing kit: paragraphs, section check boxes, figure boxes, notices, flat buttons, file
// icons, the words of one part of an export, drop-down fields with their pop-up list, and the rows of the step
// list. Each paints at the caller's coordinates and returns a height or a click.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kavro_editor/editor/export_win.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::export_window {

using tokens::Ed;

/// One drop-down list waiting to be drawn above the card.
struct Select {
    std::string key;
    ui::Rect field;
    std::vector<Opt> options;
    std::string current;
};

/// What the pop-up of a drop-down did this frame.
struct Popped {
    std::optional<std::string> chosen;  ///< the value of the row clicked
    bool pressed_outside = false;       ///< the pointer went down outside the pop-up and its field
};

/// Step states of `step`.
/// Text anchored at its right end, centred on its line.
inline constexpr widgets::Anchor RIGHT_CENTER{widgets::HAlign::Right, widgets::VAlign::Center};
/// Height of the card's footer band.
inline constexpr float FOOTER = 56;

inline constexpr std::uint8_t STEP_RUNNING = 0;
inline constexpr std::uint8_t STEP_DONE = 1;
inline constexpr std::uint8_t STEP_WAITING = 255;

/// Wrapped text in the regular face; its laid-out height.
float para(const ui::Ui& ui, std::string_view text, ui::Color colour, float x, float y, float size, float wrap);
/// The form's check box with a disabled state; true when clicked while enabled.
bool check_enabled(const ui::Ui& ui, const Ed& ed, const ui::Rect& rect, std::string_view label, bool ticked,
                   bool strong, bool enabled);
/// A section heading: its check box and, right-aligned, a note. True when the box was clicked while enabled.
bool section(const ui::Ui& ui, const Ed& ed, std::string_view label, bool checked, float x, float y, float width,
             std::string_view note, bool enabled);
/// A figure box: a small label above a value.
void figure(const ui::Ui& ui, const Ed& ed, const ui::Rect& rect, std::string_view label, std::string_view value);
/// A tinted notice with an icon; its height.
float notice(const ui::Ui& ui, const Ed& ed, std::string_view icon, std::string_view text, ui::Color colour, float x,
             float y, float width);
/// A flat button, primary (accent) or secondary; true when the enabled button was clicked.
bool button_icon(const ui::Ui& ui, const Ed& ed, const ui::Rect& rect, std::string_view label,
                 std::optional<std::string_view> icon, bool primary, bool enabled);
/// The icon of a file by its ending: "image", "music", "file-text" or "film".
[[nodiscard]] std::string_view file_icon(std::string_view path);
/// The icon, title and detail of one part of an export.
[[nodiscard]] std::tuple<std::string_view, std::string, std::string> part_words(Part part, const ExportSettings& s,
                                                                                std::string_view frame);
/// The picture size of a resolution for a frame shape: the long side made even, the short side the resolution's.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> video_size(std::string_view resolution, std::string_view frame);
/// A number written without a fraction when it has none ("30"), else with its decimals ("29.97").
[[nodiscard]] std::string rate_text(double value);
/// A drop-down field; pushes a `Select` onto `pending` while its list is open.
void select(const ui::Ui& ui, const Ed& ed, ExportWin& win, std::string_view key, const ui::Rect& rect,
            std::string_view shown, std::string_view current, std::vector<Opt> options, std::vector<Select>& pending,
            bool enabled);
/// The pop-up list of a drop-down, drawn above the card within `screen`.
[[nodiscard]] Popped popup(const ui::Ui& ui, const Ed& ed, const Select& open, const ui::Rect& screen);
/// One row of the step list (32 points); returns its height.
float step(const ui::Ui& ui, const Ed& ed, std::string_view icon, std::string_view label, std::string_view note,
           float x, float y, float width, std::optional<float> progress, std::uint8_t state);
/// A time as whole minutes and seconds, "mm:ss" (negative times read 00:00).
[[nodiscard]] std::string mm_ss(double t);
/// `s` with its ASCII letters in upper case ("srt" → "SRT").
[[nodiscard]] std::string upper(std::string_view s);
/// Byte counts as the card writes them: "{:.1} GB", "{:.1} MB" or "{} KB" (at least 1).
[[nodiscard]] std::string bytes_text(std::uint64_t bytes);

}  // namespace kavro_editor::editor::export_window
