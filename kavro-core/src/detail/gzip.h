// gzip streams (RFC 1952) through zlib.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::detail {

/// One gzip member of the bytes: no file name, no comment, deflate at `level`. None when zlib fails.
[[nodiscard]] std::optional<std::string> gzip(std::string_view bytes, int level);

/// The bytes of every member of a gzip stream, in order. None for a damaged or truncated stream, trailing
/// bytes that are not another member, or output longer than `max_out`.
[[nodiscard]] std::optional<std::string> gunzip(std::string_view stream, std::size_t max_out);

}  // namespace kavro_core::detail
