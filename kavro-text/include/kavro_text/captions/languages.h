// A project's extra caption languages: up to three caption tracks, each under a two-letter code and an optional
// display name, kept in the project's "captionLanguages" list. Every reader takes the list through
// `sanitize_caption_languages`.
#pragma once

#include "kavro_core/json.h"
#include "kavro_text/captions/settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kavro_text::captions::languages {

/// The most extra languages a project keeps.
inline constexpr std::size_t MAX_LANGUAGES = 3;

struct CaptionLanguage {
    std::string lang;                 ///< two lower-case ASCII letters, unique in the list
    std::optional<std::string> name;  ///< trimmed, 1 to 40 characters, no control characters
    settings::CaptionSettings captions;
    const kavro_core::json::Value* stored = nullptr;  ///< the entry's stored "captions", borrowed from the list
};

struct Languages {
    std::vector<CaptionLanguage> list;
    std::size_t left_out = 0;  ///< stored entries that did not make the list
};

/// The usable entries of the stored list, in order: objects with a two-letter code and readable caption settings,
/// each code once, at most three. A bad name leaves the entry without a name. No value or null is an empty list.
[[nodiscard]] Languages sanitize_caption_languages(const kavro_core::json::Value* value);

}  // namespace kavro_text::captions::languages
