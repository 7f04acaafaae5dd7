#pragma once
// The editor's side of the preferences document: what a newly opened editor takes from it (the "editor" group,
// the project's lane sizes and the panel lists) and what the editor screen writes back into it (layout, panel
// sizes and the panels' changed lists). The document is handled as JSON here; keeping and saving it is the
// application's.

#include <filesystem>
#include <memory>
#include <string_view>

#include "kavro_core/json.h"

namespace kavro_core::preferences {
struct EditSettings;
}

namespace kavro_os::audio {
class Output;
}

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::prefs {

/// Sets the preference-derived fields of a newly built editor from the preferences document. Texts that are not
/// one of their known values fall back to the defaults; unknown layout names are ignored; only the first three
/// saved layouts are taken. `data_folder` locates the LUT, font and listening folders.
void take(EditorState& state, const kavro_core::json::Object& prefs, const std::filesystem::path& data_folder);

/// Puts the edit settings just saved, and the player clock (`frames_clock`), into an open editor; when the sound
/// output named changed, reopens its sound on `output`.
void take_edit_settings(EditorState& state, const kavro_core::preferences::EditSettings& settings, bool frames_clock,
                        std::shared_ptr<kavro_os::audio::Output> output);
/// Whether an open editor's player clock counts frames.
[[nodiscard]] bool frames_clock(const EditorState& state);

/// Writes the layout in use and the three panel sizes into the "editor" group ("layout", "leftW", "rightW",
/// "timelineH"; an unset size removes its key). True when the document changed.
bool put_sizes(const EditorState& state, kavro_core::json::Object& prefs);

/// Writes the timeline's editor settings into the "editor" group: the switches ("snapping", "mainMagnet",
/// "linkage", "previewAxis", "axisAudio"), "trackSize", "waveSize" and "linkKinds" (null while the link switches
/// are the defaults, else the list of eight). True when the document changed.
bool put_flags(const EditorState& state, kavro_core::json::Object& prefs);

/// Copies every panel list marked changed into the document and clears the marks. True when something changed.
bool put_panels(EditorState& state, kavro_core::json::Object& prefs);
/// Whether a panel marked its lists changed.
[[nodiscard]] bool panels_changed(const EditorState& state);

}  // namespace kavro_editor::editor::prefs
