// Reading decimal numbers from text the way the CSS-like readers of fonts, colours and filters need.
#pragma once

#include <optional>
#include <string_view>

namespace kavro_text::detail {

/// The whole text as a decimal floating-point number (optional sign, digits with an optional fraction, an
/// optional exponent; also "inf" and "nan"); none when anything else is in it. Values beyond the float range
/// become infinities.
[[nodiscard]] std::optional<float> read_float(std::string_view s);

}  // namespace kavro_text::detail
