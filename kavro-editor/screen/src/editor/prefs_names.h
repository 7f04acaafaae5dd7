#pragma once
// What the editor's preferences reader (prefs.cpp) and writer (prefs_put.cpp) share: the stored names of the
// sizes and guide kinds, and the editor's flags as they stand.

#include <array>
#include <string_view>

#include "kavro_editor/editor/prefs.h"

namespace kavro_editor::editor::prefs::names {

// The stored names of the row and waveform sizes, by their enumeration's value.
inline constexpr std::array<std::string_view, 3> TRACK_SIZES = {"short", "default", "tall"};
inline constexpr std::array<std::string_view, 3> WAVE_SIZES = {"small", "default", "large"};
// The stored names of the framing guides' kinds, by their enumeration's value.
inline constexpr std::array<std::string_view, 4> GUIDE_KINDS = {"safe", "tiktok", "shorts", "reels"};

// The editor's flags as the parts hold them now.
inline EditorFlags flags_now(const Parts& p) {
    return flags_of(p.editing, p.tools, p.track_size, p.wave_size, p.lane_sizes);
}

}  // namespace kavro_editor::editor::prefs::names
