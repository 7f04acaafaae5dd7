// libzip error texts.
#pragma once

#include <string>

namespace kavro_core::transfer::detail {

/// The text of an error code that `zip_open` reported.
[[nodiscard]] std::string zip_open_error_text(int code);

}  // namespace kavro_core::transfer::detail
