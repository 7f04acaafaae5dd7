#pragma once
// The steps the application takes with an open editor, from building it out of an opened project to dropping it:
// building, taking the preferences and starting its player and sound, the first steps on the opened timeline,
// the housekeeping after every drawn frame, whether it is busy, and what goes when it is left. The application
// holds the editor through `EditorPtr` and never sees its state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/own_track.h"
#include "kavro_core/timeline/track_marks.h"
#include "kavro_editor/editor/editor_ptr.h"
#include "kavro_editor/editor/media.h"

namespace kavro_os::audio {
class Output;
}

namespace kavro_os::window {
class Context;
}

namespace kavro_editor::editor {
class Session;
struct Services;
namespace commands {
class Table;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::lifecycle {

/// Builds the editor of project `id` from its opened document and its media files (looked up off the UI thread).
/// `silent` opens no audio output. Reads no preferences.
[[nodiscard]] EditorPtr make(std::string id, kavro_core::editor_doc::EditorDoc doc, bool silent, media::Found files);

/// The editing session of an editor.
[[nodiscard]] Session& session(EditorState& editor);
[[nodiscard]] const Session& session(const EditorState& editor);

/// The editor's one command table (keys, menus, the palette and outside callers run commands from it).
[[nodiscard]] commands::Table& commands(EditorState& editor);
[[nodiscard]] const commands::Table& commands(const EditorState& editor);

/// Keeps what the opening read of the cuts' kept keys, so the timeline's first frame reads none.
void keep_marks(EditorState& editor, std::vector<kavro_core::timeline::scene::ListMarks> marks);

/// Takes the preferences document `kept` (the magnet and the edit settings among them; `data_folder` locates the
/// panels' folders), then opens the media and the sound on `output`, the player, media and sound waking the UI
/// through `waker`; the media cache reads web thumbnails through `web` (none: it shows none).
void start(EditorState& editor, const kavro_core::json::Object& kept, const std::filesystem::path& data_folder,
           const std::function<void()>& waker, std::shared_ptr<kavro_os::audio::Output> output,
           std::shared_ptr<const library::web::WebPictures> web = {});

/// A project saved with another timeline open than its pinned one opens on the pinned one.
void open_pinned(EditorState& editor);

/// The counter naming the text layers the editor adds.
[[nodiscard]] std::uint64_t& layer_counter(EditorState& editor);

/// The housekeeping after the editor screen drew a frame: the autosave once its second has passed, the editor's
/// messages as toasts, the pieces of work edits left, and the layout, panel sizes, timeline settings and panel
/// lists written into the preferences when they changed (a panel edge being dragged once the drag ends). Nothing
/// when no editor is open.
void after_frame(const Services& services, kavro_os::window::Context& ctx);

/// Whether a job of the editor is at work: an export, a reversed or upscaled copy, a clip tool, a bake, a
/// stabilisation or a light fix.
[[nodiscard]] bool busy(const EditorState& editor);

/// Whether a screen recording runs, the window being its recording bar: nothing else may be drawn in it.
[[nodiscard]] bool recording_bar(const EditorState& editor);

/// Takes out what holds every cut of the project for another thread to free. Only the editor's destruction may
/// follow.
[[nodiscard]] std::shared_ptr<void> take_heavy_parts(EditorState& editor);

/// The brand kit changed: the editor's brand kit page reads it again.
void brand_kit_changed(EditorState& editor);

/// Opens the editor's list of shortcuts.
void show_shortcuts(EditorState& editor);

}  // namespace kavro_editor::editor::lifecycle
