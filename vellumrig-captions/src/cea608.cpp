/*
 * Translates between Unicode characters and CEA-608 codes in both directions. The decoding
 * functions and `encode_char` share the same tables, and in the special and extended ones a
 * character's position is its code's offset, so inserting or reordering an entry changes both
 * directions at once. Encoding tries the one-byte standard set first, then the special set, then
 * the two extended sets, and gives nothing for a character found in none.
 */
#include "vellumrig_captions/cea608.h"

#include <array>
#include <string_view>

namespace vellumrig_captions::cea608 {
namespace {

// The standard bytes that do not stand for their ASCII character.
constexpr std::array<std::pair<std::uint8_t, char32_t>, 10> STANDARD_OWN{{
    {0x2A, U'\u00E1'},
    {0x5C, U'\u00E9'},
    {0x5E, U'\u00ED'},
    {0x5F, U'\u00F3'},
    {0x60, U'\u00FA'},
    {0x7B, U'\u00E7'},
    {0x7C, U'\u00F7'},
    {0x7D, U'\u00D1'},
    {0x7E, U'\u00F1'},
    {0x7F, U'\u2588'},
}};

// Must hold exactly 16 characters, since `special_char` indexes it with four bits and no length
// check.
constexpr std::u32string_view SPECIAL =
    U"\u00AE\u00B0\u00BD\u00BF\u2122\u00A2\u00A3\u266A\u00E0\u00A0\u00E8\u00E2\u00EA"
    U"\u00EE\u00F4\u00FB";
// Must hold exactly 32 characters, one for each second byte from 0x20 to 0x3F.
constexpr std::u32string_view EXTENDED_12 =
    U"\u00C1\u00C9\u00D3\u00DA\u00DC\u00FC\u2018\u00A1*'\u2014\u00A9\u2120\u2022\u201C\u201D"
    U"\u00C0\u00C2\u00C7\u00C8\u00CA\u00CB\u00EB\u00CE\u00CF\u00EF\u00D4\u00D9\u00F9\u00DB\u00AB\u00BB";
constexpr std::u32string_view EXTENDED_13 =
    U"\u00C3\u00E3\u00CD\u00CC\u00EC\u00D2\u00F2\u00D5\u00F5{}\\^_|~"
    U"\u00C4\u00E4\u00D6\u00F6\u00DF\u00A5\u00A4\u00A6\u00C5\u00E5\u00D8\u00F8\u250C\u2510\u2514\u2518";

// The standard byte sent before an extended character, by the character it stands in for.
constexpr std::array<std::pair<char, std::u32string_view>, 17> FALLBACKS{{
    {'.', U"*\u2022"},
    {'[', U"{\u250C\u2514"},
    {']', U"}\u2510\u2518"},
    {'!', U"\u00A1"},
    {'"', U"\u00AB\u00BB\u2018\u201C\u201D"},
    {'A', U"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5"},
    {'C', U"\u00C7"},
    {'E', U"\u00C8\u00C9\u00CA\u00CB"},
    {'I', U"\u00CC\u00CD\u00CE\u00CF"},
    {'O', U"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8"},
    {'U', U"\u00D9\u00DA\u00DB\u00DC"},
    {'s', U"\u00DF"},
    {'a', U"\u00E3\u00E4\u00E5"},
    {'e', U"\u00EB"},
    {'i', U"\u00EC\u00EF"},
    {'o', U"\u00F2\u00F5\u00F6\u00F8"},
    {'u', U"\u00F9\u00FC"},
}};

std::uint8_t fallback_of(char32_t c) {
    for (const auto& [byte, chars] : FALLBACKS)
        if (chars.find(c) != std::u32string_view::npos) return static_cast<std::uint8_t>(byte);
    return '-';
}

}  // namespace

char32_t standard_char(std::uint8_t byte) {
    for (const auto& [b, c] : STANDARD_OWN)
        if (b == byte) return c;
    return byte;
}

// The mask keeps the index inside the table for any byte: 0x37 gives 7, the music note.
char32_t special_char(std::uint8_t second) { return SPECIAL[(second - 0x30) & 0x0F]; }

char32_t extended_char(std::uint8_t first, std::uint8_t second) {
    return (first == 0x13 ? EXTENDED_13 : EXTENDED_12)[(second - 0x20) & 0x1F];
}

std::optional<Encoded> encode_char(char32_t c) {
    if (c == U'\t') c = U' ';
    if (c == U'\u02BC' || c == U'\u2019') c = U'\'';
    if (c == U'\u2013') c = U'-';
    for (const auto& [b, own] : STANDARD_OWN)
        if (own == c) return Standard{b};
    if (c >= 0x20 && c <= 0x7E) {
        // An ASCII character whose byte shows something else must not be sent as itself. "*" is
        // 0x2A, which displays as á, so it goes on to the extended set and becomes ".", 0x12,
        // 0x28. The backtick is displaced too but is in no other table, so it ends as nothing.
        bool taken = false;
        for (const auto& own : STANDARD_OWN) taken = taken || own.first == c;
        if (!taken) return Standard{static_cast<std::uint8_t>(c)};
    }
    if (const std::size_t k = SPECIAL.find(c); k != std::u32string_view::npos)
        return Special{0x11, static_cast<std::uint8_t>(0x30 + k)};
    if (const std::size_t k = EXTENDED_12.find(c); k != std::u32string_view::npos)
        return Extended{fallback_of(c), 0x12, static_cast<std::uint8_t>(0x20 + k)};
    if (const std::size_t k = EXTENDED_13.find(c); k != std::u32string_view::npos)
        return Extended{fallback_of(c), 0x13, static_cast<std::uint8_t>(0x20 + k)};
    return std::nullopt;
}

}  // namespace vellumrig_captions::cea608
