// Live layers (titles, shapes and charts drawn by the text engine): the visual they carry, the frame they are
// sized against and how a layer follows a new recipe. A layer keeps the drawn content's pixel size in its visual
// and a transform scale that makes the content show at that pixel size in a frame of 1080 pixels on its short
// side; a new recipe (other words, another font size) keeps the user's own scaling by multiplying the scale by
// the change of the natural scale.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"

#include <string>
#include <string_view>
#include <utility>

namespace kavro_core::edits::live_text {

/// The pixel size the live layers of a project of this frame ("16:9", "9:16", "4:5" …) are laid out in: the short
/// side 1080, the long side the even number nearest 1080 × ratio ("16:9" gives 1920 × 1080).
[[nodiscard]] std::pair<double, double> frame_pixels(std::string_view frame);

/// The drawn content's pixel size a live layer's visual keeps ("width" × "height"); 0 for a side not stored as a
/// number.
[[nodiscard]] std::pair<double, double> content_size(const model::Visual& visual);

/// The content's width over the width it has when fitted whole into the frame: w ÷ min(fw, w × fh ÷ h).
[[nodiscard]] double natural_scale(double w, double h, double fw, double fh);

/// The short name of a title: its first four words joined by single spaces, cut to 40 UTF-16 units.
[[nodiscard]] std::string live_text_name(std::string_view text);

/// The visual of a new live text layer holding `recipe`, its drawn content `width` × `height` pixels.
[[nodiscard]] model::Visual live_text_visual(std::string_view visual_id, const json::Value& recipe, double width,
                                             double height);
/// The visual of a new live layer (text or shape) named `name`: `live_text_visual` with a name of the caller's.
[[nodiscard]] model::Visual live_visual(std::string_view visual_id, std::string_view name, const json::Value& recipe,
                                        double width, double height);

/// The stored transform scale of a new layer of content `width` × `height` in a project of `frame`: its natural
/// scale limited to 0.05 … 5.
[[nodiscard]] double first_scale(double width, double height, std::string_view frame);

/// Sets the layer's "transform" to the scale at the centre, unturned (as a new live layer starts).
void place_centred(overlays::Overlay& layer, double scale);

/// The layer with `recipe` as its graphic, measured `width` × `height` pixels: visual size and short name
/// renewed, the transform scale (and "scaleY", and the keyed scales) multiplied by the change of natural scale
/// between `old_frame` and `new_frame` (the same frame when only the recipe changed).
[[nodiscard]] overlays::Overlay with_live_recipe(overlays::Overlay layer, const json::Value& recipe,
                                                 std::string_view old_frame, std::string_view new_frame, double width,
                                                 double height);

/// The layer's live recipe when it is a text title ("kind" "glyphworks"); null otherwise.
[[nodiscard]] const json::Value* title_recipe(const overlays::Overlay& layer);

}  // namespace kavro_core::edits::live_text
