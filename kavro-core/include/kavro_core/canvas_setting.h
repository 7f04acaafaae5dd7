// The project's canvas setting (what fills the frame around pictures of another shape) as the settings page and
// the ratio switch see it: each member viewed in place as stored, so a page shows and keeps what the user chose
// even where the drawn canvas (`looks::canvas_of`) would fall back.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::canvas_setting {

struct Setting {
    std::optional<std::string_view> background;     ///< "background": "black", "color", "image", "blur" …
    std::optional<std::string_view> color;          ///< "color" of a coloured background
    const json::Object* image = nullptr;            ///< "image" when it is an object
    std::optional<std::string_view> image_creator;  ///< the picture's "creatorName"
    std::optional<double> blur;                     ///< "blur": the strength of a blurred background, any number
};

/// The members of a canvas value; all absent when it is not an object (or null).
[[nodiscard]] Setting setting_of(const json::Value* canvas);

}  // namespace kavro_core::canvas_setting
