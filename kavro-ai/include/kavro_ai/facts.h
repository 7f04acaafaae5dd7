#pragma once
// What the assistant knows about the video a chat made: here, one picture or clip as tool answers show it.

#include <optional>
#include <string>

namespace kavro_ai::facts {

/// One picture or clip of a cut, or a candidate for one.
struct PictureFact {
    std::optional<double> score;  ///< the picture check's score
    std::string id;
    std::string kind;  ///< "video" or "photo"
    std::string site;  ///< the source site name ("pexels", "pixabay", "local" …)
    std::string by;    ///< the creator's name
    std::string query;
    std::string url;   ///< the thumbnail
    std::string page;  ///< the source page; empty when unknown
    std::optional<std::string> tier;
    std::optional<std::string> reason;
    std::optional<std::string> license;  ///< at most 100 UTF-16 units
    std::optional<bool> keep;
    std::optional<bool> has_text;

    bool operator==(const PictureFact&) const = default;
};

}  // namespace kavro_ai::facts
