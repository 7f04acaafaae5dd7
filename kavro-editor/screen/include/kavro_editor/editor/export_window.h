#pragma once
// The export window: opening it with the project's saved settings, folder and name; the one `apply` through which
// a drop-down choice changes it; starting an export on a worker thread and taking its outcome back each frame; and
// the small pieces the card needs around a run (planned files, the short folder text, the background words).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_editor/editor/export_win.h"
#include "kavro_editor/prefs.h"

namespace kavro_editor::editor {
class Session;
struct Services;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::export_window {

/// What the window works with of the open project: its session, and the window's own state (none while closed).
struct Parts {
    Session& session;
    std::optional<ExportWin>& win;
    std::optional<Ended>& ended;  ///< the last export's end once the window let it go
};
/// The parts of the open project's editor; none when no project is open.
[[nodiscard]] std::optional<Parts> open_parts(const Services& host);

// ---- Opening and applying ----

/// Opens the window for the open project: shows a window left in the background again, else builds a new state
/// from the saved settings and folder of this project and the project's name. Nothing without an open project.
void open(const Services& host);
/// `open`, then the range "Selected clips" with the span of the picked clips (none when nothing is picked).
void open_selection(const Services& host);
/// The one way a drop-down choice changes the window: key and value as the form sends them. Unknown keys and
/// unreadable values change nothing (a number that does not read gives its default).
void apply(ExportWin& win, std::string_view key, std::string_view value);
/// Whether this computer can encode a codec id (any other id asks for H.264).
[[nodiscard]] bool codec_available(std::string_view codec);
/// A number in its shortest decimal form: 12 → "12", 9.6 → "9.6".
[[nodiscard]] std::string shortest(double value);

// ---- The preferences kept per project ----

/// The value kept for `id` in the preference list `key` ("exports", "exportFolders"): a list of [id, value]
/// pairs. None when the project has no entry.
[[nodiscard]] std::optional<kavro_core::json::Value> kept_for(const kavro_editor::prefs::Prefs& prefs,
                                                              std::string_view key, std::string_view id);
/// Puts (id, value) last in the preference list `key`, removing the project's earlier entries.
void keep_for(kavro_editor::prefs::Prefs& prefs, std::string_view key, std::string_view id,
              kavro_core::json::Value value);
/// The user's presets ("exportPresets"): (name, settings object) pairs, newest first, at most 30.
[[nodiscard]] std::vector<std::pair<std::string, kavro_core::json::Value>> presets_of(
    const kavro_editor::prefs::Prefs& prefs);
/// Writes the window's copy of the presets into the preference "exportPresets".
void put_presets(kavro_editor::prefs::Prefs& prefs, const ExportWin& win);
/// Ends the naming of a preset: the trimmed name (at most 40 characters) with the current settings goes first in
/// the window's presets, replacing a preset of that name; at most 30 are kept. False when no name was being typed
/// or the name is empty.
bool save_named_preset(ExportWin& win);

/// What a call is about to change: the window's options as it shows them and what the project `project` keeps
/// of them, to be put back when the export the call starts fails.
[[nodiscard]] Before before_of(const kavro_editor::prefs::Prefs& prefs, std::string_view project, const ExportWin& win);
/// Puts back what a call set when the export it started failed: the window's options, when the window is still
/// there, and what the project `project` keeps of them, written to disk.
void put_back(const Services& host, std::string_view project, ExportWin* win, const Before& before);

// ---- The run ----

/// Starts an export of the open project with the window's settings on a worker thread and remembers the settings
/// and folder for the project. Callers call it only when no export runs. Nothing without a project or window.
void start(const Services& host);
/// Each frame: when the worker has finished, joins it, keeps its outcome as the window's result and tells the
/// user (toast in the background, done sound, system notice when the program is not in front).
void poll(const Services& host);
/// Each frame while the card shows: starts drawing the cover preview when the cover time changed, and uploads a
/// drawn one as the texture "export-cover".
void cover_texture(const Services& host, ExportWin& win);
/// Each frame while an export runs: uploads a new live picture as the texture "export-live".
void upload_live(const Services& host, ExportWin& win);
/// What a run is doing, as the window shows it beside its share: "Cancelling…", "Finishing the files…", "About
/// 2m 3s left" or "Getting ready…".
[[nodiscard]] std::string run_status(const RunNow& now);
/// Why a codec id can't be chosen here ("This computer can’t encode HEVC."); none when this computer encodes it.
[[nodiscard]] std::optional<std::string> cannot_encode(std::string_view codec);
/// "Exporting {n} %" while the window is in the background with its export running; none otherwise.
[[nodiscard]] std::optional<std::string> background_words(const std::optional<ExportWin>& win);
/// An independent copy of the open document for work on another thread.
[[nodiscard]] kavro_core::editor_doc::EditorDoc doc_copy(const Session& session);
/// Whether the main caption track has pages, and the languages whose caption track has pages.
[[nodiscard]] std::pair<bool, std::vector<std::string>> captions_out(const Session& session);
/// The range an export of the window covers: the selection span, else In to Out when both marks are set in order,
/// else none (the whole project).
[[nodiscard]] std::optional<std::pair<double, double>> range_of(const ExportWin& win, const Session& session);
/// The outputs a run makes, in order, for the settings and whether captions are present.
[[nodiscard]] std::vector<Part> parts_of(const ExportSettings& settings, bool captions);
/// The file names an export with the window's settings will write.
[[nodiscard]] std::vector<std::string> planned_files(const ExportWin& win, std::size_t stills, bool captions);
/// The path as text shortened to at most `max` characters: "~" for the home folder, then the middle left out.
[[nodiscard]] std::string short_path(const std::filesystem::path& path, std::size_t max);
/// Why the window's folder and name cannot take an export, as one sentence; none when they can. Tries writing in
/// the folder.
[[nodiscard]] std::optional<std::string> target_problem(const ExportWin& win);

/// The timeline rows an export of the open project leaves out because they are hidden or muted in the editor
/// (which the project does not keep), one sentence each, in the timeline's order: "The main track’s sound is muted
/// in the editor, so it is left out."
[[nodiscard]] std::vector<std::string> rows_left_out(const Session& session);
/// Everything an export left out, one sentence each: the pictures drawn black and the sounds left out because their
/// files are gone, each named once, then the rows of `rows` (`rows_left_out` at its start). What the window, the
/// outside tools' answers and the editor's state all say of an export.
[[nodiscard]] std::vector<std::string> left_out(const ExportResult& result, const std::vector<std::string>& rows);
/// What a running export leaves out, in the same words: what it found gone before its first frame, then the rows
/// its start left out.
[[nodiscard]] std::vector<std::string> left_out(const Running& run);

// ---- The dialog ----

/// Keeps how the window's last export ended as the project's last export (`Parts::ended`) and drops it from the
/// window, which is about to close, start afresh or be set for another export. Nothing when the window holds no
/// outcome.
void keep_ended(const Parts& parts);

/// Frees what a window holds for drawing (its pictures, its result's player) before the window is dropped.
void discard(const Services& host, ExportWin& win);

/// The per-frame pass of the export window: polls the run, draws the card (unless closed or in the background)
/// and carries out the action the card asked for.
void window(const Services& host, const ui::Ui& ui, const ui::Rect& screen);

}  // namespace kavro_editor::editor::export_window
