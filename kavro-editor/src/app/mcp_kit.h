#pragma once
// What the outside tool calls share on the UI thread: reading a call's arguments, answering it at once or after
// the screen has shown the change, running a row of the editor's command table, and the rows of the tool
// dispatch table that each group of tools contributes.

#include <fmt/format.h>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/utf8.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::app::mcp_tools::kit {

inline constexpr std::string_view NO_PROJECT = "No project is open (open_project first).";
inline constexpr std::string_view NOT_SIGNED_IN = "Kavro isn't signed in.";
inline constexpr std::string_view SETTINGS_OPEN =
    "Settings are open in Kavro; AI apps can't use Settings. Ask the person to close them.";
/// How many characters of a path an answer repeats: as many as a path on this system may have, so that the caller
/// reads a file's path whole and can act on it, while text sent as a flood stays bounded.
inline constexpr std::size_t PATH_CHARACTERS = 4096;
/// A path as an answer names it: whole, escaped as `kavro_core::utf8::quotable` escapes any outside text.
[[nodiscard]] inline std::string quoted_path(std::string_view path) {
    return kavro_core::utf8::quotable(path, PATH_CHARACTERS);
}
/// Acting tools answer after this many frames, so that the answer follows what the screen shows.
inline constexpr int SHOWN_AFTER = 2;
/// Waits for work of the application (a project made and opened, files read, an export) end after this many frames.
inline constexpr int LONG_WAIT_FRAMES = 60 * 600;
/// While a call waits, the next frame comes this long after the last: the 60 a second `LONG_WAIT_FRAMES` counts.
inline constexpr std::chrono::milliseconds WAIT_FRAME{16};

/// The argument under `key` when the arguments are an object; none otherwise.
[[nodiscard]] const boost::json::value* arg(const mcp::Call& call, std::string_view key);
/// A JSON number (any form) that is finite.
[[nodiscard]] std::optional<double> number_arg(const mcp::Call& call, std::string_view key);
/// A non-negative whole JSON number (3 or 3.0); a negative one or one with a fraction counts as absent.
[[nodiscard]] std::optional<std::uint64_t> whole_arg(const mcp::Call& call, std::string_view key);
/// A JSON string.
[[nodiscard]] std::optional<std::string> text_arg(const mcp::Call& call, std::string_view key);
/// A JSON string trimmed of white space at both ends, when something is left.
[[nodiscard]] std::optional<std::string> word_arg(const mcp::Call& call, std::string_view key);
/// JSON true or false.
[[nodiscard]] std::optional<bool> bool_arg(const mcp::Call& call, std::string_view key);

/// The reply of a failed call: the sentence with the error flag set.
[[nodiscard]] mcp::Reply fail(std::string_view sentence);

/// Answers the call now; no wait is left.
std::optional<Wait> now(mcp::Call& call, mcp::Reply reply);
/// A reply made once the screen has shown the change: `frames` frames from now.
[[nodiscard]] Wait after_frames(mcp::Call call, mcp::Reply reply, int frames = SHOWN_AFTER);

/// The length a clip starting at `start` takes of a call's `length` (`given` seconds): as given, or what is left
/// before the latest end a clip may have (`rules().latest_end()`: the latest end of an own-footage video, else the
/// video's end) when it would run past it; `said` is then the answer's sentence naming the value and what was taken
/// ("length: 35999.9 s would run past the latest end (600:00.0); the text ends there, 35999.0 s long."), empty when
/// the length was taken as given.
struct TakenLength {
    double length = 0;
    std::string said;
};
[[nodiscard]] TakenLength length_before(const editor::EditorState& ed, double given, double start,
                                        std::string_view what);

/// Runs row `id` of the editor's command table with `tail` as its argument ("closeGap:3" → "3"), as its keys or
/// menu row would: refused with one sentence when there is no project, no such row or the row can't run now;
/// answered with what the command said, else `done`, once the screen has shown it.
[[nodiscard]] std::optional<Wait> run_command(KavroApp& app, mcp::Call call, std::string_view id, std::string_view tail,
                                              std::string_view done);

/// The library's items of `kind` ("transition", "effect", "filter", "music", "sound" or "caption") as the item
/// tools take them, each id once (the sound library's rows as they come); empty for any other kind.
[[nodiscard]] std::vector<mcp::direct::Entry> library_entries(editor::EditorState& ed, std::string_view kind);
/// "No {kind} named “{query}” — list_library (kind {kind}) gives the names."
[[nodiscard]] std::string item_not_found(std::string_view kind, std::string_view query);
/// The library item of `kind` a call names by its `name`, else its `id` (each trimmed; `mcp::direct::find`), the
/// first of the kind when it gives neither; refused with `item_not_found` when none is found, and when the name or
/// id it gives holds no word (an empty name names no item, so none is taken in its place).
[[nodiscard]] tl::expected<mcp::direct::Entry, std::string> named_item(editor::EditorState& ed, std::string_view kind,
                                                                       const mcp::Call& call);
/// The files a call names, each once: under the first name it was given by, in the order first given; the same
/// file under another name (a link, a hard link) counts as given again.
struct NamedFiles {
    std::vector<std::filesystem::path> files;
    /// The sentence saying which files were named more than once and that each is read once; empty when none was.
    std::string repeated;
};
/// The files `paths` (a caller's texts, used as they are) name when each names a file this computer can read;
/// else one sentence naming every other path under what it is (nothing there, an empty path, a folder, a pipe,
/// socket or device, a link to one, a loop of links, something that may not be read), each quoted as given.
[[nodiscard]] tl::expected<NamedFiles, std::string> named_files(std::span<const std::string> paths);
/// import_files: adds the files the call names to the open project's media (and to its main track unless `to_track`
/// is false), refused with one sentence naming each path that is no file, answered once the import has ended.
[[nodiscard]] std::optional<Wait> import_files(KavroApp& app, mcp::Call call);
/// What the newest undo step took from what lies on the pictures (removed, shortened, stretched, left past the
/// pictures' end), as a sentence after a space; empty when it took nothing.
[[nodiscard]] std::string took_said(const editor::EditorState& ed);
/// The editor's newest message when it said something after the first `notes`, else `otherwise`.
[[nodiscard]] std::string newest_or(const editor::EditorState& ed, std::size_t notes, std::string_view otherwise);

/// One tool of the dispatch table: its name and what runs it.
struct Tool {
    std::string_view name;
    std::optional<Wait> (*run)(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call);
};

/// The tools that see the screen's parts and give input as a person would: get_ui, click, drag, scroll,
/// type_text, press_key.
[[nodiscard]] std::span<const Tool> input_tools();
/// The tools over the library's items: list_library, apply_transition, apply_effect, apply_filter, add_music.
[[nodiscard]] std::span<const Tool> library_tools();
/// The tools over projects, timelines and the editor's selection.
[[nodiscard]] std::span<const Tool> project_tools();
/// The tools over caption languages.
[[nodiscard]] std::span<const Tool> caption_tools();
/// The tools over one clip's look and sound and the captions' look: set_clip, set_captions, auto_captions.
[[nodiscard]] std::span<const Tool> look_tools();
/// export: refused with one sentence when an option is not one the export settings take, else set on the export
/// window and started there; answered at once, or once its files are made when the call waits.
[[nodiscard]] std::optional<Wait> export_video(KavroApp& app, mcp::Call call);

/// The open project's export for `get_state`: its state ("running", "done", "failed", "cancelled"), the frames made
/// of all and the time left while it runs, and its files or the failure's sentence. None when the project has
/// exported nothing since it opened.
[[nodiscard]] std::optional<boost::json::object> export_state(KavroApp& app);

/// The tool that watches the open video: watch_video.
[[nodiscard]] std::span<const Tool> watch_tools();
/// The tools that record the screen into the open project and style its recordings: list_screens,
/// start_screen_recording, stop_screen_recording, get_recordings, set_recording, auto_zoom.
[[nodiscard]] std::span<const Tool> record_tools();
/// The screen recording a recording tool is about: the cut `cut` or the layer `layer` when it holds a recording's
/// look ("screen"), else none; without either, the recording that starts last (a layer before a cut at the same
/// start); none when the project has none.
[[nodiscard]] std::optional<editor::details::Target> recording_piece(const editor::EditorState& ed,
                                                                     const mcp::Call& call);
/// Why an input tool can't act now (no account signed in, the settings sheet open); none when it can.
[[nodiscard]] std::optional<std::string_view> input_refused(KavroApp& app);
/// The direct editing tools over the open project's tracks and tabs.
[[nodiscard]] std::span<const Tool> edit_tools();

}  // namespace kavro_editor::app::mcp_tools::kit
