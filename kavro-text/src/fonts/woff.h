// WOFF and WOFF2 unpacking into sfnt bytes.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavro_text::fonts::woff {

/// A WOFF 1.0 file as sfnt bytes; the error begins "WOFF: ".
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, std::string> unpack_woff1(std::span<const std::uint8_t> d);
/// A WOFF 2.0 file as sfnt bytes; the error begins "WOFF2: ".
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, std::string> unpack_woff2(std::span<const std::uint8_t> d);

}  // namespace kavro_text::fonts::woff
