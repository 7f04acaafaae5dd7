// The 5-5-5 colour bin of a pixel: the palette's histogram and its look-up are indexed by it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavro_export::gif::detail {

inline std::size_t bin_of(const std::uint8_t* px) {
    return (std::size_t{px[0]} >> 3) << 10 | (std::size_t{px[1]} >> 3) << 5 | (std::size_t{px[2]} >> 3);
}

}  // namespace kavro_export::gif::detail
