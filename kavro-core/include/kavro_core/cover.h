// A project's cover: the still that stands for an exported video (a frame of the video at a moment, or an own
// picture from the project's media) with an optional title in a preset text style. It lives in the project
// document under "cover"; reading checks and defaults every value, so any stored object gives a usable cover.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::cover {

/// The style a cover's title gets when none (or no valid one) is stored.
inline constexpr std::string_view DEFAULT_STYLE = "ps-white-outline";
/// Longest title kept, in characters.
inline constexpr std::size_t MAX_TITLE_CHARS = 120;

struct Cover {
    double at = 0;                       ///< seconds into the video; finite and not negative
    std::optional<std::string> image{};  ///< an own picture, relative to the project folder, under "media/"
    std::string title{};                 ///< without NUL characters, at most 120 characters
    std::string style{DEFAULT_STYLE};    ///< a preset text style id ("ps-…")
    std::string place = "bottom";        ///< "top", "middle" or "bottom"
    bool operator==(const Cover&) const = default;
};

/// The first `MAX_TITLE_CHARS` characters of a title with every NUL taken out.
[[nodiscard]] std::string clean_title(std::string_view title);

/// The cover stored under "cover" in a project document (or in a project's kept keys); none when the key is
/// absent or holds no JSON object. Each field falls back to its default on its own.
[[nodiscard]] std::optional<Cover> cover_of(const json::Object& document);

/// The JSON form: "at", "title", "style", "place", then "image" when the cover has one.
[[nodiscard]] json::Object cover_json(const Cover& cover);

/// Sets the document's "cover" (kept in place when present, appended otherwise), or removes it.
void set_cover(json::Object& document, const std::optional<Cover>& cover);

}  // namespace kavro_core::cover
