#pragma once
// The draft of the project settings dialog: what the user chose, applied only when saved (`Session`), and the
// pixel size of a frame shape.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_core/json.h"

namespace kavro_editor::editor {

/// The draft of the project settings dialog: what the user chose, applied only when saved.
struct PsDraft {
    std::string name;
    std::string shape;       ///< a preset frame, a custom "W:H", or "original"
    std::string resolution;  ///< "720p" or "1080p"
    std::string custom_width;
    std::string custom_height;
    std::optional<kavro_core::json::Value> background;  ///< the canvas object chosen here
    double frame_rate = 30;
    bool fit = false;
    bool canvas_touched = false;
    bool wants_picture = false;
};

namespace project_settings {

/// The pixel size a shape gets at a resolution ("720p", else 1080 lines): the short side is the line count, the
/// long side the nearest even number to it times the ratio.
[[nodiscard]] std::pair<double, double> pixel_size(std::string_view shape, std::string_view resolution);

}  // namespace project_settings

}  // namespace kavro_editor::editor
