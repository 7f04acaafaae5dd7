/*
 * Plays queued input steps into the window, one for each `input_hook` call, while a drawn cursor's
 * state follows them. `queue` appends to `steps_`, and the hook takes from its front, updates the
 * cursor, injects the events and asks for an immediate repaint so that the next step follows. Once
 * the queue runs dry, one more call may be needed to let go of held modifiers.
 */
#include "kavro_editor/mcp/plugin.h"

#include <utility>

#include "kavro_os/key_names.h"

namespace kavro_editor::mcp::plugin {

std::string badge_of(std::string_view combo) { return kavro_os::keys::label_of(combo); }

void McpPlugin::queue(std::vector<Step> steps) {
    for (auto& s : steps) {
        steps_.push_back(std::move(s));
    }
}

void McpPlugin::input_hook(kavro_os::window::Context& ctx, std::string_view app) {
    if (steps_.empty()) {
        // The exchange clears the flag, so the empty injection that lets go of the modifiers
        // happens once.
        if (std::exchange(release_, false)) {
            ctx.inject({}, Held{});
            ctx.repaint_after(std::chrono::milliseconds(0));
        }
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // A step queued since then carries its own held state, so the pending release is dropped.
    release_ = false;
    const auto now = Cursor::Clock::now();
    if (!cursor_) {
        cursor_.emplace();
    }
    Cursor& c = *cursor_;
    c.label = app.empty() ? std::string("AI") : std::string(app);
    c.latest = now;
    for (const InputEvent& e : step.events) {
        switch (e.kind) {
            case InputEvent::Kind::KeyDown:
                c.key_badge.emplace(badge_of(e.text), now);
                break;
            case InputEvent::Kind::Move:
                c.x = e.x;
                c.y = e.y;
                break;
            case InputEvent::Kind::Press:
            case InputEvent::Kind::Release:
                c.x = e.x;
                c.y = e.y;
                c.pressed = e.kind == InputEvent::Kind::Press;
                if (c.pressed) {
                    c.pressed_at = now;
                }
                break;
            default:
                break;
        }
    }
    ctx.inject(step.events, step.held);
    // With the queue empty, a held modifier goes in the next frame, after the widgets have seen this step with it.
    if (steps_.empty() && step.held.any()) {
        release_ = true;
    }
    ctx.repaint_after(std::chrono::milliseconds(0));
}

}  // namespace kavro_editor::mcp::plugin
