#pragma once
// Voice isolation on the sound pages: a video cut, a video layer or a music clip plays only its voice ("Keep
// vocal") or everything but its voice ("Remove vocal"). The setting is kept in the clip; the two separated sounds
// are WAV files in the project's cache, made once per source file and sound track by a job running the on-device
// separation model, which the user keeps in the data folder. The mix plays the chosen one once both exist.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "kavro_editor/editor/isolate_ui.h"
#include "kavro_editor/editor/sound_isolate.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/error.h"

namespace kavro_editor::ui {
class Ui;
}

namespace kavro_editor::editor {
class Session;
namespace sound {
class Sound;
}
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::isolate {

using sound_panels::Isolate;
using sound_panels::IsolateSource;

/// Sounds longer than this are refused before the model is loaded.
inline constexpr double LONGEST_SECONDS = 900;
/// The model's size as the section shows it.
inline constexpr int MODEL_MB = 165;

/// A music clip by id.
struct MusicClip {
    std::string id;
    bool operator==(const MusicClip&) const = default;
};
/// The clip a section is about.
using Clip = std::variant<details::Target, MusicClip>;

/// What the section and its job read and write beside the session.
struct Parts {
    IsolateUi& ui;                                 ///< the job under way and the step the section shows
    const std::filesystem::path& data_folder;      ///< where the model is kept; empty: no data folder
    std::optional<std::filesystem::path>& reveal;  ///< a folder the screen shows in the file manager
};

/// The clip's isolation source (`sound_panels::isolate_source`, `music_isolate_source`).
[[nodiscard]] std::optional<IsolateSource> source_of(const Session& session, const Clip& clip);

/// Writes the clip's mode as one step; once changed to keep or remove, makes sure its files exist (`ensure`).
bool set_isolate(Session& session, const Parts& parts, const Clip& clip, Isolate mode);

/// Whether both separated files of the source exist in `project_folder`'s cache.
[[nodiscard]] bool made(const std::filesystem::path& project_folder, const IsolateSource& source);

/// Starts a job when the clip's files are missing and the model is here; with no model, offers its download.
/// Nothing while a job runs or a failure is shown, or without a data folder.
void ensure(const Session& session, const Parts& parts, const Clip& clip);

/// Starts a job separating `source` into the cache of `session`'s project (replacing any job before it, which runs to
/// its end unheard); with `may_download`, a missing model is downloaded first.
void start(const Session& session, const Parts& parts, const IsolateSource& source, bool may_download = false);

/// The model file to separate with: the kept one (its marker vouching for it); none otherwise. A file placed by
/// hand at its name is taken by the download, and only when it is the published model.
[[nodiscard]] std::optional<std::filesystem::path> model_file(const std::filesystem::path& data_folder,
                                                              const IsolateUi& ui);

/// Once a frame on the UI thread: takes the worker's messages into `ui`; on its end remixes the soundtrack of `mix`
/// so the separated sound is heard and says "Voice isolated", or shows why it failed.
void collect(Session& session, IsolateUi& ui, sound::Sound& mix);

/// The worker's whole work, on its thread: decodes the source's sound at 44,100 Hz, separates it with the model at
/// `model` and writes the voice, then the background, as 16-bit stereo WAV files. `progress` gets the share done.
/// The sentence to show on failure; an empty sentence when `stop` was set.
[[nodiscard]] tl::expected<void, EditorError> isolate_files(const std::filesystem::path& model,
                                                            const std::filesystem::path& project_folder,
                                                            const IsolateSource& source, const std::atomic<bool>& stop,
                                                            const std::function<void(double)>& progress);

/// The sound page's section: the "Isolate voice" switch, "Keep vocal" and "Remove vocal", and the job's progress
/// with Stop, the model question or the failure with "Try again". The height used; 0 when the clip has no source.
float section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Clip& clip, float x,
              float y, float width);

}  // namespace kavro_editor::editor::isolate
