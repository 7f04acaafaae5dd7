#pragma once
// The paste-attributes dialog: the copied attributes the picked clips can take as a tree of groups with ticks, the
// keyframe timing when the chosen attributes hold keys, and the paste. Open while `SessionCore::attr_paste` holds
// the ticked keys.

#include <span>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::attr_dialog {

/// One line of the tree: a group (level 0) with its offered keys, a sub-group's heading (level 1, no keys), or an
/// attribute (level 2, its one key).
struct Row {
    int level = 0;
    std::string_view title;
    std::vector<std::string_view> keys;
    bool operator==(const Row&) const = default;
};

/// The tree's rows for the `offered` keys, in the fixed group order; groups and sub-groups without an offered key
/// are left out.
[[nodiscard]] std::vector<Row> rows(std::span<const std::string_view> offered);

/// The card's height for `rows`, with the keyframe timing when `keys_held`, at most `screen_height` less 28.
[[nodiscard]] float height(const std::vector<Row>& rows, bool keys_held, float screen_height);

/// One check row at (x, y) keyed by `key`: its box and label, bold for a group. True when clicked.
bool tick(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, bool ticked, std::string_view key, bool bold,
          float x, float y);

/// Draws the dialog over `screen` while it is open; "Paste" pastes the ticked keys onto the picked clips as one
/// step, "Cancel" or Escape close it.
void window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state);

}  // namespace kavro_editor::editor::attr_dialog
