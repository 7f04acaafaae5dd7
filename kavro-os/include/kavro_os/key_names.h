#pragma once
// Names of the keys the window toolkit reports, and the text of a pressed key with its modifiers ("Mod+KeyB").
// The one place where a toolkit key becomes a name: the window's loop, the headless driver and the key table all
// use it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_os::keys {

/// A key as the window toolkit reports it (an SDL key code: what the key types on the user's layout).
using ToolkitKey = std::int32_t;

/// The modifier keys held with a press.
struct Modifiers {
    bool command = false;  ///< the Command (Super) key
    bool control = false;
    bool option = false;  ///< Option, that is Alt
    bool shift = false;

    bool operator==(const Modifiers&) const = default;
};

/// The name of a key ("KeyA"…"KeyZ", "Digit0"…"Digit9", "ArrowLeft", "Space", "Equal" for both `=` and `+`,
/// "F1"…"F12" …), or none for a key without a name (Tab, Insert, F13 and above, media keys …).
[[nodiscard]] std::optional<std::string> key_code(ToolkitKey key);

/// The key of a name `key_code` gives, and "Tab"; none for other names.
[[nodiscard]] std::optional<ToolkitKey> key_named(std::string_view name);

/// The combination of a pressed key: "Mod+" when Command or Control is held (once for both), then "Alt+", then
/// "Shift+", then the key's name; none for a key without a name.
[[nodiscard]] std::optional<std::string> combo_of(Modifiers held, ToolkitKey key);

/// The character a combination types into a text field on a common layout ("KeyA" → 'a', "Shift+KeyA" → 'A',
/// "Space" → ' ', "Comma" → ','); none for combinations with Mod or Alt, for keys that type nothing and for
/// shifted keys whose character depends on the layout.
[[nodiscard]] std::optional<char32_t> typed_char(std::string_view combo);

/// The label a combination is shown with on this desktop: on Linux the modifiers in words ("Shift+Ctrl+K",
/// "Alt+←"), on macOS their glyphs ("⌥⇧⌘K", "⌘⌫"). Every shown key goes through it. (Needs no window toolkit: it
/// is part of `kavro_os` itself, unlike the functions above.)
[[nodiscard]] std::string label_of(std::string_view combo);

/// The modifiers of an SDL modifier state (`SDL_Keymod` bits).
[[nodiscard]] Modifiers modifiers_of(std::uint16_t sdl_mod);

}  // namespace kavro_os::keys
