#pragma once
// The narrow vertical list of sections at the left edge of an editor panel (the media tab's views, the library
// tabs' categories). Immediate mode: drawn every frame from the caller's items and choice; the caller keeps the
// choice and acts on the click it reports.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::side_nav {

/// Width of the navigation column in points.
inline constexpr float WIDTH = 112;

enum class Chevron { None, Down, Up };

/// One entry of the list.
struct Item {
    std::string id;                        ///< reported when clicked; also keys its click area
    std::string label;                     ///< shown, and its accessible name
    std::optional<std::string_view> icon;  ///< an icon drawn before the label
    Chevron chevron = Chevron::None;
    bool sub = false;  ///< a sub-item of the group above: indented, smaller and muted

    /// A plain item: no icon, no chevron, not a sub-item.
    static Item view(std::string id, std::string label) { return {std::move(id), std::move(label), {}, {}, false}; }
};

/// The clicked item (if any) and the navigation's rectangle (the left 112 points of `rect`, full height).
template <class T>
struct Result {
    std::optional<T> clicked;
    ui::Rect nav;
};

/// Draws the list in the left 112 points of `rect`; items whose id is in `selected` are drawn as chosen (a group
/// whose chosen sub-item shows is not). `salt` keeps this list's click areas apart from others.
Result<std::string> nav(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::span<const Item> items,
                        std::span<const std::string> selected, std::string_view salt);
/// One plain item per (id, label) pair, with one selected id.
Result<std::string> simple(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect,
                           std::span<const std::pair<std::string, std::string>> pairs, std::string_view selected,
                           std::string_view salt);
/// One plain item per label, chosen by position ("0", "1", …).
Result<std::size_t> indexed(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect,
                            std::span<const std::string> labels, std::size_t selected, std::string_view salt);

}  // namespace kavro_editor::editor::side_nav
