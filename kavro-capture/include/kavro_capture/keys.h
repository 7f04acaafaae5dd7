// The keys a recording's track names: the key table of the track file (letters, digits, eleven punctuation keys,
// the named keys and F1 to F10 and F12), read from the X key symbols of the presses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro_capture::keys {

/// The track's name of the key whose first-level key symbol is `keysym` ("A", "7", "=", "Return", "F12" …); none
/// for a key the table leaves out (modifier keys, F11, keypad and media keys).
[[nodiscard]] std::optional<std::string_view> key_name(std::uint32_t keysym);

/// The track's modifier bits (command 1, shift 2, option 4, control 8) of X modifier bits: the logo key counts as
/// command, Alt as option.
[[nodiscard]] std::uint8_t track_modifiers(std::uint16_t x_modifiers);

}  // namespace kavro_capture::keys
