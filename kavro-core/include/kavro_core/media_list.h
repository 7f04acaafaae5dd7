// The media a project shows or plays, with where each came from and which part of it is used: the list the cloud
// backup sends beside a project's document. A pure reading of the document that never fails.
#pragma once

#include "kavro_core/json.h"

#include <optional>

namespace kavro_core::media_list {

/// One entry per main-track cut with a visual, per overlay that shows a picture or a clip (not a chart or drawn
/// text), and per music clip, in that order; the same document always gives the same list.
[[nodiscard]] json::Array media_list(const json::Value& project);

/// The source keys of one visual ("site", "page", "file", "creator", "license", "title", and for a clip from a
/// video page "channel", "from" and "to"), for an item shown from `start` to `end` at `offset` into its medium.
[[nodiscard]] json::Object visual_entry(const json::Object& visual, const json::Value& project,
                                        std::optional<double> speed, double start, double end, double offset);

}  // namespace kavro_core::media_list
