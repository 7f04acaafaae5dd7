#pragma once
// The keyframe controls at the right of every keyable row: a diamond that adds or removes the keys of the row's
// group at the playhead, with arrows to the previous and next key once the group has keys.

#include <string>
#include <string_view>

#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

/// The id suffix of a row's controls: "{group}-c{index}" for a cut, "{group}-{id}" for a layer or effect.
[[nodiscard]] std::string key_suffix(const Target& target, std::string_view group);

/// The keyframe button in `rect` ("ed-key-btn" with `suffix`, read "Keyframe: {label}") as `st` gives it: filled on
/// a key at the playhead, ringed while keyed, dimmed off the record, its tooltip saying what a click does. True
/// when it was clicked on the record.
bool key_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view suffix,
                std::string_view label, const keyframes::GroupState& st);

/// The controls of `group` ("position", "scale", any property) of `target` in `rect`; `label` is the row's text
/// as the user reads it. A click toggles the group's keys at the playhead or seeks to the previous or next key.
void key_controls(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Target& target,
                  std::string_view group, std::string_view label);

}  // namespace kavro_editor::editor::details
