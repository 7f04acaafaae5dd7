// The archive clients' patterns are written with "(?-u:\b)", an ASCII word boundary (a letter of another script
// next to a word counts as a boundary); the pattern engine's own "\b" is Unicode-aware.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_net::sources::detail {

/// The lookarounds that make an ASCII word boundary.
[[nodiscard]] const std::string& ascii_boundary();
/// The pattern source with every "(?-u:\b)" made an ASCII word boundary.
[[nodiscard]] std::string with_ascii_boundaries(std::string_view source);

/// What the archives' clip records share. `clip_record` writes the record's leading keys in their order — "id",
/// "kind" "video", "pexelsId", "source", "query", "sourceUrl", "creatorName", "creatorUrl", "thumbnailUrl",
/// "width", "height", the "clip" object and "durationSeconds" —; each client adds its own keys after them.
struct ClipFacts {
    std::string id, source, query, page, creator, creator_url, thumbnail, preview_image;
    std::optional<std::string> preview_video{};  ///< the clip's "previewVideoUrl", when the archive has one
    double duration = 0;
    kavro_core::json::Value width{}, height{};
    kavro_core::json::Array files{};
};
[[nodiscard]] kavro_core::json::Object clip_record(ClipFacts facts);

}  // namespace kavro_net::sources::detail
