#pragma once
// The two pictures a transition preview plays between: the thumbnails of the cuts on either side of a cut point.

#include <cstddef>

#include "kavro_editor/editor/transition_previews.h"

namespace kavro_editor::editor::media {
class EditorMedia;
}

namespace kavro_editor::editor {

class Session;

/// The sides of a preview of cut point `cut`: the thumbnails of cut `cut` − 1 (none for cut 0) and of cut `cut`
/// once their pixels are in memory (a miss asks `media` for them); a cut without one gives a side without a picture.
[[nodiscard]] transitions::preview::Sides preview_sides(const Session& session, media::EditorMedia& media,
                                                        std::size_t cut);

}  // namespace kavro_editor::editor
