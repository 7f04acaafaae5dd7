// Small text rules shared by readers of several libraries: UTF-16 lengths of captions and mask texts, and the
// form of a font family name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro_core::text {

/// The longest prefix of whole characters of `s` whose length in UTF-16 code units is at most `limit` (a
/// character outside the Basic Multilingual Plane counts 2). A limit of 0 gives the empty text.
[[nodiscard]] std::string utf16_prefix(std::string_view s, std::size_t limit);

/// The text without Unicode white space at either end (a view into `s`).
[[nodiscard]] std::string_view trim(std::string_view s);

/// True for a plausible font family name: not empty nor white space only, at most 60 UTF-16 code units, and
/// made only of letters, digits, spaces, apostrophes, ampersands, dots and hyphens ("Noto Sans", "M+ 1p" is not).
[[nodiscard]] bool is_font_family_name(std::string_view s);

}  // namespace kavro_core::text
