// Text from outside (file names, command-line arguments, media tags) may be any bytes: the one place where bytes
// that do not form well-formed UTF-8 become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro_core::utf8 {

/// The text with every byte that does not start a well-formed UTF-8 sequence replaced by U+FFFD. Overlong
/// forms, UTF-16 surrogates (U+D800–U+DFFF), code points above U+10FFFF and cut-off sequences are not
/// well-formed; each of their bytes is replaced on its own.
[[nodiscard]] std::string lossy(std::string_view bytes);

/// A character of UTF-8 text and the byte after it.
struct Decoded {
    char32_t c;
    std::size_t next;
};
/// The character starting at byte `at` (< the text's size); a byte that starts no well-formed sequence reads as
/// U+FFFD one byte long.
[[nodiscard]] Decoded decode(std::string_view text, std::size_t at);

/// Appends the character in UTF-8; a UTF-16 surrogate or a value above U+10FFFF is appended as U+FFFD.
void append(std::string& out, char32_t c);

/// The number of characters `decode` reads from the text (each byte that starts no well-formed sequence one).
[[nodiscard]] std::size_t decoded_count(std::string_view text);

/// The number of characters (Unicode scalar values) of well-formed UTF-8 text.
[[nodiscard]] std::size_t count(std::string_view text);
/// The last `n` characters of well-formed UTF-8 text (all of it when it has no more).
[[nodiscard]] std::string_view last(std::string_view text, std::size_t n);
/// The first `n` characters of well-formed UTF-8 text (all of it when it has no more).
[[nodiscard]] std::string_view first(std::string_view text, std::size_t n);

/// Whether the character steers the direction of the text around it: U+061C, U+200E, U+200F, U+202A–U+202E and
/// U+2066–U+2069.
[[nodiscard]] bool steers_direction(char32_t c);

/// How many characters of an outside text `quotable` keeps: a name or a path still reads whole, a flood does not.
inline constexpr std::size_t QUOTED_CHARACTERS = 80;

/// Outside text (a name, an argument, a path a caller sent) made fit to repeat inside a sentence or a log line:
/// bytes that start no well-formed sequence read as U+FFFD; line breaks and tabs are shown as \n, \r and \t, every
/// other control character (C0, DEL, C1), the line and paragraph separators and the characters that steer the
/// direction of text (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069) as a backslash, "u" and four hex digits, so
/// none of them can break the line or turn what follows around; a text of more than `most` characters keeps its first
/// two thirds and its last third of them with "…" between.
[[nodiscard]] std::string quotable(std::string_view text, std::size_t most = QUOTED_CHARACTERS);

}  // namespace kavro_core::utf8
