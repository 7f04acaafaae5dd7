#pragma once
// The Motion page of a title or a live shape: In, Out and Loop segments, "None", the library's text motions of the
// shown phase found by search and category as playing tiles, and the chosen motion's settings (length or speed, what
// moves, in which order, one after another, intensity, the typing cursor). Every change is one step of the layer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::text::motion {

/// One choice chip: the key it writes and its label.
struct Option {
    std::string_view key;
    std::string_view label;
};

/// What a row of choices did: the key clicked this frame (the last one), and the height it took.
struct Chosen {
    std::optional<std::string_view> key;
    float height = 0;
};

/// A row of labelled choice chips: `label` at the left and the chips from `left` + 96, wrapping within `width`;
/// the chip whose key is `current` lit. Chips are keyed ("ed-gw-anim", `id_part`, key).
Chosen choices(const ui::Ui& ui, const tokens::Ed& ed, std::string_view label, std::string_view current,
               std::span<const Option> options, float left, float top, float width, std::string_view id_part);

/// The Motion page of title or live shape `id` from (x, y), `w` wide; the height used (0 when the layer is neither).
/// A shape moves only whole.
float motion_tab(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                 std::string_view id, float x, float y, float w);

}  // namespace kavro_editor::editor::text::motion
