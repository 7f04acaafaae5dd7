// The original frame: a project made to take the frame of what is first imported into it keeps the frame shape
// and rate of that picture or video once it lands on an empty main track.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

namespace kavro_core::edits::original_frame {

/// Takes the first imported visual's frame shape and rate into the stored project's options when they ask for the
/// original frame ("frameOriginal": true) and the main track shows no picture yet (`shows_picture` false): the
/// orientation and the frame nearest to its stored size (no "frame" for the orientation's default), the frame
/// rate nearest to its stored rate (no "frameRate" for 30), and "frameOriginal" removed. A project without
/// options gets "options": null, as its saved form has it. Keys are set in place and removed by swap removal.
void adopt_original_frame(json::Object& project, const model::Visual& first, bool shows_picture);

}  // namespace kavro_core::edits::original_frame
