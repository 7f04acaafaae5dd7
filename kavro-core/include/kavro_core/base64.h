// Base64: pictures in data addresses, cursor pictures of a recording, audio of a speech service, pictures in library
// answers and feedback, release signatures.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::base64 {

/// The bytes of standard base64 (the "+" and "/" alphabet) with its "=" padding required, no white space and the
/// bits the padding leaves over zero (one text for each byte string); none for any other text, the empty text
/// included, and for a text of more than `limit` bytes.
[[nodiscard]] std::optional<std::string> decode(std::string_view text,
                                                std::size_t limit = std::numeric_limits<std::size_t>::max());

/// Standard base64 of `bytes` with "=" padding.
[[nodiscard]] std::string encode(std::string_view bytes);

}  // namespace kavro_core::base64
