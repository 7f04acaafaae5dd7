// Where a project keeps its caption tracks: the main track's settings in the options' "captions", and the
// language tracks in "captionLanguages", a list of {"lang", "name", "captions"} entries. Both are read as stored;
// the caption library sanitizes them (valid codes, names and settings, no repeated language, at most a few
// tracks).
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <optional>
#include <string_view>

namespace kavro_core::caption_tracks {

/// The main caption track's settings as stored, of any type; null when the options hold none. Settings held in runs
/// are joined the first time they are asked (tens of thousands of words: a reader of anything but the words takes
/// `main_shell`).
[[nodiscard]] const json::Value* main_settings(const model::Options& options);
/// The same with any word list held in runs left empty (`caption_runs::Captions::shell`).
[[nodiscard]] const json::Value* main_shell(const model::Options& options);
/// The main caption track's settings in runs: those held so, or a copy of the stored tree; none when absent.
[[nodiscard]] std::optional<caption_runs::Captions> main_captions(const model::Options& options);

/// The language tracks as stored, of any type; null when the options hold none.
[[nodiscard]] const json::Value* languages(const model::Options& options);

/// An entry of the language tracks.
struct LanguageEntry {
    std::optional<std::string_view> lang;   ///< "lang" when it is a string
    std::optional<std::string_view> name;   ///< "name" when it is a string
    const json::Value* captions = nullptr;  ///< "captions" as stored, of any type
};

/// The entry when `v` is an object; none otherwise.
[[nodiscard]] std::optional<LanguageEntry> language_entry_of(const json::Value& v);

}  // namespace kavro_core::caption_tracks
