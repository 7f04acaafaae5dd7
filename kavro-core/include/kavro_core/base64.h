// Base64 of outside texts (cursor pictures of a recording, audio of a speech service).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::base64 {

/// The bytes of standard base64 (the "+" and "/" alphabet) with its "=" padding required and no white space; none
/// for any other text, the empty text included.
[[nodiscard]] std::optional<std::string> decode(std::string_view text);

}  // namespace kavro_core::base64
