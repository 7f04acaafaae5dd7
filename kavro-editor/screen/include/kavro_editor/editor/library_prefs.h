#pragma once
// The preference lists a library tab of the editor keeps while a project is open.

#include "kavro_core/json.h"

namespace kavro_editor::editor {

/// Preference lists of a library tab ("stickers", "effects", …) with their changed mark.
struct LibraryPrefs {
    kavro_core::json::Value lists;  ///< the preference value as stored (null when absent)
    bool changed = false;
};

}  // namespace kavro_editor::editor
