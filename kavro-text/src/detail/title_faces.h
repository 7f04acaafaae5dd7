#pragma once
// The faces of the default title family the library carries in itself (every weight and its italics), so that a
// title's weight changes its letters on any machine.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kavro_text::detail {

/// The family name the carried faces are registered under.
inline constexpr std::string_view TITLE_FAMILY = "Montserrat";

struct TitleFace {
    std::span<const std::uint8_t> bytes;  ///< the font file, kept for the program's life
    float weight;                         ///< 100 … 900
    bool italic;
};

/// Every carried face; empty when the build had none of them.
[[nodiscard]] std::vector<TitleFace> title_faces();

}  // namespace kavro_text::detail
