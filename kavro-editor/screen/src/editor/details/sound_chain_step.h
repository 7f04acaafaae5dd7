#pragma once
// One step's row of the chain section (sound_chain_step.cpp), drawn by the section (sound_chain.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_core/sound/chain.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::details {

// One step's row: its head (`step_head`), below it its value slider and its settings. A change is taken only while
// the step is on and the section enabled. Sets `used` to the height it took.
[[nodiscard]] std::optional<ChainChange> step_row(const ui::Ui& outer, const tokens::Ed& ed, std::uint32_t shift_step,
                                                  const kavro_core::sound::chain::Chain& steps, std::size_t i,
                                                  bool enabled, std::string_view scope, float x, float y, float w,
                                                  float& used);

}  // namespace kavro_editor::editor::details
