// The archive clients' patterns are written with "(?-u:\b)", an ASCII word boundary (a letter of another script
// next to a word counts as a boundary); the pattern engine's own "\b" is Unicode-aware.
#pragma once

#include <string>
#include <string_view>

namespace kavro_net::sources::detail {

/// The lookarounds that make an ASCII word boundary.
[[nodiscard]] const std::string& ascii_boundary();
/// The pattern source with every "(?-u:\b)" made an ASCII word boundary.
[[nodiscard]] std::string with_ascii_boundaries(std::string_view source);

}  // namespace kavro_net::sources::detail
