// Text helpers shared by the writers: Unicode-aware trimming and line splitting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellumrig_captions::detail {

/// `s` without Unicode white space at either end.
[[nodiscard]] std::string_view trim(std::string_view s);
/// `s` without Unicode white space at its end.
[[nodiscard]] std::string_view trim_end(std::string_view s);
/// The lines of `s` split at line feeds, one carriage return before a line feed dropped.
[[nodiscard]] std::vector<std::string_view> lines(std::string_view s);
/// Every occurrence of `from` in `s` replaced by `to`.
[[nodiscard]] std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace vellumrig_captions::detail
