// Reading the table directory of sfnt data (a single font or a collection) and big-endian values in tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavro_text::fonts::sfnt {

inline std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    return at + 2 <= d.size() ? static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]) : 0;
}
inline std::int16_t i16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::int16_t>(u16(d, at));
}
inline std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return at + 4 <= d.size() ? (std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 |
                                 std::uint32_t{d[at + 2]} << 8 | std::uint32_t{d[at + 3]})
                              : 0;
}
inline float fixed16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<float>(static_cast<std::int32_t>(u32(d, at))) / 65536.0f;
}

/// Checks that the face at `index` has a readable table directory whose tables lie inside the data. The error
/// is the reason in a few words ("unknown magic", "face index out of bounds", "malformed table directory").
[[nodiscard]] std::optional<std::string> check(std::span<const std::uint8_t> data, std::uint32_t index);

/// The bytes of one table of the face at `index`; empty when absent. Call only after `check` passed.
[[nodiscard]] std::span<const std::uint8_t> table(std::span<const std::uint8_t> data, std::uint32_t index,
                                                  std::string_view tag);

/// The (min, max) of the first "wght" axis of an "fvar" table, when it has one.
[[nodiscard]] std::optional<std::pair<float, float>> wght_axis(std::span<const std::uint8_t> fvar);

}  // namespace kavro_text::fonts::sfnt
