// The error of the application's own steps that can fail: a folder that cannot be used, a keymap or a saved
// setting that cannot be read.
#pragma once

#include <string>

namespace kavro_editor {

/// One plain sentence for the user.
struct EditorError {
    std::string message;
    bool operator==(const EditorError&) const = default;
};

}  // namespace kavro_editor
