// Reading helpers shared by the music records.
#pragma once

#include "detail/record_text.h"
#include "kavro_core/music.h"

namespace kavro_core::music::detail {

/// Times of music clips closer than this differ by rounding, not by editing (seconds).
inline constexpr double TOLERANCE = 0.000001;

/// Where a strict read takes its value from; arrays longer than expected fail differently in text.
enum class From { Value, Text };

[[nodiscard]] json::Read<MusicLicense> read_license(const json::Value& v, From from);
[[nodiscard]] json::Read<MusicTrack> read_track(json::Value&& v, From from);

/// Declared keys of the object at `path` inside a track (the licence is the only nested record).
[[nodiscard]] bool track_declares(json::detail::KeyPath path, std::string_view key);
/// Declared keys of a volume key object at `path` (only the empty path is one).
[[nodiscard]] bool volume_key_declares(json::detail::KeyPath path, std::string_view key);

/// A JSON integer from 0 to `max`; a float fails as a wrong type, an integer out of range as an invalid value.
[[nodiscard]] json::Read<std::uint64_t> read_unsigned(const json::Value& v, std::uint64_t max,
                                                      std::string_view expected);

/// The number of Unicode scalar values of UTF-8 text.
[[nodiscard]] std::size_t char_count(std::string_view s);

/// An object member, or null when absent.
[[nodiscard]] inline const json::Value* member(const json::Object& o, std::string_view key) {
    return o.if_contains(key);
}

}  // namespace kavro_core::music::detail
