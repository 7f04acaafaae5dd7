// The named character references of HTML ("&eacute;"), as WebVTT cue text takes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vellumrig_captions::detail {

/// The longest name of a named reference ("CounterClockwiseContourIntegral"), in bytes.
inline constexpr std::size_t HTML_NAME_MAX = 31;

/// The characters (UTF-8) the named reference `name` stands for ("eacute" is "é"), compared exactly; nothing for a
/// name HTML has no reference of.
[[nodiscard]] std::optional<std::string_view> html_named(std::string_view name);

}  // namespace vellumrig_captions::detail
