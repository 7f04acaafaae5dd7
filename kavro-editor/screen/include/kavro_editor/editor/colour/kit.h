#pragma once
// The colour pages' kit: the segmented control and the section title row with its icon buttons, also used by the
// dialogs and pages drawn like them. Nothing here reads the editor.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::colour {

/// A segmented control of `labels` with `selected` highlighted (none when past the end), keyed by `id`: the index
/// clicked this frame.
[[nodiscard]] std::optional<std::size_t> seg(const ui::Ui& ui, const tokens::Ed& ed,
                                             std::span<const std::string_view> labels, std::size_t selected,
                                             std::string_view id, float x, float y, float width);

/// One icon button of a section title row.
struct HeadingButton {
    std::string_view icon;
    std::string_view tip;
    bool enabled = true;
};
/// A section title with one or two icon buttons at its right end: the index of the button clicked this frame.
[[nodiscard]] std::optional<std::size_t> heading(const ui::Ui& ui, const tokens::Ed& ed, std::string_view title,
                                                 std::span<const HeadingButton> buttons, float x, float y, float width,
                                                 float size);

}  // namespace kavro_editor::editor::colour
