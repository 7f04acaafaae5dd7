#pragma once
// The Motion blur section of a clip's, a layer's or a title's page: a switch and, while on, how strong the blur is,
// which way in time it reaches and how many pictures it is made of. Every change goes through the session.

#include <cstdint>

#include "kavro_core/json.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::animation_tab {

/// The section of `target` at (x, y), `w` wide, shown from the target's kept values `values`: 34 points while the
/// blur is off, 140 while it is on. `shift_step`: the steps of one Shift+arrow on its Amount slider.
float motion_blur_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                          const details::Target& target, const kavro_core::json::Object& values, float x, float y,
                          float w);

}  // namespace kavro_editor::editor::animation_tab
