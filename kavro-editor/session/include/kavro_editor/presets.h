#pragma once
// The user's preset lists kept in step between the preferences document and the presets folder's "presets.json":
// the saved text styles, the caption presets, the Adjust presets, the style new titles start in and the video
// templates. At start the folder's lists win and are copied into the document; after every save of the document
// the folder is rewritten when its lists differ. One rule serves every list: a folder list is taken whole when all
// its elements read as their records, and is otherwise left out, the document keeping its own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/presets_folder.h"

namespace kavro_editor::presets {

/// The folder's key of the caption presets (the document's "captionPresets").
inline constexpr std::string_view CAPTION_PRESETS_KEY = "kavro.captionPresets.v1";
/// The folder's key of the Adjust presets (the document's "adjustPresets").
inline constexpr std::string_view ADJUST_PRESETS_KEY = "kavro.adjustPresets.v1";

/// The preset map of a preferences document, in the folder's key order: the text styles, caption presets, Adjust
/// presets and video templates always (an empty array when there are none), the new-title style only when there
/// is one. Each list holds only the elements that read as their records, in their stored form.
[[nodiscard]] kavro_core::json::Object lists_of(const kavro_core::json::Object& prefs);

/// Takes the folder's lists into the document `prefs`, each list that reads whole replacing the document's
/// (entries of the wrong form and unknown keys are skipped), then writes the folder when it lacks a key of the
/// document's map. Nothing at all when a chosen folder is missing. True when the document changed. `said`, when
/// given, gets the sentence to show when the folder's file was set aside unread.
bool sync_at_start(kavro_core::json::Object& prefs, const kavro_core::presets_folder::PresetFolder& folder,
                   std::optional<std::string>* said = nullptr);

/// Rewrites the presets folder of `data_folder` when its map differs from the document's (key order aside).
/// Nothing when a chosen folder is missing; a failed write is left for the next save. True when it was written.
bool write_if_changed(const std::filesystem::path& data_folder, const kavro_core::json::Object& prefs);

}  // namespace kavro_editor::presets
