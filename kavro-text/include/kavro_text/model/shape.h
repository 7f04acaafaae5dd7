// The typed model of shape items read from a layer's visual JSON ("glyphworks-shape"), read in kavro-core, and
// their debug text form.
#pragma once

#include "kavro_core/title_model/shape.h"
#include "kavro_text/model.h"
#include "kavro_text/model/look.h"

#include <string>

namespace kavro_text::model {

using kavro_core::title_model::GlyphworksShapeGraphic;
using kavro_core::title_model::ShapeShadow;
using kavro_core::title_model::ShapeStroke;
using kavro_core::title_model::ShapeTexture;

using kavro_core::title_model::glyphworks_shape_of;

/// Debug text form naming every field in declaration order; distinct shapes give distinct texts.
[[nodiscard]] std::string text_form(const GlyphworksShapeGraphic& s);

}  // namespace kavro_text::model
