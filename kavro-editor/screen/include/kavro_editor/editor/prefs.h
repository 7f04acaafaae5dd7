#pragma once
// The editor's side of the preferences document: what a newly opened editor takes from it (the "editor" group,
// the edit settings, the project's lane sizes and the panel lists) and what the editor screen writes back into it
// (layout, panel sizes, the timeline's settings and the panels' changed lists). The document is handled as JSON
// here; keeping and saving it is the application's.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/screen_layout.h"

namespace kavro_core::preferences {
struct EditSettings;
}

#include "kavro_editor/editor/record_prefs.h"

namespace kavro_os::audio {
class Output;
}

namespace kavro_editor::editor {
using RecordPrefs = record::RecordPrefs;
namespace record_screen {
struct ScreenUi;
}
class EditorState;
struct ToolsUi;
struct LookLibrary;
struct TextUi;
struct StickersUi;
struct TransitionsUi;
struct EffectsUi;
struct AnimUi;
struct LibraryHub;
namespace edit {
struct Editing;
}
namespace bin_view {
struct BinState;
}
namespace captions {
struct CaptionsUi;
}
namespace audio {
struct AudioUi;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::prefs {

/// The panels whose lists the preferences keep ("adjustPresets", "luts", "filters", "text", "captionPresets",
/// "stickers", "transitions", "effects", "animations", "music", "sounds"), and the library they read with.
struct Panels {
    LookLibrary& looks;
    TextUi& text;
    captions::CaptionsUi& captions;
    StickersUi& stickers;
    TransitionsUi& transitions;
    EffectsUi& effects;
    AnimUi& animations;
    audio::AudioUi& audio;
    LibraryHub& library;
};

/// What the preferences set and keep of an open editor, each value in its owner.
struct Parts {
    const std::string& project;  ///< the open project's id: its entry of "laneSizes"
    ScreenLayout& layout;        ///< the layout in use, the panel sizes and the saved layouts
    edit::Editing& editing;      ///< the timeline's switches and link kinds
    ToolsUi& tools;              ///< the player's guides, rulers, scope and meters
    bin_view::BinState& bin;     ///< the bin's order
    bool& bin_list;
    RecordPrefs& record;                 ///< the recording choices, the screen recorder's kept in `screen_ui`
    record_screen::ScreenUi& screen_ui;  ///< where the screen recorder's choices are worked with
    RecordPrefs& written_record;         ///< as last copied into the preferences
    TrackSize& track_size;
    WaveSize& wave_size;
    std::map<std::string, std::string>& lane_sizes;  ///< the open project's row sizes, by lane key
    bool& frames_clock;
    PreviewQuality& preview_quality;
    kavro_core::preferences::EditSettings& edit;  ///< the edit settings the editor follows
    Panels panels;
    std::filesystem::path& data_folder;  ///< for the editor's own caches
    PanelSizes& written_sizes;           ///< as last copied into the preferences
    EditorFlags& written_flags;          ///< as last copied into the preferences
    /// Opens the editor's sound on `output` at the device `edit.output` names.
    std::function<void(std::shared_ptr<kavro_os::audio::Output> output)> reopen_sound;
};

/// What the preferences work with of `state` (built where the editor state is known).
[[nodiscard]] Parts parts_of(EditorState& state);

/// The editor settings of the timeline now, as `put_flags` writes them.
[[nodiscard]] EditorFlags flags_of(const edit::Editing& editing, const ToolsUi& tools, TrackSize track_size,
                                   WaveSize wave_size, const std::map<std::string, std::string>& lane_sizes);

/// Sets the preference-derived values of a newly built editor from the preferences document, the edit settings
/// among them. Texts that are not one of their known values fall back to the defaults; unknown layout names are
/// ignored; only the first three saved layouts are taken. `data_folder` locates the LUT, font and listening
/// folders.
void take(const Parts& parts, const kavro_core::json::Object& prefs, const std::filesystem::path& data_folder);

/// Puts the edit settings just saved, and the player clock (`frames_clock`), into an open editor; when the sound
/// output named changed, reopens its sound on `output`.
void take_edit_settings(const Parts& parts, const kavro_core::preferences::EditSettings& settings, bool frames_clock,
                        std::shared_ptr<kavro_os::audio::Output> output);
/// Whether an open editor's player clock counts frames.
[[nodiscard]] bool frames_clock(const Parts& parts);

/// Writes the layout in use and the three panel sizes into the "editor" group ("layout", "leftW", "rightW",
/// "timelineH"; an unset size removes its key). True when the document changed.
bool put_sizes(const Parts& parts, kavro_core::json::Object& prefs);

/// Writes the timeline's editor settings into the "editor" group: the switches ("snapping", "mainMagnet",
/// "linkage", "previewAxis", "axisAudio"), "trackSize", "waveSize" and "linkKinds" (null while the link switches
/// are the defaults, else the list of eight). True when the document changed.
bool put_flags(const Parts& parts, kavro_core::json::Object& prefs);

/// Takes the screen recorder's choices as they stand into the recording choices and, when they differ from what
/// was last written, writes them whole under "record" in the "editor" group. True when the document changed.
bool put_record(const Parts& parts, kavro_core::json::Object& prefs);
/// Whether the recording choices differ from what was last written.
[[nodiscard]] bool record_changed(const Parts& parts);

/// Copies every panel list marked changed into the document and clears the marks. True when something changed.
bool put_panels(const Parts& parts, kavro_core::json::Object& prefs);
/// Whether a panel marked its lists changed.
[[nodiscard]] bool panels_changed(const Parts& parts);

}  // namespace kavro_editor::editor::prefs
