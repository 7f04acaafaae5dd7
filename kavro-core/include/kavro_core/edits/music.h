// Edits of music and sound clips.
//
// An operation given a list it may take over (`std::move(list)`) takes it only when it returns a changed list;
// when it refuses, the list is left as it was. Given a list to keep, it works on a copy.
#pragma once

#include "kavro_core/music.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::edits::music {

/// Splits the first clip with `id` at `time`, the second piece taking `second_id`. The pieces meet at `time`
/// rounded to the microsecond; the first keeps the id and loses its fade-out, the second loses its fade-in and
/// its track offset moves on by the time played before the split. Nothing when no clip has the id or either piece
/// would be shorter than 0.499999 s (measured with the unrounded time).
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> split_clip(
    lists::List<kavro_core::music::MusicClip>&& clips, std::string_view id, std::string second_id, double time);
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> split_clip(
    const lists::List<kavro_core::music::MusicClip>& clips, std::string_view id, std::string second_id, double time);

}  // namespace kavro_core::edits::music
