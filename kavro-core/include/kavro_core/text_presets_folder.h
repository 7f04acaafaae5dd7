// The text panel's lists in the presets folder's "presets.json": the saved text styles under
// "kavro.textPresets.v1" and the style new titles start in under "kavro.textNewTitle.v1", in the form the
// preferences keep them ({"id", "name", "typography", "look", "bubble" only when there is one}). At start the
// folder's lists win over the preferences; after a save of the preferences the folder follows them.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/presets_folder.h"

#include <optional>
#include <string_view>

namespace kavro_core::text_presets_folder {

/// The saved text styles' key of the presets folder's lists.
inline constexpr std::string_view TEXT_PRESETS_KEY = "kavro.textPresets.v1";
/// The new-title style's key; absent while new titles have no style of their own.
inline constexpr std::string_view TEXT_NEW_TITLE_KEY = "kavro.textNewTitle.v1";

/// The folder's text entries of the text panel's kept value (the preferences' "text"): every saved style in its
/// order under `TEXT_PRESETS_KEY` (an empty array when there are none), and the new-title style under
/// `TEXT_NEW_TITLE_KEY` only when there is one.
[[nodiscard]] json::Object entries_of(const json::Value& text_lists);

/// The text panel's kept value with the folder's `lists` taken in: an array whose every element reads as a saved
/// text style replaces "presets", a saved text style replaces "newTitle"; an entry of another shape, or none,
/// leaves what it would replace as it was. The value is in its written key order afterwards.
[[nodiscard]] json::Object taken_in(const json::Value& text_lists, const json::Object& lists);

/// The folder's `lists` with the text entries of `text_lists` in place of their own (the new-title key removed
/// when there is no new-title style); the other lists as they were.
[[nodiscard]] json::Object with_entries(json::Object lists, const json::Value& text_lists);

/// Rewrites the folder's lists when its text entries differ from those of `text_lists`; nothing when a chosen
/// folder is missing, or while neither the folder nor `text_lists` holds a text style. True when the folder was
/// written; a failed write is left for the next save to try again.
bool share(const presets_folder::PresetFolder& folder, const json::Value& text_lists);

}  // namespace kavro_core::text_presets_folder
