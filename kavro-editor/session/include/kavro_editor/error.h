// The error of the application's own steps that can fail: a folder that cannot be used, a keymap or a saved
// setting that cannot be read.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace kavro_editor {

/// One plain sentence for the user.
struct EditorError {
    std::string message;
    bool operator==(const EditorError&) const = default;
    friend bool operator==(const EditorError& e, std::string_view s) { return e.message == s; }
    friend std::ostream& operator<<(std::ostream& out, const EditorError& e) { return out << e.message; }
};

}  // namespace kavro_editor
