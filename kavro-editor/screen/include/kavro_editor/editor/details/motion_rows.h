#pragma once
// The text motions of the library as rows to choose from: an "In motion", an "Out motion" and a "Loop" list, each
// starting with "None", the chosen one marked. Titles and live shapes keep the same motion slots and share these rows.

#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::details {

/// The motions of a layer's three slots by id: entrance, exit and repeat.
struct MotionIds {
    std::optional<std::string> in, out, loop;
};

/// A motion picked in the rows: which slot ("in", "out" or "loop"), the slot's new value (null takes the slot off),
/// the motion's name and the undo step's name ("In motion: {name}", "Out motion: {name}", "Loop: {name}").
struct MotionPick {
    std::string phase;
    kavro_core::json::Value slot;
    std::string name;
    std::string label;
};

/// The rows at (x, y), `w` wide, with the layer's motions marked; row ids are keyed ("{key}-{phase}", name). Sets
/// `pick` when a row other than the marked one was clicked; the height used. With `only` ("in", "out" or "loop")
/// just that phase's list is drawn, without its heading (a segment above names it).
float motion_rows(const ui::Ui& ui, const tokens::Ed& ed, std::string_view key, const MotionIds& ids, float x, float y,
                  float w, std::optional<MotionPick>& pick, std::string_view only = {});

}  // namespace kavro_editor::editor::details
