#pragma once
// What an adjustment layer's Auto adjust reads: the layer has no picture of its own, so the project's frames under
// it are drawn without it across its span and measured like a clip's pictures.

#include <memory>
#include <optional>
#include <string_view>

#include "kavro_editor/editor/look_work.h"

namespace kavro_editor::editor {
class SessionClips;
}

namespace kavro_editor::editor::colour {

/// The frames drawn across an adjustment layer's span.
inline constexpr int UNDER_FRAMES = 10;

/// The read of adjustment layer `id`: the open project without that layer, drawn small at ten times across its
/// span on the job. None when there is no such adjustment layer.
[[nodiscard]] std::optional<look_work::LookRead> under_read(const SessionClips& session, std::string_view id);

/// Auto adjust of adjustment layer `id` from what lies under it, on the colour job, as one step "Auto adjust".
/// `looks` is the colour pages' job, made here when there is none yet. Says why not; true when the reading started.
bool auto_adjust_under(SessionClips& session, std::shared_ptr<look_work::LookWork>& looks, std::string_view id);

}  // namespace kavro_editor::editor::colour
