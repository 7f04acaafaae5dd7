// Naming in a step folded from several what went with it.
#include "editor/actions/common.h"
#include "kavro_editor/editor/edit/took.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor::actions::detail {

void name_what_went(SessionCore& s, std::size_t mark, std::string_view label) {
    edit::fold_with_took(s.editing, mark, label);
}

}  // namespace kavro_editor::editor::actions::detail
