// CEA-608 line-21 characters: the standard, special and extended sets as Unicode, in both directions.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace vellumrig_captions::cea608 {

/// One byte of the standard set, 0x20–0x7F.
struct Standard {
    std::uint8_t byte = 0x20;
    bool operator==(const Standard&) const = default;
};
/// A special character: 0x11 and 0x30–0x3F.
struct Special {
    std::uint8_t first = 0x11;
    std::uint8_t second = 0x30;
    bool operator==(const Special&) const = default;
};
/// An extended character (0x12 or 0x13 and 0x20–0x3F) with the standard byte sent before it for receivers that lack
/// the extended set; the extended character then overwrites it.
struct Extended {
    std::uint8_t fallback = 0x20;
    std::uint8_t first = 0x12;
    std::uint8_t second = 0x20;
    bool operator==(const Extended&) const = default;
};
using Encoded = std::variant<Standard, Special, Extended>;

/// The encoding of a code point; nothing for a character line 21 cannot show. A tab is a space, U+02BC and U+2019
/// are the apostrophe, an en dash is "-".
[[nodiscard]] std::optional<Encoded> encode_char(char32_t c);

/// The character of a standard byte 0x20–0x7F (0x2A is á, 0x7F the full block).
[[nodiscard]] char32_t standard_char(std::uint8_t byte);
/// The character of special code 0x30–0x3F.
[[nodiscard]] char32_t special_char(std::uint8_t second);
/// The character of extended code `first` 0x12 or 0x13 and `second` 0x20–0x3F.
[[nodiscard]] char32_t extended_char(std::uint8_t first, std::uint8_t second);

/// Whether a code word (parity bits ignored) puts text on screen: characters, or an End Of Caption that shows the
/// memory loaded before it. A word that only erases, moves the cursor or sets a mode does not.
[[nodiscard]] constexpr bool shows_text(std::uint8_t b1, std::uint8_t b2) {
    const auto c1 = static_cast<std::uint8_t>(b1 & 0x7F);
    const auto c2 = static_cast<std::uint8_t>(b2 & 0x7F);
    return c1 >= 0x20 || ((c1 == 0x14 || c1 == 0x15) && c2 == 0x2F);
}

}  // namespace vellumrig_captions::cea608
