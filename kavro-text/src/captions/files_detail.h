// Text helpers shared by the caption file readers and writers.
#pragma once

#include <string>
#include <string_view>

namespace kavro_text::captions::files::detail {

/// The words of `s` (split at runs of Unicode white space) joined by single spaces.
[[nodiscard]] std::string collapsed(std::string_view s);

/// Seconds to whole milliseconds, halves up: floor(t × 1000 + 0.5).
[[nodiscard]] double to_ms(double t);

}  // namespace kavro_text::captions::files::detail
