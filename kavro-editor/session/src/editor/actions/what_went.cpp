// Naming in a step folded from several what went with it.
#include "editor/actions/common.h"
#include "kavro_editor/editor/edit/took.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor::actions::detail {

void name_what_went(SessionCore& s, std::size_t mark, std::string_view label) {
    auto& editing = s.editing;
    auto& history = editing.history;
    if (history.undo_steps().size() <= mark) {
        return;
    }
    // Each transaction of the step worked out what it took; the step says all of it.
    edit::Took took = edit::took_since(editing, mark);
    history.fold_since(mark, edit::took_label(label, took));
    edit::keep_took(editing, mark, std::move(took));
}

}  // namespace kavro_editor::editor::actions::detail
