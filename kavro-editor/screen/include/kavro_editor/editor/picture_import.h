#pragma once
// A picture of the user's own for a project setting (the canvas background, the cover): asked for with the
// picture dialog and imported into the project's media like an added file.

#include <optional>

#include "kavro_core/json.h"

namespace kavro_editor::editor {
class Session;
struct Services;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::picture_import {

/// Asks for a picture and imports it into the open project; its media entry, or none when the dialog was
/// cancelled or the file is not a picture the editor reads (then the status line says which pictures are).
[[nodiscard]] std::optional<kavro_core::json::Value> pick_picture(const Services& host, Session& session);

}  // namespace kavro_editor::editor::picture_import
