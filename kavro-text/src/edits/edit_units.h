// The length of a title's text as its spans count it, shared by the span edits and the recipe edits.
#pragma once

#include <kavro_core/text.h>

#include <cstddef>
#include <string_view>

namespace kavro_text::edits {

inline std::size_t edit_units(std::string_view s) { return kavro_core::text::utf16_length(s); }

}  // namespace kavro_text::edits
