/*
 * Translates X11 input into the track's terms: a key symbol becomes a key name, and a modifier
 * mask becomes the `pointer` flag bits. The two functions share no state, so a shifted letter
 * keeps its plain name and Shift shows only in the flags.
 */
#include "kavro_capture/keys.h"

#include "kavro_capture/pointer.h"
#include "kavro_os/x11.h"

#include <array>
#include <string>
#include <utility>

namespace kavro_capture::keys {
namespace {

// Key symbols and their names, past the letters and digits.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 26> NAMED{{
    {0x3d, "="},        {0x2d, "-"},
    {0x5d, "]"},        {0x5b, "["},
    {0x27, "'"},        {0x3b, ";"},
    {0x5c, "\\"},       {0x2c, ","},
    {0x2f, "/"},        {0x2e, "."},
    {0x60, "`"},        {0xff0d, "Return"},
    {0xff09, "Tab"},    {0x20, "Space"},
    {0xff08, "Delete"},  // the key left of the backspace, named as the track names it
    {0xff1b, "Escape"}, {0xffff, "ForwardDelete"},
    {0xff50, "Home"},   {0xff57, "End"},
    {0xff55, "PageUp"}, {0xff56, "PageDown"},
    {0xff51, "Left"},   {0xff53, "Right"},
    {0xff54, "Down"},   {0xff52, "Up"},
    {0xffc9, "F12"},
}};

constexpr std::array<std::string_view, 26> LETTERS = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                                      "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr std::array<std::string_view, 10> DIGITS = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::array<std::string_view, 10> F_KEYS = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};

}  // namespace

// The returned view points at a string literal, so it stays valid after the call. A symbol that
// matches no range or table entry gives none.
std::optional<std::string_view> key_name(std::uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return LETTERS[keysym - 'a'];
    // Both cases share one name: 'b' (0x62) and 'B' (0x42) each give index 1, "B".
    if (keysym >= 'A' && keysym <= 'Z') return LETTERS[keysym - 'A'];
    if (keysym >= '0' && keysym <= '9') return DIGITS[keysym - '0'];
    // These ten consecutive symbols match F_KEYS entry for entry: 0xffc7 - 0xffbe = 9, "F10". A
    // wider range needs more entries, or the index runs past the array.
    if (keysym >= 0xffbe && keysym <= 0xffc7) return F_KEYS[keysym - 0xffbe];
    for (const auto& [sym, name] : NAMED) {
        if (sym == keysym) return name;
    }
    return std::nullopt;
}

// Bits of `x_modifiers` outside the four masks are dropped; with none of the four set the result
// is 0.
std::uint8_t track_modifiers(std::uint16_t x_modifiers) {
    std::uint8_t out = 0;
    if ((x_modifiers & kavro_os::x11::SUPER_MASK) != 0) out |= pointer::COMMAND;
    if ((x_modifiers & kavro_os::x11::SHIFT_MASK) != 0) out |= pointer::SHIFT;
    if ((x_modifiers & kavro_os::x11::ALT_MASK) != 0) out |= pointer::OPTION;
    if ((x_modifiers & kavro_os::x11::CONTROL_MASK) != 0) out |= pointer::CONTROL;
    return out;
}

}  // namespace kavro_capture::keys
