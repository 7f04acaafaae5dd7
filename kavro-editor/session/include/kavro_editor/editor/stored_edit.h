#pragma once
// One edit of a project the editor does not hold open: the stored project is opened into a session of its own with
// no window, the change runs as that session's one step (with the transaction's rules: own projects normalised, the
// layers linked to the cuts following them), and the result is saved through the store as the editor's save writes
// it, a version named by the step included. So a change gives the same project whether or not the editor has it.

#include <optional>
#include <string_view>

#include "kavro_core/edit_rules.h"
#include "kavro_core/linkage.h"
#include "kavro_core/preferences.h"
#include "kavro_editor/editor/edit/project_store.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor {

/// The owner's editing switches a step follows, as the editor takes them from the preferences.
struct EditSwitches {
    bool magnet = kavro_core::edit_rules::MAGNET.fallback;
    bool linkage = kavro_core::edit_rules::LINKAGE.fallback;
    kavro_core::linkage::LinkKinds link_kinds;
    bool operator==(const EditSwitches&) const = default;

    /// The switches the preferences' "editor" group keeps, those of `base` where it keeps none.
    [[nodiscard]] static EditSwitches of(const kavro_core::preferences::EditorGroup& group, EditSwitches base);
    /// The switches of an editing state, and setting them on one.
    [[nodiscard]] static EditSwitches from(const edit::Editing& editing);
    void put(edit::Editing& editing) const;
};

/// Runs `change` as one step labelled `label` on stored project `id` and saves the result. The state the step left
/// (the saved project's lists); none when the project cannot be opened, the step changed nothing or was refused, or
/// the save failed (the stored project is then as it was). Blocks while it reads and writes the project.
[[nodiscard]] std::optional<Snapshot> edit_stored(edit::ProjectStore& store, std::string_view id,
                                                  std::string_view label, Change change, const EditSwitches& switches);

}  // namespace kavro_editor::editor
