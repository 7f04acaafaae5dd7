#include "synthetic.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "kavro_os/key_names.h"

namespace kavro_os::window {

namespace {

KeyEvent modifiers_event(Held held) {
    KeyEvent k;
    // No key of its own: only the held state changes, as when a modifier key goes down or up.
    k.kind = held.any() ? KeyEvent::Kind::Down : KeyEvent::Kind::Up;
    k.modifier = true;
    k.ctrl = held.ctrl;
    k.shift = held.shift;
    k.alt = held.alt;
    return k;
}

void queue_key(const SyntheticTarget& t, const InputEvent& e, Held held) {
    KeyEvent k;
    k.kind = e.kind == InputEvent::Kind::KeyDown ? KeyEvent::Kind::Down : KeyEvent::Kind::Up;
    k.key = t.key_index(e.text);
    // The combination names what it holds; the call's held keys stay held after a release.
    k.ctrl = held.ctrl || e.text.find("Mod+") != std::string::npos;
    k.alt = held.alt || e.text.find("Alt+") != std::string::npos;
    k.shift = held.shift || e.text.find("Shift+") != std::string::npos;
    if (k.kind == KeyEvent::Kind::Down) {
        k.combo = e.text;
    }
    t.keys.push(std::move(k));
    if (e.kind != InputEvent::Kind::KeyDown) {
        return;
    }
    // A key that types a character sends it after the key, as the window system's text event does.
    if (const auto typed = keys::typed_char(e.text)) {
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, static_cast<unsigned int>(*typed));
        KeyEvent text;
        text.kind = KeyEvent::Kind::Text;
        text.text = utf8;
        t.keys.push(std::move(text));
    }
}

}  // namespace

void queue_synthetic(const SyntheticTarget& t, std::span<const InputEvent> events, Held held) {
    if (held != t.held) {
        t.keys.push(modifiers_event(held));
        t.held = held;
    }
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case InputEvent::Kind::Move:
                t.pointer.move(e.x * t.scale, e.y * t.scale);
                break;
            case InputEvent::Kind::Press:
            case InputEvent::Kind::Release:
                t.pointer.move(e.x * t.scale, e.y * t.scale);
                t.pointer.button(e.button, e.kind == InputEvent::Kind::Press);
                break;
            case InputEvent::Kind::Wheel:
                t.wheel_x += e.x / POINTS_PER_WHEEL_NOTCH;
                t.wheel_y += e.y / POINTS_PER_WHEEL_NOTCH;
                break;
            case InputEvent::Kind::KeyDown:
            case InputEvent::Kind::KeyUp:
                queue_key(t, e, held);
                break;
            case InputEvent::Kind::Text: {
                KeyEvent text;
                text.kind = KeyEvent::Kind::Text;
                text.text = e.text;
                t.keys.push(std::move(text));
                break;
            }
        }
    }
}

}  // namespace kavro_os::window
