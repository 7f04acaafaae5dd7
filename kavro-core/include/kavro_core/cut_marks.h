// Weak cuts: main-track cuts whose picture is missing or was marked weak.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_core/model.h"

namespace kavro_core::cut_marks {

/// True for a cut that is not a gap and either has no visual, keeps "weak": true, or whose visual keeps a
/// "vision" object with "keep": false. A gap is never weak.
[[nodiscard]] bool is_weak_cut(const model::Item& cut);

/// Why a cut's picture was marked weak, from its kept "weakReason": "close-up", "repeat", "reject", another text
/// (`Other`), or none when absent or not text.
enum class WeakReason : std::uint8_t { None, CloseUp, Repeat, Reject, Other };
[[nodiscard]] WeakReason weak_reason(const model::Item& cut);

/// The words of the cut's line of the script: the "text" of its kept "item" object, viewed in place (possibly
/// empty); none when it has no such object or the words are not text.
[[nodiscard]] std::optional<std::string_view> script_line(const model::Item& cut);

}  // namespace kavro_core::cut_marks
