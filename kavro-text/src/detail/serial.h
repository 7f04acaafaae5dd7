// Serial numbers that identify faces and font books in the process-wide caches: never reused, unlike addresses.
#pragma once

#include <cstdint>

namespace kavro_text::detail {

/// A number no earlier call returned.
[[nodiscard]] std::uint64_t next_serial();

}  // namespace kavro_text::detail
