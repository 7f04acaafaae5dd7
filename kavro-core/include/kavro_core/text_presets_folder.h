// The text panel's lists in the presets folder's "presets.json": the saved text styles under
// "kavro.textPresets.v1" and the style new titles start in under "kavro.textNewTitle.v1", in the form the
// preferences keep them ({"id", "name", "typography", "look", "bubble" only when there is one}): the folder's
// entries of the preferences' text lists, and the text lists with the folder's entries taken in.
#pragma once

#include "kavro_core/json.h"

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

}  // namespace kavro_core::text_presets_folder
