// How a text is painted apart from its typography: the look's typed model, read in kavro-core.
#pragma once

#include "kavro_core/title_model/look.h"

namespace kavro_text::model {

using kavro_core::title_model::Bevel;
using kavro_core::title_model::Extrude;
using kavro_core::title_model::GlitchLook;
using kavro_core::title_model::GlowLayer;
using kavro_core::title_model::Paint;
using kavro_core::title_model::PaintLinear;
using kavro_core::title_model::PaintNone;
using kavro_core::title_model::PaintRadial;
using kavro_core::title_model::PaintSolid;
using kavro_core::title_model::ShadowLayer;
using kavro_core::title_model::Shine;
using kavro_core::title_model::Stop;
using kavro_core::title_model::StrokeLayer;
using kavro_core::title_model::StrokeStyle;
using kavro_core::title_model::TextBackground;
using kavro_core::title_model::TextLook;
using kavro_core::title_model::TextureLayer;

using kavro_core::title_model::glow_of;
using kavro_core::title_model::look_of;
using kavro_core::title_model::paint_of;
using kavro_core::title_model::shadow_of;
using kavro_core::title_model::stops_of;
using kavro_core::title_model::stroke_of;

}  // namespace kavro_text::model
