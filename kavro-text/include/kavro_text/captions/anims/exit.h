// Page exits: the built-in exits and any entrance played backwards ("rev:" and its name).
#pragma once

#include "kavro_text/captions/anims/fx.h"

#include <optional>
#include <string_view>

namespace kavro_text::captions::anims::exit {

/// An exit function is called with the exit progress p; a reversed entrance with 1 − p.
struct ExitFn {
    enum class Kind : std::uint8_t { Reversed = 0, Exit = 1 };
    Kind kind = Kind::Exit;
    AnimFn run = nullptr;
};

/// The exit of an implementation name (exact, case-sensitive), or nothing.
[[nodiscard]] std::optional<ExitFn> resolve_exit(std::string_view name);

/// Every built-in exit name, in table order.
[[nodiscard]] std::span<const std::string_view> names();

}  // namespace kavro_text::captions::anims::exit
