// The error of the application's own steps that can fail: a folder that cannot be used, a keymap or a saved
// setting that cannot be read.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_editor {

/// One plain sentence for the user.
struct EditorError {
    std::string message;
    bool operator==(const EditorError&) const = default;
    friend bool operator==(const EditorError& e, std::string_view s) { return e.message == s; }
    friend std::ostream& operator<<(std::ostream& out, const EditorError& e) { return out << e.message; }
};

/// The sentence of a lower library's error as the editor's error (for `map_error`).
[[nodiscard]] inline EditorError editor_error(std::string message) { return EditorError{std::move(message)}; }

}  // namespace kavro_editor
