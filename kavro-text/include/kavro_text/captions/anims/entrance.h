// Page entrances: whole-page effects, staggered effects (words or letters one after another) and letter
// effects with their own timing, each a pure function of its parameters and the progress through the entrance.
#pragma once

#include "kavro_text/captions/anims/fx.h"

#include <optional>
#include <string_view>

namespace kavro_text::captions::anims::entrance {

/// The entrance of an implementation name (exact, case-sensitive), or nothing.
[[nodiscard]] std::optional<AnimFn> in_impl(std::string_view name);

/// Every entrance name, in table order.
[[nodiscard]] std::span<const std::string_view> names();

}  // namespace kavro_text::captions::anims::entrance
