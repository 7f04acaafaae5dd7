// The typed model of text items read from a layer's visual JSON.
#pragma once

namespace kavro_text::model {

/// The order in which the groups of a motion target (lines, words, characters) start one after another.
enum class StaggerOrder { Forward, Reverse, Ltr, Rtl, CenterOut, EdgesIn, Random };

}  // namespace kavro_text::model
