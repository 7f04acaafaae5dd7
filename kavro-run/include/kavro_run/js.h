// The script engine's text rules that scripts are read by: its white space, letters and numbers of any script,
// lengths and cuts in UTF-16 code units. Every character offset the script analysis hands on counts those units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::js {

/// True for the script engine's white space and line terminators: U+0009 to U+000D, U+0020, U+00A0, U+1680,
/// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF (U+0085 is none).
[[nodiscard]] bool is_space(char32_t c);

/// True for a letter or number character of any script (general categories L and N).
[[nodiscard]] bool is_alnum(char32_t c);

/// True for a number character (general category N: decimal digits, letter-like numerals, other numerals).
[[nodiscard]] bool is_digit(char32_t c);

/// True when some character of the text `is_digit`.
[[nodiscard]] bool has_digit(std::string_view text);

/// True when some character of the text `is_alnum`.
[[nodiscard]] bool has_alnum(std::string_view text);

/// UTF-16 code units as UTF-8 text; every unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string utf8_of(std::u16string_view units);

/// The last `count` UTF-16 code units of the text as UTF-8, a low surrogate left alone at the cut becoming
/// U+FFFD; the whole text when it is shorter.
[[nodiscard]] std::string tail16(std::string_view text, std::size_t count);

/// The text without `is_space` characters at either end.
[[nodiscard]] std::u16string_view trim(std::u16string_view units);
/// The same for UTF-8 text; a view into `text`.
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] inline std::string_view trim(const char* text) { return trim(std::string_view(text)); }
[[nodiscard]] inline std::string_view trim(const std::string& text) { return trim(std::string_view(text)); }

/// Every maximal run of `is_space` characters as one U+0020; nothing is trimmed ("  a\tb " gives " a b ").
[[nodiscard]] std::string collapse_spaces(std::string_view text);

/// The text without the characters at either end for which `is_alnum` is false; the inside is kept.
[[nodiscard]] std::string_view strip_non_alnum_edges(std::string_view text);

/// The pieces of the text between `is_space` characters, empty pieces dropped; views into `text`.
[[nodiscard]] std::vector<std::string_view> words(std::string_view text);

/// True when the first character of the text is an upper-case letter (general category Lu).
[[nodiscard]] bool starts_upper(std::string_view text);

/// The first `count` UTF-16 code units of the text; a high surrogate left alone by the cut becomes U+FFFD.
[[nodiscard]] std::string slice16(std::string_view text, std::size_t count);

/// The Unicode compatibility decomposition (NFKD) of the text.
[[nodiscard]] std::string nfkd(std::string_view text);

/// The Unicode compatibility composition (NFKC) of the text.
[[nodiscard]] std::string nfkc(std::string_view text);

/// The Unicode canonical composition (NFC) of the text.
[[nodiscard]] std::string nfc(std::string_view text);

/// Full lower case by the root locale's rules.
[[nodiscard]] std::string lower(std::string_view text);

/// The number of characters (Unicode scalar values) of the text.
[[nodiscard]] std::size_t char_count(std::string_view text);

}  // namespace kavro_run::js
