// Text helpers shared by the readers and writers: Unicode-aware trimming and line splitting.
#pragma once

#include <cstdint>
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
/// Length in bytes of the Unicode white-space character that starts at byte `i` of `s`, or 0.
[[nodiscard]] std::size_t space_at(std::string_view s, std::size_t i);
/// The runs of `s` between Unicode white space, in order (no empty runs).
[[nodiscard]] std::vector<std::string_view> words(std::string_view s);
/// Appends the UTF-8 form of the code point `c` to `out`.
void append_utf8(std::string& out, std::int32_t c);
/// Appends a character of a caption's own text to a cue's text: "<", ">", "&" and "{" as references, so that they
/// are never taken for markup or an override block, anything else as UTF-8.
void append_text_char(std::string& out, std::int32_t c);
/// `s` with every invalid UTF-8 sequence replaced by U+FFFD.
[[nodiscard]] std::string utf8_repaired(std::string_view s);
/// Every occurrence of `from` in `s` replaced by `to`.
[[nodiscard]] std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace vellumrig_captions::detail
