// Text from file names, which may be any bytes: bytes that do not form valid UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kavro_core::detail {

/// The text with every byte that does not start a well-formed UTF-8 sequence replaced by U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

}  // namespace kavro_core::detail
