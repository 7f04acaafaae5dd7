// Small text rules shared by readers of several libraries: UTF-16 lengths of captions and mask texts, white space
// trimmed by each of the rules the readers keep, and the form of a font family name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro_core::text {

/// The UTF-16 code units of one character: 2 outside the Basic Multilingual Plane, else 1.
[[nodiscard]] std::size_t utf16_units(char32_t c);

/// The length of the text in UTF-16 code units, characters read as `kavro_core::utf8::decode` reads them: a
/// character outside the Basic Multilingual Plane counts 2, and each byte that starts no well-formed sequence
/// (an overlong form, a surrogate, a code point above U+10FFFF, a cut-off sequence) counts 1, as the U+FFFD it
/// becomes in the text engine's UTF-16 text. Offsets of found words and styled spans are counted by this rule.
[[nodiscard]] std::size_t utf16_length(std::string_view s);

/// The longest prefix of whole characters of `s` (read as `utf16_length` reads them) whose length in UTF-16 code
/// units is at most `limit`. A limit of 0 gives the empty text.
[[nodiscard]] std::string utf16_prefix(std::string_view s, std::size_t limit);

/// The text as UTF-16 code units, characters read as `utf16_length` reads them: each byte that starts no
/// well-formed sequence becomes one U+FFFD, so the result is `utf16_length(s)` units long and an offset into it is
/// an offset by that rule. Every UTF-8 to UTF-16 conversion (case mapping, segmentation, search) goes through it.
[[nodiscard]] std::u16string utf16(std::string_view s);

// Each trim returns a view into `s`. They differ in what counts as white space, so a reader keeps the rule of the
// format it reads.

/// The text without Unicode White_Space at either end ("\u00A0 a\u3000" gives "a").
[[nodiscard]] std::string_view trim(std::string_view s);
/// The text without Unicode White_Space at its end; its start is kept (" a " gives " a").
[[nodiscard]] std::string_view trim_end(std::string_view s);
/// The text without Unicode White_Space or U+FEFF at either end, as a script engine trims; a byte that is not
/// well-formed UTF-8 stops the trim on its side.
[[nodiscard]] std::string_view trim_white_or_bom(std::string_view s);
/// The text without the C locale's white space (space, tab, LF, VT, FF, CR) at either end; other bytes are kept,
/// so a no-break space stays.
[[nodiscard]] std::string_view trim_ascii(std::string_view s);
/// The text without spaces, tabs, LF or CR at either end (VT and FF are kept): what a person types in a field.
[[nodiscard]] std::string_view trim_space_tab_newline(std::string_view s);

/// True for a plausible font family name: not empty nor white space only, at most 60 UTF-16 code units, and
/// made only of letters, digits, spaces, apostrophes, ampersands, dots and hyphens ("Noto Sans", "M+ 1p" is not).
[[nodiscard]] bool is_font_family_name(std::string_view s);

/// The text with every occurrence of `what` (not empty) replaced by `with`, left to right, none overlapping.
[[nodiscard]] std::string replace_every(std::string_view text, std::string_view what, std::string_view with);

}  // namespace kavro_core::text
