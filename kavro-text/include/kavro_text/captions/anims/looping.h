// Loops while a page is shown: pure functions of their parameters and the loop time (seconds since the page
// appeared times the loop speed), each making its own cycle from it.
#pragma once

#include "kavro_text/captions/anims/fx.h"

#include <optional>
#include <string_view>

namespace kavro_text::captions::anims::looping {

/// The loop of an implementation name (exact, case-sensitive), or nothing.
[[nodiscard]] std::optional<AnimFn> loop_impl(std::string_view name);

/// Every loop name, in table order.
[[nodiscard]] std::span<const std::string_view> names();

}  // namespace kavro_text::captions::anims::looping
