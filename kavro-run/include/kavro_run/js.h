// The script engine's text rules that scripts are read by: its white space and its UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro_run::js {

/// True for the script engine's white space and line terminators: U+0009 to U+000D, U+0020, U+00A0, U+1680,
/// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
[[nodiscard]] bool is_space(char32_t c);

/// True for Unicode letters and numbers (general categories L and N).
[[nodiscard]] bool is_alnum(char32_t c);

/// UTF-16 code units as UTF-8 text; every unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string utf8_of(std::u16string_view units);

/// The first `count` UTF-16 code units of the text as UTF-8, a high surrogate left alone at the cut becoming
/// U+FFFD; the whole text when it is shorter.
[[nodiscard]] std::string slice16(std::string_view text, std::size_t count);

/// The last `count` UTF-16 code units of the text as UTF-8, a low surrogate left alone at the cut becoming
/// U+FFFD; the whole text when it is shorter.
[[nodiscard]] std::string tail16(std::string_view text, std::size_t count);

/// The text without `is_space` characters at either end.
[[nodiscard]] std::u16string_view trim(std::u16string_view units);

}  // namespace kavro_run::js
