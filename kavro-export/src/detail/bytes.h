// Little-endian integers in byte strings, as the sound files and the kept-sound cache write them.
#pragma once

#include <cstdint>
#include <string>

namespace kavro_export::detail {

/// Appends the low `bytes` bytes of `x` to `out`, least significant first.
inline void put_le(std::string& out, std::uint64_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
}

}  // namespace kavro_export::detail
