// Naming in a step what went with it.
#include <fmt/format.h>

#include "editor/actions/common.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor::actions::detail {

void name_what_went(SessionCore& s, const edit::Snapshot& before, std::size_t mark, std::string_view label) {
    auto& history = s.editing.history;
    if (history.undo_steps().size() <= mark) {
        return;
    }
    const auto went = edit::removed_clips(before, s.snapshot());
    history.fold_since(mark, went ? fmt::format("{} and removed {}", label, *went) : std::string(label));
}

}  // namespace kavro_editor::editor::actions::detail
