// The typed model of text items read from a layer's visual JSON ("glyphworks"), read in kavro-core, and their debug
// text forms.
#pragma once

#include "kavro_core/title_model/text.h"
#include "kavro_core/title_model/values.h"
#include "kavro_text/model/look.h"

#include <string>
#include <vector>

namespace kavro_text::model {

using kavro_core::title_model::Align;
using kavro_core::title_model::GlyphworksGraphic;
using kavro_core::title_model::LoopSlot;
using kavro_core::title_model::MotionTarget;
using kavro_core::title_model::PhaseSlot;
using kavro_core::title_model::StaggerOrder;
using kavro_core::title_model::StaggerSpec;
using kavro_core::title_model::TextCase;
using kavro_core::title_model::TextSpan;
using kavro_core::title_model::Typography;
using kavro_core::title_model::Vertical;

using kavro_core::title_model::MAX_SPANS;
using kavro_core::title_model::MAX_TEXT_UNITS;

using kavro_core::title_model::clamp;
using kavro_core::title_model::glyphworks_graphic_of;
using kavro_core::title_model::is_colour;
using kavro_core::title_model::is_font_family_name;
using kavro_core::title_model::loop_slot_of;
using kavro_core::title_model::motion_phase_of;
using kavro_core::title_model::normal_spans;
using kavro_core::title_model::opt;
using kavro_core::title_model::order_of;
using kavro_core::title_model::phase_slot_of;
using kavro_core::title_model::spans_of;
using kavro_core::title_model::target_named;
using kavro_core::title_model::typography_of;

/// Debug text forms naming every field in declaration order; distinct values give distinct texts.
[[nodiscard]] std::string text_form(const GlyphworksGraphic& g);
[[nodiscard]] std::string text_form(const Typography& t);
[[nodiscard]] std::string text_form(const std::vector<TextSpan>& spans);

}  // namespace kavro_text::model
