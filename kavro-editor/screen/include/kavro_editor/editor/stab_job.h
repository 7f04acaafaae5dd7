#pragma once
// The reading of a clip's camera moves for stabilisation: one at a time for the open project
// (`EditorState::stab_job`), its path written into the clip when it ends.

#include <tl/expected.hpp>

#include "kavro_core/stabilize.h"
#include "kavro_editor/editor/clip_job.h"
#include "kavro_editor/editor/job_clip.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/error.h"

namespace kavro_editor::editor::details {

/// The reading at work.
struct StabJob {
    JobClip clip;  ///< the clip as the reading was asked for: the path lands on it wherever it is by the end
    clip_job::ClipJob<tl::expected<kavro_core::stabilize::StabilizePath, EditorError>> work;
};

}  // namespace kavro_editor::editor::details
