#pragma once
// What the session has said, counted: a call that waits over frames (an outside app's tool) reads its answer from
// here, since the toasts take the frame's messages at the end of each frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_editor::editor::edit {

/// Sentences said so far, counted, and the newest.
struct Said {
    std::uint64_t count = 0;
    std::string last;
    void note(std::string_view text) {
        ++count;
        last = text;
    }
    /// The newest sentence said since `count` was `mark`; none when nothing was said since.
    [[nodiscard]] std::optional<std::string> since(std::uint64_t mark) const {
        return count > mark ? std::optional<std::string>(last) : std::nullopt;
    }
};

}  // namespace kavro_editor::editor::edit
