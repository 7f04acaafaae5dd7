#pragma once
// The owning handle of an open editor's state. Its deleter is defined with the state, so the handle can be held,
// moved and dropped by code that never sees the state's definition (the application's parts hold the open editor
// this way).

#include <memory>

namespace kavro_editor::editor {

class EditorState;

/// Deletes an editor state.
struct DropEditor {
    void operator()(EditorState* state) const noexcept;
};

/// An editor state owned by one holder.
using EditorPtr = std::unique_ptr<EditorState, DropEditor>;

}  // namespace kavro_editor::editor
