// The original frame: a project made to take the frame of what is first imported into it keeps the frame shape
// and rate of that picture or video once it lands on an empty main track.
#pragma once

#include <optional>
#include <string>

#include "kavro_core/json.h"
#include "kavro_core/model.h"

namespace kavro_core::edits::original_frame {

/// What the first imported visual decides for its project's options.
struct FirstFrame {
    struct Shape {
        std::string orientation;           ///< "portrait" or "landscape"
        std::optional<std::string> frame;  ///< the frame to store; none for the orientation's default
        bool operator==(const Shape&) const = default;
    };
    /// None when the visual's stored size names no frame (the shape is left as it is).
    std::optional<Shape> shape;
    /// Set when the visual stores a rate: the nearest frame rate to store, none for the default 30.
    std::optional<std::optional<double>> frame_rate;
    bool operator==(const FirstFrame&) const = default;
};

/// The frame shape and rate the first imported visual gives: the orientation and the frame nearest to its stored
/// size, and the frame rate nearest to its stored rate.
[[nodiscard]] FirstFrame first_frame_of(const model::Visual& first);

/// Takes the first imported visual's frame shape and rate into the stored project's options when they ask for the
/// original frame ("frameOriginal": true) and the main track shows no picture yet (`shows_picture` false): the
/// orientation and the frame nearest to its stored size (no "frame" for the orientation's default), the frame
/// rate nearest to its stored rate (no "frameRate" for 30), and "frameOriginal" removed. A project without
/// options gets "options": null, as its saved form has it. Keys are set in place and removed by swap removal.
void adopt_original_frame(json::Object& project, const model::Visual& first, bool shows_picture);

/// The same rule on the open document's options; true when they asked for the original frame and took it.
bool adopt_original_frame(model::Options& options, const model::Visual& first, bool shows_picture);

}  // namespace kavro_core::edits::original_frame
