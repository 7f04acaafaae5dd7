// The block sizes and control codes of an EBU subtitling file, shared by its reader, its writer and its text
// fields' character set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumrig_captions::stl::blocks {

inline constexpr std::size_t GSI_SIZE = 1024;
inline constexpr std::size_t TTI_SIZE = 128;
inline constexpr std::size_t TF_SIZE = 112;
inline constexpr std::uint8_t ITALIC_ON = 0x80;
inline constexpr std::uint8_t ITALIC_OFF = 0x81;
inline constexpr std::uint8_t UNDERLINE_ON = 0x82;
inline constexpr std::uint8_t UNDERLINE_OFF = 0x83;
inline constexpr std::uint8_t LINE_BREAK = 0x8A;
inline constexpr std::uint8_t UNUSED_SPACE = 0x8F;
/// The hour byte of a time code in or out is written no higher than this: every time from this hour on is written
/// as it, so a time code at it says no hour a reader can trust.
inline constexpr std::int64_t HOUR_CEILING = 255;

}  // namespace vellumrig_captions::stl::blocks
