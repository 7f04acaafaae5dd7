// Stable 64-bit hashes for cache keys that must agree between runs and machines.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavro_core::hash {

/// SipHash-1-3 with both 64-bit keys zero over the bytes.
[[nodiscard]] std::uint64_t siphash13(std::string_view bytes);

/// The key of a text: SipHash-1-3 (keys zero) over its bytes followed by one 0xFF byte.
[[nodiscard]] std::uint64_t text_key(std::string_view text);

}  // namespace kavro_core::hash
