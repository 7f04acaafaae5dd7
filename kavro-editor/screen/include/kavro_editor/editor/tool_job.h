#pragma once
// The clip tools that find something in a clip's media on a worker (the scene changes of a video clip, the beats of
// a music clip) and, when the job ends, make one undoable step of it. One such job at a time per open project.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavro_core/music.h"
#include "kavro_editor/editor/clip_job.h"
#include "kavro_editor/editor/job_clip.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::ui {
class Ui;
struct Rect;
}  // namespace kavro_editor::ui

namespace kavro_editor::editor {
class SessionCore;
class SessionClips;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::clip_tools {

/// Said to every start while a clip tool is at work (also while a cancelled one winds down).
inline constexpr std::string_view TOOL_BUSY = "Wait for the tool at work, or cancel it";

/// What a clip tool works on.
struct ToolOn {
    enum class Kind { Scenes, Beats, Multicam };
    Kind kind = Kind::Scenes;
    details::Target target;           ///< Scenes: the cut (by its index then) or the layer
    std::optional<JobClip> clip;      ///< Scenes: that clip as it was: the splits land on it wherever it now is
    std::string music_id;             ///< Beats: the music clip
    std::vector<std::string> layers;  ///< Multicam: the picked layers
};

/// What lining up the angles of a multi-camera clip found: the angles (numbered from 1) that could not be lined up
/// by their sound, and each other angle's shift by its visual's id.
struct MulticamOut {
    std::vector<std::size_t> failed;
    std::map<std::string, double, std::less<>> shifts;
};

/// The worker's answer: the times found (scene changes in the file's time, or beats in the track's time; none when
/// the media could not be read), or the angles lined up.
using ToolOut = std::variant<std::optional<std::vector<double>>, MulticamOut>;

/// The clip tool at work: at most one per open project, kept in the slot the editor holds for it.
struct ToolJob {
    ToolOn on;
    clip_job::ClipJob<ToolOut> work;
};

/// Looks for the scene changes of the video clip at `target` (with `group`, only those between scenes of different
/// colour) and splits it there when they are found. Says why not; true when the job started (kept in `slot`).
bool split_scenes_as(SessionClips& session, std::optional<ToolJob>& slot, const details::Target& target, bool group);

/// Finds the beats of music clip `music_id` and stores them on it. Says why not; true when the job started (kept in
/// `slot`).
bool find_beats(SessionCore& session, std::optional<ToolJob>& slot, std::string_view music_id);

/// Lines the picked layers (2 to 9 video clips over the main track) up by their sound on a worker and makes them
/// one multi-camera clip when it ends. Says why not; true when the job started.
bool make_multicam_from_pick(SessionCore& session, std::optional<ToolJob>& slot);

/// Shows angle `angle` (from 0) of multi-camera layer `id` from the playhead on (the layer split there when the
/// playhead is inside it), as one step "Angle {n}", picking the layer that shows it. Says why not; true when done.
bool switch_angle_here(SessionCore& session, std::string_view id, std::uint64_t angle);

/// The Multi-camera section of layer `id`'s page: one button per angle, the shown one marked. The height used; 0
/// when the layer is no multi-camera clip.
float multicam_section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& session, std::string_view id, float x,
                       float y, float width);

/// Takes a clip tool that has ended and applies its answer (a cancelled one is dropped silently): scene splits on the
/// clip they were read from wherever it now is, or nowhere (said) when it went or changed. Never waits; true when a
/// job ended, and `slot` is empty again. UI thread, once a frame.
bool poll_tool(SessionClips& session, std::optional<ToolJob>& slot);

/// Why a clip tool cannot start now, naming the one at work ("Looking for scene changes…", "Finding beats…");
/// none while no tool works.
[[nodiscard]] std::optional<std::string> tool_busy(const std::optional<ToolJob>& slot);

/// `singular` for 1, else `plural`, with "{n}" replaced by `n`.
[[nodiscard]] std::string plural(std::size_t n, std::string_view singular, std::string_view plural);

/// The Beats section of music clip `clip`'s details page at (x, y), `width` wide: Find beats (while it has none),
/// the count and tempo with the Beat 1 / Beat 2 choice, Mark beat / Remove beat at the playhead, Clear beats. The
/// height used.
float beats_section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& session, std::optional<ToolJob>& slot,
                    const kavro_core::music::MusicClip& clip, float x, float y, float width);

/// The clip tool's progress card centred on `area` with Cancel; polls first, draws nothing without a job in `slot`.
void tool_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionClips& session,
               std::optional<ToolJob>& slot);

}  // namespace kavro_editor::editor::clip_tools
