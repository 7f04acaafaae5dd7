// Fresh short ids for the things a document names: layers, music clips, effect clips, markers and groups.
#pragma once

#include <string>

namespace kavro_core::names {

/// A new short id: the current Unix time in milliseconds in base 36 (digits 0-9 then a-z, no leading zeros),
/// directly followed by 24 random bits from this thread's generator written the same way. Callers add their
/// prefix ("ov-", "music-", "fx-", "mk-"). Never fails.
[[nodiscard]] std::string short_id();

}  // namespace kavro_core::names
