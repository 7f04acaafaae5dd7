#pragma once
// The values of the timeline's context menu: what it is open for (`MenuTarget`), its lines (`Entry`, `Row`), the
// open menu the editor keeps (`OpenMenu`) and the request a chosen row hands to the editor screen (`MenuAsk`).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_editor/editor/menu_target.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor::menus {

struct Entry;

/// One row: the action id it runs (arguments after colons), its label, its shortcut text, its submenu (empty for
/// a plain row) and, when disabled, the one-sentence reason shown under the pointer.
struct Row {
    std::string id;
    std::string label;
    std::string keys;
    std::vector<Entry> sub;
    std::optional<std::string> why;

    [[nodiscard]] bool enabled() const { return !why.has_value(); }
    /// Takes clicks: enabled, or a submenu row (whose children carry their own reasons).
    [[nodiscard]] bool reacts() const { return enabled() || !sub.empty(); }
    bool operator==(const Row&) const;
};

/// A line of a menu: a row, or a separator (no row).
struct Entry {
    std::optional<Row> row;

    [[nodiscard]] bool is_separator() const { return !row.has_value(); }
    bool operator==(const Entry&) const = default;
};

inline bool Row::operator==(const Row& o) const {
    return id == o.id && label == o.label && keys == o.keys && sub == o.sub && why == o.why;
}

/// The open context menu.
struct OpenMenu {
    MenuTarget target;
    std::optional<std::string> sub;  ///< the row whose submenu is open
    std::pair<float, float> pos{};   ///< where it was asked for, in points
    double opened_at = 0;            ///< the input time of the frame it opened in, in seconds
};

/// A chosen row's request to the editor screen: replace the media of a clip, or export the picked clips.
struct Replace {
    details::Target target;
    bool operator==(const Replace&) const = default;
};
struct ExportSelection {
    bool operator==(const ExportSelection&) const = default;
};
using MenuAsk = std::variant<Replace, ExportSelection>;

}  // namespace kavro_editor::editor::menus
