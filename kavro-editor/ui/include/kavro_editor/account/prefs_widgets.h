#pragma once
// The small set of controls every page of the settings sheet is drawn with: a page title with its paragraph, the
// left side of a row (label, info tip, second line), switches, steppers, button pairs, pill choices and the card
// that groups rows. Each paints at the place it is given and returns the height it used, so pages stack rows
// downwards; values come in as arguments and changes go back as return values.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::prefs_pages {

/// What a page asks the sheet to do once the frame's pages are drawn; at most one per page and frame (the later
/// one in drawing order wins).
struct PageAct {
    enum class Kind : std::uint8_t {
        Reveal,
        Night,
        Scale,
        PickProjectsFolder,
        ClearCache,
        RemoveDownloads,
        DeleteCopies
    };
    Kind kind = Kind::ClearCache;
    std::filesystem::path path;  ///< Reveal: the folder to show
    bool on = false;             ///< Night: the night look asked for
    float scale = 1;             ///< Scale: the interface size asked for
    bool operator==(const PageAct&) const = default;

    static PageAct of(Kind kind) {
        PageAct a;
        a.kind = kind;
        return a;
    }
    static PageAct reveal(std::filesystem::path folder) {
        PageAct a = of(Kind::Reveal);
        a.path = std::move(folder);
        return a;
    }
    static PageAct night(bool on) {
        PageAct a = of(Kind::Night);
        a.on = on;
        return a;
    }
    static PageAct sized(float scale) {
        PageAct a = of(Kind::Scale);
        a.scale = scale;
        return a;
    }
};

/// The page title at (x, y) and its paragraph wrapped at `width` below it; 38 without a paragraph, else the
/// paragraph's height + 48.
float lead(const ui::Ui& ui, const theme::Palette& p, std::string_view title, std::string_view paragraph, float x,
           float y, float width);

/// The kit's switch, which the settings pages' rows are drawn with.
using widgets::toggle;

/// A 128 × 30 box of `value` with a minus half ("{name}: less") and a plus half ("{name}: more"); the direction
/// clicked (−1 or +1), none when no enabled half was clicked.
std::optional<float> stepper(const ui::Ui& ui, const theme::Palette& p, std::string_view name, std::string_view value,
                             bool can_go_down, bool can_go_up, float right, float y);

/// One button of a `buttons` row.
struct ButtonItem {
    std::string_view label;
    PageAct act;
    bool enabled = true;
};
/// One or two small buttons ending at `right`, 8 points apart; the act of the enabled button clicked.
std::optional<PageAct> buttons(const ui::Ui& ui, const theme::Palette& p, std::span<const ButtonItem> items,
                               float right, float y);

/// The left side of a row: the label, an info icon with `tip` on hover ("About {label}") when the tip is not
/// empty, and the second line wrapped at 0.6 × width when not empty. 22, or the second line's height + 24.
float label_tip(const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view second,
                std::string_view tip, float x, float y, float width);

/// A `label_tip` with pills over `choices` (pill ids keyed by `key`): beside the label, right-aligned, when the
/// pills take at most 0.42 × width, else under it. The row's height and the pill clicked.
std::pair<float, std::optional<std::size_t>> choice_row_tip(const ui::Ui& ui, const theme::Palette& p,
                                                            std::string_view label, std::string_view second,
                                                            std::string_view tip, float x, float y, float width,
                                                            std::span<const std::string_view> choices,
                                                            std::size_t selected, std::string_view key);

/// A path as people read it: without the home folder ($HOME, whole components), its components joined with " › ".
[[nodiscard]] std::string friendly(const std::filesystem::path& path);

/// What a card holds: drawn at (x, y) over `width`, it returns the height it used.
using Content = std::function<float(const ui::Ui& ui, float x, float y, float width)>;
/// A card with an icon and a title, its content 16 points in; the height it used with the 14-point gap after it.
float group(const ui::Ui& ui, const theme::Palette& p, std::string_view icon, std::string_view title,
            const Content& content, float x, float y, float width);
/// A `group` with an (icon, label) button on its title row: whether it was clicked, and the height.
std::pair<bool, float> group_act(const ui::Ui& ui, const theme::Palette& p, std::string_view icon,
                                 std::string_view title,
                                 std::optional<std::pair<std::string_view, std::string_view>> action,
                                 const Content& content, float x, float y, float width);

/// The rows of one card: a hairline before every row but the first, each row advancing max(left height, its
/// control's least height) + 14.
class Rows {
  public:
    Rows(const ui::Ui& ui, const theme::Palette& p, float x, float y, float width)
        : ui_(ui), p_(p), x_(x), top_(y), y_(y), width_(width) {}
    /// The top of the next row, its hairline drawn.
    float next();
    /// Ends the row begun at `next` whose left side is `h` high and whose control needs `least`.
    void end(float h, float least) { y_ += std::max(h, least) + 14; }
    /// Moves the next row's top to `y` (a row with something under its controls).
    void set_y(float y) { y_ = y; }
    [[nodiscard]] float y() const { return y_; }
    /// The content height: the rows' advances less the last 14 points.
    [[nodiscard]] float height() const { return y_ - top_ - 14; }
    [[nodiscard]] float x() const { return x_; }
    [[nodiscard]] float width() const { return width_; }
    [[nodiscard]] float right() const { return x_ + width_; }

  private:
    const ui::Ui& ui_;
    const theme::Palette& p_;
    float x_;
    float top_;
    float y_;
    float width_;
    bool first_ = true;
};

/// Least heights of row controls.
inline constexpr float SWITCH_ROW = 26;
inline constexpr float CHOICE_ROW = 30;
inline constexpr float BUTTON_ROW = 32;

}  // namespace kavro_editor::account::prefs_pages
