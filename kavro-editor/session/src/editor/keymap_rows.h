#pragma once
// What the keymap's files share (keymap_table.cpp, keymap.cpp, keymap_file.cpp): the rows of the key sets and a
// look-up in a list of keys.

#include <algorithm>
#include <span>
#include <string_view>

#include "kavro_editor/editor/keymap.h"

namespace kavro_editor::editor::keymap::detail {

/// One row of a key set: a command and the keys the set gives it.
struct SetRow {
    std::string_view id;
    KeyList keys;
};

/// The rows of key set `set` (1, 2 or 3); none for any other.
[[nodiscard]] std::span<const SetRow> set_rows(int set);

/// Whether `list` holds `combo`.
bool has(const auto& list, std::string_view combo) {
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return std::string_view(c) == combo; });
}

}  // namespace kavro_editor::editor::keymap::detail
