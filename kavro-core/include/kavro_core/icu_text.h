// UTF-8 text handed to ICU (case mapping, normalisation, segmentation) read by the one rule of
// `kavro_core::text::utf16`, so that ICU's offsets and results agree with every other count of the same text.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace kavro_core::icu_text {

/// `text::utf16(s)` as an ICU string: each byte that starts no well-formed sequence is one U+FFFD (ICU's own
/// reading makes one U+FFFD of a whole cut-off sequence).
[[nodiscard]] icu::UnicodeString from_utf8(std::string_view s);

/// Full lower case by the root locale's rules (so "ÉTÉ" becomes "été" whatever the machine's locale), as UTF-8.
[[nodiscard]] std::string lower(std::string_view s);

}  // namespace kavro_core::icu_text
