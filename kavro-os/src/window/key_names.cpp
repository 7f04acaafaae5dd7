/*
 * Translates between SDL keycodes, key names such as "KeyA", combinations such as "Mod+Shift+KeyZ"
 * and the characters they type. combo_of joins the held modifiers, in the form modifiers_of gives,
 * with the name from key_code; typed_char takes such a string apart again and relies on its prefix
 * order. key_named goes from a name back to a keycode. Nothing here keeps state, and a key or
 * combination without an answer gives an empty optional.
 */
#include "kavro_os/key_names.h"

#include <SDL_keyboard.h>
#include <SDL_keycode.h>
#include <fmt/format.h>

#include <utility>

namespace kavro_os::keys {

std::optional<std::string> key_code(ToolkitKey k) {
    // SDL's letter and digit keycodes are their ASCII values, so the distance from the first gives
    // the name: SDLK_c is 2 past SDLK_a, which makes "KeyC".
    if (k >= SDLK_a && k <= SDLK_z) {
        return fmt::format("Key{}", static_cast<char>('A' + (k - SDLK_a)));
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        return fmt::format("Digit{}", static_cast<char>('0' + (k - SDLK_0)));
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        // F1 to F12 are consecutive in SDL: SDLK_F5 is 4 past SDLK_F1 and gives "F5".
        return fmt::format("F{}", 1 + (k - SDLK_F1));
    }
    switch (k) {
        case SDLK_LEFT:
            return "ArrowLeft";
        case SDLK_RIGHT:
            return "ArrowRight";
        case SDLK_UP:
            return "ArrowUp";
        case SDLK_DOWN:
            return "ArrowDown";
        case SDLK_ESCAPE:
            return "Escape";
        case SDLK_BACKSPACE:
            return "Backspace";
        case SDLK_RETURN:
            return "Enter";
        case SDLK_SPACE:
            return "Space";
        case SDLK_DELETE:
            return "Delete";
        case SDLK_HOME:
            return "Home";
        case SDLK_END:
            return "End";
        case SDLK_PAGEUP:
            return "PageUp";
        case SDLK_PAGEDOWN:
            return "PageDown";
        case SDLK_COMMA:
            return "Comma";
        case SDLK_PERIOD:
            return "Period";
        case SDLK_SLASH:
            return "Slash";
        case SDLK_BACKSLASH:
            return "Backslash";
        case SDLK_SEMICOLON:
            return "Semicolon";
        case SDLK_QUOTE:
            return "Quote";
        case SDLK_MINUS:
            return "Minus";
        case SDLK_LEFTBRACKET:
            return "BracketLeft";
        case SDLK_RIGHTBRACKET:
            return "BracketRight";
        case SDLK_BACKQUOTE:
            return "Backquote";
        // Two keycodes share this name, so the way back is not exact: key_named("Equal") gives
        // SDLK_EQUALS.
        case SDLK_EQUALS:
        case SDLK_PLUS:
            return "Equal";
        default:
            return std::nullopt;
    }
}

std::optional<ToolkitKey> key_named(std::string_view name) {
    // The length is tested first, which keeps name[3] in range and turns down longer names such as
    // "KeyAB".
    if (name.size() == 4 && name.starts_with("Key") && name[3] >= 'A' && name[3] <= 'Z') {
        return SDLK_a + (name[3] - 'A');
    }
    if (name.size() == 6 && name.starts_with("Digit") && name[5] >= '0' && name[5] <= '9') {
        return SDLK_0 + (name[5] - '0');
    }
    // Handled apart because key_code has no name for Tab, so the search below could not find it.
    if (name == "Tab") {
        return SDLK_TAB;
    }
    // The search compares key_code's results, which keeps the spelling of the names in one place.
    // A key newly named there must be added here as well, or its name will not be found.
    static constexpr ToolkitKey OTHERS[] = {
        SDLK_LEFT,     SDLK_RIGHT, SDLK_UP,          SDLK_DOWN,         SDLK_ESCAPE,    SDLK_BACKSPACE,
        SDLK_RETURN,   SDLK_SPACE, SDLK_DELETE,      SDLK_HOME,         SDLK_END,       SDLK_PAGEUP,
        SDLK_PAGEDOWN, SDLK_COMMA, SDLK_PERIOD,      SDLK_SLASH,        SDLK_BACKSLASH, SDLK_SEMICOLON,
        SDLK_QUOTE,    SDLK_MINUS, SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET, SDLK_BACKQUOTE, SDLK_EQUALS,
        SDLK_F1,       SDLK_F2,    SDLK_F3,          SDLK_F4,           SDLK_F5,        SDLK_F6,
        SDLK_F7,       SDLK_F8,    SDLK_F9,          SDLK_F10,          SDLK_F11,       SDLK_F12,
    };
    for (const ToolkitKey k : OTHERS) {
        if (key_code(k) == name) {
            return k;
        }
    }
    return std::nullopt;
}

std::optional<std::string> combo_of(Modifiers held, ToolkitKey key) {
    auto name = key_code(key);
    // Keys without a name, Tab among them, make no combination whatever is held.
    if (!name) {
        return std::nullopt;
    }
    std::string combo;
    // Command and Control both become a single "Mod+". The prefixes have a fixed order, so
    // Control, Shift and Z give "Mod+Shift+KeyZ" whichever was pressed first.
    if (held.command || held.control) {
        combo += "Mod+";
    }
    if (held.option) {
        combo += "Alt+";
    }
    if (held.shift) {
        combo += "Shift+";
    }
    return combo + *name;
}

std::optional<char32_t> typed_char(std::string_view combo) {
    // Looking at the start is enough, since combo_of puts Mod and Alt ahead of Shift. Such
    // combinations count as typing nothing.
    if (combo.starts_with("Mod+") || combo.starts_with("Alt+")) {
        return std::nullopt;
    }
    const bool shift = combo.starts_with("Shift+");
    const std::string_view name = shift ? combo.substr(6) : combo;
    if (name.size() == 4 && name.starts_with("Key") && name[3] >= 'A' && name[3] <= 'Z') {
        // "Shift+KeyQ" gives 'Q'; "KeyQ" gives 'Q' - 'A' + 'a', which is 'q'.
        return static_cast<char32_t>(shift ? name[3] : name[3] - 'A' + 'a');
    }
    if (name == "Space") {
        return U' ';
    }
    // What Shift types on a digit or punctuation key depends on the keyboard layout, so no
    // character is given. Letters and Space were settled above.
    if (shift) {
        return std::nullopt;
    }
    if (name.size() == 6 && name.starts_with("Digit") && name[5] >= '0' && name[5] <= '9') {
        return static_cast<char32_t>(name[5]);
    }
    static constexpr std::pair<std::string_view, char32_t> PUNCTUATION[] = {
        {"Comma", U','},       {"Period", U'.'},       {"Slash", U'/'},     {"Backslash", U'\\'},
        {"Semicolon", U';'},   {"Quote", U'\''},       {"Minus", U'-'},     {"Equal", U'='},
        {"BracketLeft", U'['}, {"BracketRight", U']'}, {"Backquote", U'`'},
    };
    for (const auto& [key, c] : PUNCTUATION) {
        if (name == key) {
            return c;
        }
    }
    return std::nullopt;
}

Modifiers modifiers_of(std::uint16_t sdl_mod) {
    // SDL's KMOD masks cover the left and the right key, so either one sets the flag.
    return Modifiers{.command = (sdl_mod & KMOD_GUI) != 0,
                     .control = (sdl_mod & KMOD_CTRL) != 0,
                     .option = (sdl_mod & KMOD_ALT) != 0,
                     .shift = (sdl_mod & KMOD_SHIFT) != 0};
}

}  // namespace kavro_os::keys
