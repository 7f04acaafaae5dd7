#pragma once
// The preference lists a library tab of the editor keeps while a project is open.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_editor::editor {

/// Preference lists of a library tab ("stickers", "effects", …) with their changed mark.
struct LibraryPrefs {
    kavro_core::json::Value lists;  ///< the preference value as stored (null when absent)
    bool changed = false;
};

/// The ids under "favourites" or "recent" (newest first) of the stored lists; texts only, empty when absent.
[[nodiscard]] std::vector<std::string> favourites(const LibraryPrefs& prefs);
[[nodiscard]] std::vector<std::string> recent(const LibraryPrefs& prefs);
/// Removes every copy of `id` from the favourites when they hold it, else puts it first, keeping at most `kept`
/// (the oldest dropped); marks the lists changed.
void toggle_favourite(LibraryPrefs& prefs, std::string_view id,
                      std::size_t kept = std::numeric_limits<std::size_t>::max());
/// Puts `id` first in the recent list (once), keeping at most 20; marks the lists changed.
void note_recent(LibraryPrefs& prefs, std::string_view id);

/// The font families the font lists keep in the text panel's lists: the favourites ("fontFavourites", newest
/// first, no limit) and the recently chosen ("fontRecent", newest first, at most 8).
[[nodiscard]] std::vector<std::string> font_favourites(const LibraryPrefs& prefs);
[[nodiscard]] std::vector<std::string> font_recent(const LibraryPrefs& prefs);
/// Removes every copy of `family` from the font favourites when they hold it, else puts it first; marks the lists
/// changed.
void toggle_font_favourite(LibraryPrefs& prefs, std::string_view family);
/// Puts `family` first in the recent fonts (once), keeping at most 8; marks the lists changed.
void note_recent_font(LibraryPrefs& prefs, std::string_view family);

}  // namespace kavro_editor::editor
