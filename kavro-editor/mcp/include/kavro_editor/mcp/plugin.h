#pragma once
// The input replay of outside AI applications: the steps their input tools made, played into the window one step
// a frame through its synthetic input, so that every widget reacts as it does to the person at the screen; the
// pointer record the window draws the automation pointer from; and the record of the parts on screen that
// `get_ui` lists and a click by label looks up. UI thread only.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/mcp/input.h"
#include "kavro_os/window.h"

namespace kavro_editor::mcp::plugin {

/// The key badge of a pressed combination ("Mod+Shift+KeyS"), as this desktop labels keys.
[[nodiscard]] std::string badge_of(std::string_view combo);

class McpPlugin {
  public:
    /// Appends one call's steps in one piece: the steps of two calls never interleave.
    void queue(std::vector<Step> steps);
    /// Whether no step waits (a step held back for the modifiers' release counts as waiting).
    [[nodiscard]] bool idle() const { return steps_.empty() && !release_; }
    /// How many steps wait.
    [[nodiscard]] std::size_t waiting() const { return steps_.size(); }

    /// Once a frame: plays at most one step into the window's synthetic input, moving the pointer record (labelled
    /// `app`, "AI" when empty) and asking for the next frame at once. After the last step that held a modifier, the
    /// next frame lets the modifiers go, so that a key held for a click is still held when the click lands.
    void input_hook(kavro_os::window::Context& ctx, std::string_view app);

    /// Records the parts on screen after a frame, once they are wanted (`want_parts`).
    void output_hook(std::vector<UiPart> parts) { parts_ = std::move(parts); }
    /// Whether the parts on screen are recorded; from the first `want_parts` on.
    [[nodiscard]] bool parts_wanted() const { return parts_wanted_; }
    void want_parts() { parts_wanted_ = true; }
    /// The parts on screen as the latest frame recorded them; none before the first record.
    [[nodiscard]] const std::optional<std::vector<UiPart>>& parts() const { return parts_; }

    /// The pointer record; none before the first step was played.
    [[nodiscard]] const std::optional<Cursor>& cursor() const { return cursor_; }

    /// The drawn pointer's motion and the previous frame's time it was stepped at.
    cursor::CursorAnim anim;
    std::optional<Cursor::Clock::time_point> anim_time;

  private:
    std::deque<Step> steps_;
    bool release_ = false;
    std::optional<Cursor> cursor_;
    bool parts_wanted_ = false;
    std::optional<std::vector<UiPart>> parts_;
};

}  // namespace kavro_editor::mcp::plugin
